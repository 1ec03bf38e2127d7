/*
 * Checks how the flags word of a message box is turned into buttons and an icon. One function
 * fills three button places from left to right, each with a caption, a result and a shown mark;
 * another picks the icon; a third searches the places for a result. The tests need no window,
 * since all three work on plain values.
 */
#include "platform/msgbox.h"

#include <gtest/gtest.h>

using platform::MessageBoxIcon;

TEST(MessageBoxFlags, ButtonsCaptionsAndResults) {
    struct Case {
        unsigned flags;
        // caption/result per place, "" for a hidden button
        const char* captions[3];
        int results[3];
    } cases[] = {
        {0x0, {"", "OK", ""}, {0, 1, 0}},
        {0x1, {"OK", "Cancel", ""}, {1, 2, 0}},
        {0x2, {"Abort", "Retry", "Ignore"}, {3, 4, 5}},
        {0x3, {"Yes", "No", "Cancel"}, {6, 7, 2}},
        {0x4, {"Yes", "No", ""}, {6, 7, 0}},
        {0x5, {"Retry", "Cancel", ""}, {4, 2, 0}},
        {0x6, {"", "OK", ""}, {0, 1, 0}},
        {0xF, {"", "OK", ""}, {0, 1, 0}},
        {0x2010, {"", "OK", ""}, {0, 1, 0}},
        {0x2024, {"Yes", "No", ""}, {6, 7, 0}},
        {0x2034, {"Yes", "No", ""}, {6, 7, 0}},
        {0x2040, {"", "OK", ""}, {0, 1, 0}},
        {0xFFFF3, {"Yes", "No", "Cancel"}, {6, 7, 2}},
    };
    // Only the lowest four bits choose the buttons: 0xFFFF3 gives the same Yes, No and Cancel as
    // 0x3. The unassigned values 0x6 and 0xF fall back to a single OK, which stands in the middle
    // place with the outer two hidden.
    for (const auto& c : cases) {
        auto b = platform::MessageBoxButtonPlaces(c.flags);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(testing::Message() << std::hex << "flags 0x" << c.flags << " place " << i);
            EXPECT_EQ(b[i].shown, c.captions[i][0] != 0);
            // Caption and result are compared for shown places only; the table's 0 for a hidden
            // place is just a filler.
            if (b[i].shown) {
                EXPECT_EQ(b[i].caption, c.captions[i]);
                EXPECT_EQ(b[i].result, c.results[i]);
            }
        }
    }
}

// The icon bits can overlap. 0x10 and 0x20 together mean Exclamation and win even over 0x40, so
// 0x70 is Exclamation; otherwise 0x40 wins, so 0x50 and 0x60 are Information. Button bits and
// 0x2000 do not matter.
TEST(MessageBoxFlags, IconPrecedence) {
    struct Case {
        unsigned flags;
        MessageBoxIcon icon;
    } cases[] = {
        {0x00, MessageBoxIcon::None},          {0x10, MessageBoxIcon::Stop},
        {0x20, MessageBoxIcon::Question},      {0x30, MessageBoxIcon::Exclamation},
        {0x34, MessageBoxIcon::Exclamation},   {0x40, MessageBoxIcon::Information},
        {0x50, MessageBoxIcon::Information},   {0x60, MessageBoxIcon::Information},
        {0x70, MessageBoxIcon::Exclamation},   {0x2010, MessageBoxIcon::Stop},
        {0x2024, MessageBoxIcon::Question},    {0x2034, MessageBoxIcon::Exclamation},
        {0x2040, MessageBoxIcon::Information}, {0x2000, MessageBoxIcon::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::MessageBoxIconOf(c.flags), c.icon) << std::hex << c.flags;
}

TEST(MessageBoxFlags, ButtonWithResultLooksOnlyAtShownButtons) {
    auto yesNo = platform::MessageBoxButtonPlaces(4);
    EXPECT_EQ(platform::MessageBoxPlaceOf(yesNo, IDNO), 1);
    EXPECT_EQ(platform::MessageBoxPlaceOf(yesNo, IDCANCEL), -1);
    // The third place is hidden here, and a search for 0 must not find it.
    EXPECT_EQ(platform::MessageBoxPlaceOf(yesNo, 0), -1);
    EXPECT_EQ(platform::MessageBoxPlaceOf(platform::MessageBoxButtonPlaces(0), IDOK), 1);
}
