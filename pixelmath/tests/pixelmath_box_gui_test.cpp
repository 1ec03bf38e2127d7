// One export with the real progress box, offscreen: the box shows the
// export's title while the planes are computed and is gone afterwards.
#include "pixelmath/pixelmath.h"

#include "export_fixture.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace exporttest {

class PixelmathBoxGui : public testsupport::DiskStoreTest {};

QStringList VisibleTitles() {
    QStringList titles;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            titles << w->windowTitle();
    return titles;
}

TEST_F(PixelmathBoxGui, TheBoxShowsTheTitleWhileTheExportRuns) {
    const MM_IMAGE_HANDLE source =
        waitForLeaves([] { return MM_CreateStack(64, 64, 6, MM_16_BIT_GREY, 1); });
    ASSERT_NE(source, 0u);
    MM_NDROI all = Planes(0, 5);
    QStringList seen;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { seen << VisibleTitles(); });
    probe.start(0);
    const MM_IMAGE_HANDLE result = AL_AddImageConst(source, 5.0, MM_16_BIT_GREY, &all, "");
    probe.stop();
    ASSERT_NE(result, 0u);
    EXPECT_EQ(MM_GetSize(result, 2), 6u);
    EXPECT_TRUE(seen.contains("ADD Scalar to Image")) << seen.join(", ").toStdString();
    QApplication::processEvents();
    EXPECT_FALSE(VisibleTitles().contains("ADD Scalar to Image"));
}

} // namespace exporttest
