// The boxes in a process without an application object, as in processing
// tests and headless hosts.
#include <thread>

#include <gtest/gtest.h>

#include "box_stack.h"
#include "progress/progress.h"

namespace progress_headless_test {

// Opens and closes its own box, so the number of open boxes is the same before and after it.
void Operation() {
    OpenProgressDlg(const_cast<char*>("Ratio"), const_cast<char*>(""));
    UpdateProgressPercent(0);
    for (int plane = 0; plane < 5; ++plane) {
        // Runs 20, 36, 52, 68, 84, each one a change.
        UpdateProgressPercent(20 + plane * 16);
        // The handle need not name an image: without an application object the window work that
        // would use it is never run.
        UpdateProgressImage(MM_IMAGE_HANDLE(77), MM_VECTOR{});
        UpdateProgressImage(const_cast<char*>("Plane %d"), plane);
        EXPECT_EQ(Cancelled(), 0);
    }
    UpdateProgressPercent(100);
    EndProgressDlg();
}

TEST(ProgressHeadless, ACallSequenceRunsWithoutWindows) {
    EXPECT_EQ(Cancelled(), 0) << "no box open";
    // With the stack empty, these two calls have no box to act on and return quietly.
    UpdateProgressPercent(50);
    EndProgressDlg();
    Operation();
    EXPECT_EQ(progress::OpenBoxCount(), 0u);

    OpenProgressDlg(const_cast<char*>("Outer"), const_cast<char*>("%s"), "step");
    Operation();
    // The nested operation has removed only its own box; the outer one is current again.
    EXPECT_EQ(progress::OpenBoxCount(), 1u);
    EXPECT_EQ(progress::CurrentWindow(), nullptr);
    EndProgressDlg();
    EXPECT_EQ(progress::OpenBoxCount(), 0u);
}

TEST(ProgressHeadless, ACallSequenceRunsFromAWorkerThread) {
    std::thread worker(Operation);
    worker.join();
    EXPECT_EQ(progress::OpenBoxCount(), 0u);
}

} // namespace progress_headless_test
