/*
 * Drives the countdown of a message box through its life without a real timer. Arm stores the
 * delay and the result to press, Begin starts the count for one box, Tick takes a second off, and
 * Close clears what Arm stored. Begin and Tick return a view of the state, which the tests compare
 * step by step.
 */
#include "core/ui/message_box_countdown.h"

#include <gtest/gtest.h>

using namespace slidebank;

TEST(MessageBoxCountdown, ArmStoresTheSmallerDelayAndReturnsThePrevious) {
    MessageBoxCountdown c;
    EXPECT_EQ(c.Arm(60, 10, 6), 0);
    EXPECT_EQ(c.Seconds(), 10);
    EXPECT_EQ(c.TimeoutResult(), 6);
    // The smaller of 5 and 20 is stored, while the return value is the 10 seconds that the call
    // before had stored.
    EXPECT_EQ(c.Arm(5, 20, 7), 10);
    EXPECT_EQ(c.Seconds(), 5);
    // Zero is a valid way to disarm: the smaller of 0 and 20 is 0, and Begin then shows no
    // countdown.
    EXPECT_EQ(c.Arm(0, 20, 0), 5);
    EXPECT_FALSE(c.Begin(false).shown);
}

// The timer's ticks are driven by hand: each call is one second.
TEST(MessageBoxCountdown, CountsDownTurnsRedAndPressesTheButton) {
    MessageBoxCountdown c;
    c.Arm(5, 20, 1);
    auto v = c.Begin(true);
    EXPECT_TRUE(v.running);
    EXPECT_TRUE(v.shown);
    EXPECT_EQ(v.secondsLeft, 5);
    EXPECT_EQ(v.colour, CountdownColour::Green);
    struct Step {
        int left;
        CountdownColour colour;
        bool press;
    } steps[] = {
        {4, CountdownColour::Green, false}, {3, CountdownColour::Green, false},
        {2, CountdownColour::Red, false},   {1, CountdownColour::Red, false},
        {0, CountdownColour::Red, true},
    };
    // Starting from 5, the colour changes when 2 seconds are left, and the button is pressed on
    // the fifth tick, the one that reaches 0.
    for (const auto& s : steps) {
        v = c.Tick();
        EXPECT_EQ(v.secondsLeft, s.left);
        EXPECT_EQ(v.colour, s.colour) << s.left;
        EXPECT_EQ(v.pressTimeoutButton, s.press) << s.left;
    }
    EXPECT_FALSE(v.running);
    v = c.Tick(); // the timer has stopped: nothing more happens
    EXPECT_EQ(v.secondsLeft, 0);
    EXPECT_FALSE(v.pressTimeoutButton);
}

TEST(MessageBoxCountdown, WithoutATimeoutButtonTheBoxStaysOpenAtZero) {
    MessageBoxCountdown c;
    c.Arm(3, 20, 2); // Cancel, on a box that has only OK
    // The argument says whether the box has a button for the armed result; with false the count
    // still runs to 0 but presses nothing.
    c.Begin(false);
    CountdownView v;
    for (int i = 0; i < 3; ++i)
        v = c.Tick();
    EXPECT_EQ(v.secondsLeft, 0);
    EXPECT_EQ(v.colour, CountdownColour::Red);
    EXPECT_FALSE(v.running);
    EXPECT_FALSE(v.pressTimeoutButton);
}

TEST(MessageBoxCountdown, ClosingDisarmsTheNextMessage) {
    MessageBoxCountdown c;
    c.Arm(8, 20, 1);
    c.Begin(true);
    c.Tick();
    c.Close();
    EXPECT_EQ(c.Seconds(), 0);
    EXPECT_EQ(c.TimeoutResult(), 0);
    // No Arm came after Close, so this Begin finds 0 seconds and the earlier 8 cannot close a
    // later box.
    auto v = c.Begin(true);
    EXPECT_FALSE(v.running);
    EXPECT_FALSE(v.shown);
    EXPECT_FALSE(c.Tick().pressTimeoutButton);
}

TEST(MessageBoxCountdown, NegativeSecondsShowNoCountdown) {
    MessageBoxCountdown c;
    // The smaller of -4 and 20 is -4, which must count as no delay at all.
    c.Arm(-4, 20, 1);
    EXPECT_FALSE(c.Begin(true).running);
}
