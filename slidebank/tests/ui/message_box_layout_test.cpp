/*
 * Checks the geometry of a message box computed from text size, flags and screen width. The helper
 * builds an input whose wrapped height follows a simple rule, so that expected sizes can be worked
 * out by hand. One test covers the form and its text, the other the buttons, whose places depend
 * on the form width found first.
 */
#include "core/ui/message_box_layout.h"

#include <gtest/gtest.h>

using namespace slidebank;

namespace message_box_layout_test {

// A text that wraps into lines of 16 pixels, as many as its width needs.
MessageBoxLayoutInput text(int width, int lines, unsigned flags, int screen) {
    MessageBoxLayoutInput in;
    in.textWidth = width;
    in.textHeight = 16 * lines;
    // The division rounds up: 2000 pixels of text in a width of 818 need (2000 + 817) / 818 = 3
    // lines, so 48 pixels of height.
    in.wrappedTextHeight = [width, lines](int w) { return 16 * lines * ((width + w - 1) / w); };
    in.flags = flags;
    in.screenWidth = screen;
    return in;
}

// The form is as wide as text left + text width + 16, so 66 + 300 + 16 = 382 with an icon, but at
// least 58 per button, plus 116 for an icon: 3 * 58 + 116 = 290. The height is that of the text
// plus 91. At most 0.9 of the screen is used, and beyond that the text wraps.
TEST(MessageBoxLayout, WidthHeightAndTextPlace) {
    struct Case {
        const char* what;
        int textWidth, lines;
        unsigned flags;
        int screen;
        // textWidth2 is the text width expected in the layout; it differs from the input textWidth
        // only in the cases that wrap.
        int formWidth, formHeight, textLeft, textWidth2;
        bool wrap;
    } cases[] = {
        {"plain text sets the width", 300, 1, 0x0, 1000, 332, 107, 16, 300, false},
        {"an icon moves the text to 66", 300, 1, 0x2010, 1000, 382, 107, 66, 300, false},
        {"narrow text with icon and one button: minimum 174", 20, 1, 0x2010, 1000, 174, 107, 66, 20,
         false},
        {"91-pixel text with icon is still below the minimum", 91, 1, 0x2040, 1000, 174, 107, 66,
         91, false},
        {"92-pixel text with icon meets it", 92, 1, 0x2040, 1000, 174, 107, 66, 92, false},
        {"narrow text, two buttons: 116", 10, 1, 0x4, 1000, 116, 107, 16, 10, false},
        {"narrow text, three buttons and icon: 290", 10, 1, 0x2023, 1000, 290, 107, 66, 10, false},
        {"narrow text, one button, no icon: 58", 10, 1, 0x0, 1000, 58, 107, 16, 10, false},
        {"two lines grow the height", 100, 2, 0x0, 1000, 132, 123, 16, 100, false},
        {"too wide for 0.9 of the screen wraps at exactly that width", 2000, 1, 0x2010, 1000, 900,
         16 * 3 + 91, 66, 2000 - (2000 + 66 + 16 - 900), true},
        {"0.9 of an odd screen width is truncated", 2000, 1, 0x0, 1001, 900, 16 * 3 + 91, 16,
         2000 - (2000 + 32 - 900), true},
        {"exactly at the limit does not wrap", 868, 1, 0x0, 1000, 900, 107, 16, 868, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto l = LayOutMessageBox(text(c.textWidth, c.lines, c.flags, c.screen));
        EXPECT_EQ(l.formWidth, c.formWidth);
        EXPECT_EQ(l.formHeight, c.formHeight);
        EXPECT_EQ(l.textLeft, c.textLeft);
        EXPECT_EQ(l.textWidth, c.textWidth2);
        EXPECT_EQ(l.wordWrap, c.wrap);
    }
}

// The expected places fit buttons 50 wide and 58 apart, centred as a group on h. For two buttons
// and h = 166 the lefts are 166 - 54 = 112 and 166 + 4 = 170.
TEST(MessageBoxLayout, ButtonsCentredOnHalfTheWidth) {
    struct Case {
        unsigned flags;
        int textWidth;
        int lefts[3]; // -1: hidden
    } cases[] = {
        // one button: width 174 (icon minimum), h = 87
        {0x2010, 20, {-1, 62, -1}},
        // two buttons: width 300 + 32 = 332, h = 166
        {0x4, 300, {112, 170, -1}},
        // three buttons: width 301 + 32 = 333, h = 166 (halved towards zero)
        {0x3, 301, {83, 141, 199}},
    };
    for (const auto& c : cases) {
        // On a screen of 1920 the limit is 1728, so none of these cases wraps and the widths in
        // the table hold.
        auto l = LayOutMessageBox(text(c.textWidth, 1, c.flags, 1920));
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(testing::Message() << std::hex << c.flags << " place " << i);
            ASSERT_EQ(l.buttons[i].shown, c.lefts[i] >= 0);
            if (c.lefts[i] >= 0) {
                EXPECT_EQ(l.buttonLeft[i], c.lefts[i]);
            }
        }
        // The buttons hang from the lower edge: their bottom stays 26 above it.
        EXPECT_EQ(l.buttonTop + kMessageBoxButtonHeight, l.formHeight - 26);
    }
}

} // namespace message_box_layout_test
