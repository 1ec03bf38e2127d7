#include "testsupport/testsupport.h"
#include "testsupport/virtual_display.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <optional>

// GUI tests on the desktop platform (xcb), on a virtual display of their
// own. Without Xvfb they run offscreen, where each test skips itself;
// under CI that is a failure.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testsupport::setUpSandbox();
    std::optional<testsupport::VirtualDisplay> display;
    display.emplace();
    if (display->name().empty()) {
        std::fprintf(stderr, "no virtual display: %s\n", display->error().c_str());
        if (testsupport::inCi())
            return 1;
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    } else {
        setenv("DISPLAY", display->name().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    int rc = 0;
    {
        QApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    display.reset();
    testsupport::tearDownSandbox();
    return rc;
}
