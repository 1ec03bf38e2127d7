/*
 * Checks confinement and the record of moves through the public functions. Both tests work on the
 * same process-wide state, so the fixture lifts the rectangle after each one. The position and the
 * moves have no such reset, and a test that counts moves must first empty the list.
 */
#include <gtest/gtest.h>

#include "platform/cursor.h"

namespace cursortest {

class ClipCursorTest : public ::testing::Test {
protected:
    void TearDown() override { ClipCursor(nullptr); }
};

TEST_F(ClipCursorTest, KeepsTheRectangleAndConfinesPoints) {
    RECT out{};
    EXPECT_EQ(GetClipCursor(&out), 0) << "nothing confined at first";
    EXPECT_EQ(platform::ConfineCursorPoint({-5, 900}).x, -5);

    const RECT r{10, 20, 110, 220};
    EXPECT_EQ(ClipCursor(&r), 1);
    ASSERT_EQ(GetClipCursor(&out), 1);
    EXPECT_EQ(out.left, 10);
    EXPECT_EQ(out.bottom, 220);
    struct Case {
        POINT in, expected;
    };
    // The rectangle spans 10 to 110 and 20 to 220 with the far edges excluded, so the last points
    // inside are x = 109 and y = 219.
    for (const Case& c : {Case{{50, 50}, {50, 50}}, Case{{0, 0}, {10, 20}},
                          Case{{500, 500}, {109, 219}}, Case{{110, 219}, {109, 219}}}) {
        const POINT p = platform::ConfineCursorPoint(c.in);
        EXPECT_EQ(p.x, c.expected.x) << c.in.x << "," << c.in.y;
        EXPECT_EQ(p.y, c.expected.y) << c.in.x << "," << c.in.y;
    }

    const RECT swapped{110, 220, 10, 20};
    ClipCursor(&swapped);
    ASSERT_EQ(GetClipCursor(&out), 1);
    EXPECT_EQ(out.left, 10);
    EXPECT_EQ(out.top, 20);

    EXPECT_EQ(ClipCursor(nullptr), 1);
    EXPECT_EQ(GetClipCursor(&out), 0);
}

TEST_F(ClipCursorTest, PointerMovesAreKeptConfinedAndRecorded) {
    // Drops moves that earlier tests may have left, so that the count of two below holds.
    platform::TakeCursorMoves();
    EXPECT_EQ(SetCursorPos(40, 50), 1);
    const RECT r{0, 0, 100, 100};
    ClipCursor(&r);
    // Recorded as it was confined, (99, 0), not as it was asked for.
    EXPECT_EQ(SetCursorPos(300, -7), 1);
    POINT at{};
    ASSERT_EQ(GetCursorPos(&at), 1);
    EXPECT_EQ(at.x, 99);
    EXPECT_EQ(at.y, 0);
    EXPECT_EQ(GetCursorPos(nullptr), 0);
    const auto moves = platform::TakeCursorMoves();
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].x, 40);
    EXPECT_EQ(moves[0].y, 50);
    EXPECT_EQ(moves[1].x, 99);
    EXPECT_TRUE(platform::TakeCursorMoves().empty());
}

} // namespace cursortest
