/*
 * Runs the linked tests between the sandbox's creation and removal.
 */
#include "testsupport/testsupport.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testsupport::setUpSandbox();
    int rc = RUN_ALL_TESTS();
    testsupport::tearDownSandbox();
    return rc;
}
