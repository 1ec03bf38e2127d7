/*
 * Checks the layout of a wait message: a text, a label below its own width rules and an optional
 * progress bar. The message width sets the form width, and the label and bar are then placed
 * within that form, so a wrapped message moves both.
 */
#include "core/ui/wait_message_layout.h"

#include <gtest/gtest.h>

using namespace slidebank;

TEST(WaitMessageLayout, Cases) {
    struct Case {
        const char* what;
        int messageWidth, waitWidth, screen;
        bool bar;
        int formWidth, formHeight, waitLeft, barLeft, barWidth;
        bool wrap;
    } cases[] = {
        {"message shorter than the wait label: bar as wide as the message", 60, 90, 1000, true, 92,
         126, 16, 16, 60, false},
        {"longer message: wait label centred, bar inset by 40", 300, 90, 1000, true, 332, 126, 121,
         40, 252, false},
        {"odd widths halve towards zero", 301, 91, 1000, false, 333, 126, 121, 40, 253, false},
        {"too wide for the screen wraps at 0.9 of it", 1000, 90, 1000, true, 900, 16 * 2 + 110, 405,
         40, 820, true},
        {"without a screen the limit is 500", 1000, 90, 0, false, 500, 16 * 3 + 110, 205, 40, 420,
         true},
    };
    // With no screen the form is 500 wide, leaving 468 for the message; 1000 pixels then take 3
    // lines, and the height is 48 + 110 = 158. The label of 90 is centred at 250 - 45 = 205, and
    // the bar keeps 40 free on both sides: 500 - 80 = 420.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WaitMessageLayoutInput in;
        in.messageWidth = c.messageWidth;
        in.messageHeight = 16;
        in.wrappedMessageHeight = [&c](int w) { return 16 * ((c.messageWidth + w - 1) / w); };
        in.waitLabelWidth = c.waitWidth;
        in.showBar = c.bar;
        in.screenWidth = c.screen;
        auto l = LayOutWaitMessage(in);
        EXPECT_EQ(l.formWidth, c.formWidth);
        EXPECT_EQ(l.formHeight, c.formHeight);
        EXPECT_EQ(l.waitLeft, c.waitLeft);
        EXPECT_EQ(l.barLeft, c.barLeft);
        EXPECT_EQ(l.barWidth, c.barWidth);
        EXPECT_EQ(l.wordWrap, c.wrap);
        EXPECT_EQ(l.barShown, c.bar);
        // The message has a margin of 16 on each side, wrapped or not.
        EXPECT_EQ(l.messageWidth + 32, l.formWidth);
    }
}
