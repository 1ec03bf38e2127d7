/*
 * Drives the status callbacks against real Qt labels and checks what the labels show. The fixture
 * registers its windows and hands their handles to the library, which keeps them in globals until
 * the teardown sets them to 0. Calls from the test's own thread show at once, while those from a
 * worker wait until events are processed. The tests need a running Qt application object.
 */
#include <atomic>
#include <thread>

#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/window_handles.h"
#include "statusline/statusline.h"

namespace status_callbacks_gui_test {

// A status bar with a message pane and a percentage field (control 12).
class StatusWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // The bar owns both labels as their parent, so the pointers need no delete.
        message_ = new QLabel("Ready", &bar_);
        percent_ = new QLabel("0", &bar_);
        // The percentage is set through the parent window and the control's id, so the label needs
        // an id and the bar must be registered too.
        percent_->setProperty("controlId", 12);
        platform::RegisterWindow(&bar_);
        status_ = SB_InitialiseStatusFunction(platform::RegisterWindow(message_),
                                              platform::RegisterWindow(percent_));
    }
    void TearDown() override { SB_InitialiseStatusFunction(0, 0); }

    QWidget bar_;
    QLabel* message_ = nullptr;
    QLabel* percent_ = nullptr;
    SB_STATUS_FUNCTION status_ = nullptr;
};

TEST_F(StatusWindows, PercentagesShowTheLow16BitsAsAnUnsignedNumber) {
    const MM_PROGRESS_PERCENT_CALLBACK percent = SB_GetStatusPercentFunction();
    ASSERT_EQ(percent, &SB_UpdateStatusPercent);
    const struct {
        int argument;
        const char* shown;
    } cases[] = {{40, "40"}, {-1, "4294967295"}, {65636, "100"}, {0, "0"}};
    // 65636 is 65536 + 100, so 100 remains; -1 is widened to 32 bits and shown unsigned.
    for (const auto& c : cases) {
        // The callback takes a 16-bit value: a wider argument keeps its low bits.
        EXPECT_EQ(percent(static_cast<int16_t>(c.argument), nullptr), 0);
        EXPECT_EQ(percent_->text(), c.shown) << c.argument;
    }
}

TEST_F(StatusWindows, MessagesReachTheMessageWindow) {
    const MM_PROGRESS_TEXT_CALLBACK text = SB_GetStatusMessageFunction();
    ASSERT_EQ(text, &SB_UpdateStatusMessage);
    EXPECT_EQ(text("Reading plane 3", nullptr), 0);
    EXPECT_EQ(message_->text(), "Reading plane 3");

    ASSERT_EQ(status_, &SB_UpdateStatus);
    EXPECT_EQ(status_(77, "ignored"), 0);
    EXPECT_EQ(message_->text(), "Reading plane 3");
    EXPECT_EQ(percent_->text(), "0");
}

TEST_F(StatusWindows, AWorkerThreadsReportsAreQueuedToTheGuiThread) {
    std::thread worker([] {
        char text[] = "From the worker";
        SB_UpdateStatusMessage(text, nullptr);
        text[0] = 'X'; // the callback kept its own copy
        SB_UpdateStatusPercent(65, nullptr);
    });
    // Joining processes no events, so both reports are still queued at the next check.
    worker.join();
    EXPECT_EQ(message_->text(), "Ready") << "nothing is touched from the worker";
    // Runs the two queued reports on this thread.
    QCoreApplication::processEvents();
    EXPECT_EQ(message_->text(), "From the worker");
    EXPECT_EQ(percent_->text(), "65");
}

TEST(StatusWithoutWindows, CallsReachNothingAndReturn0) {
    SB_InitialiseStatusFunction(0, 0);
    EXPECT_EQ(SB_UpdateStatusMessage("nowhere", nullptr), 0);
    EXPECT_EQ(SB_UpdateStatusPercent(5, nullptr), 0);
}

} // namespace status_callbacks_gui_test
