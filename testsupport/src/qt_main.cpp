/*
 * Runs the registered GoogleTest cases inside the sandbox with one QApplication alive, which its
 * inner block destroys before the sandbox folders are removed.
 */
#include "testsupport/testsupport.h"

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testsupport::setUpSandbox();
    // GUI tests never need a display.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int rc = 0;
    {
        QApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    testsupport::tearDownSandbox();
    return rc;
}
