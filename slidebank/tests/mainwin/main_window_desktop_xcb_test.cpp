// The main window on a real X display without a window manager (the run
// script's virtual display): it asks to be shown maximised, nobody answers,
// and it takes the screen's available area itself.
#include "forms/Tfrm_Viewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>
#include <testsupport/testsupport.h>

namespace main_window_desktop_test {

TEST(MainWindowOnADesktop, TakesTheAvailableAreaWhereNoWindowManagerMaximisesIt) {
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "no virtual display";
    testsupport::TempDir dir;
    Tfrm_Viewer viewer(dir / "settings" / "LastSession");
    viewer.ShowAndOpen(QString());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    const QRect area = viewer.screen()->availableGeometry();
    EXPECT_EQ(area.size(), QSize(1600, 1000));
    // The display answers the new geometry in its own time.
    QElapsedTimer waited;
    waited.start();
    while (viewer.frameGeometry() != area && waited.elapsed() < 10000)
        QTest::qWait(20);
    EXPECT_EQ(viewer.frameGeometry(), area);
    EXPECT_EQ(viewer.windowHandle()->geometry().size(), area.size());
}

} // namespace main_window_desktop_test
