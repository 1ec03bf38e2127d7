// One operation with the real progress box, offscreen: the box shows the
// operation's caption while the planes are summed and is gone afterwards.
#include "stackxform/stackxform.h"

#include "testsupport/disk_store.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace stacktest {

class StackxformBoxGui : public testsupport::DiskStoreTest {};

QStringList VisibleTitles() {
    QStringList titles;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            titles << w->windowTitle();
    return titles;
}

TEST_F(StackxformBoxGui, TheBoxShowsTheCaptionWhileTheSumRuns) {
    const MM_IMAGE_HANDLE source =
        waitForLeaves([] { return MM_CreateStack(64, 64, 12, MM_16_BIT_GREY, 1); });
    ASSERT_NE(source, 0u);
    QStringList seen;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { seen << VisibleTitles(); });
    probe.start(0);
    char operation[] = "Sum";
    const MM_IMAGE_HANDLE result = ND_ProcessImage(source, 2, operation, 3, "Lumped", 0);
    probe.stop();
    ASSERT_NE(result, 0u);
    EXPECT_EQ(MM_GetSize(result, 2), 4u);
    EXPECT_TRUE(seen.contains("SUM")) << seen.join(", ").toStdString();
    QApplication::processEvents();
    EXPECT_FALSE(VisibleTitles().contains("SUM"));
}

} // namespace stacktest
