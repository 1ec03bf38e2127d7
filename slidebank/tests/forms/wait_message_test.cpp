/*
 * Checks the wait window by displaying it and reading back its sizes and positions. Display sets
 * the texts, shows or hides the bar by its last argument and returns with the window still up, so
 * the tests read the widgets directly.
 */
#include "forms/Tfrm_WaitMessage.h"

#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

TEST(WaitMessageForm, ShortMessageGivesABarAsWideAsTheMessage) {
    Tfrm_WaitMessage* wait = GetWaitMessage();
    EXPECT_EQ(GetWaitMessage(), wait);
    wait->Display(QStringLiteral("Title"), QStringLiteral("Hi"), true);
    EXPECT_TRUE(wait->isVisible());
    EXPECT_EQ(wait->windowTitle(), "Title");
    // The case needs a message narrower than the wait label, so the test stops here if the font
    // makes it otherwise.
    ASSERT_LT(wait->lbl_message->width(), wait->lbl_wait->width());
    EXPECT_TRUE(wait->Bar->isVisible());
    EXPECT_EQ(wait->Bar->width(), wait->lbl_message->width());
    EXPECT_EQ(wait->Bar->x(), 16);
    // 32 is the margin of 16 on both sides.
    EXPECT_EQ(wait->width(), wait->lbl_message->width() + 32);
    EXPECT_EQ(wait->Bar->value(), 1);
    wait->hide();
}

TEST(WaitMessageForm, LongMessageCentresTheWaitLabel) {
    Tfrm_WaitMessage wait;
    const QString message = QStringLiteral("Verifying the record checksums of every table");
    wait.Display(QStringLiteral("Checksums"), message, false);
    EXPECT_FALSE(wait.Bar->isVisible());
    EXPECT_EQ(wait.width(), wait.lbl_message->width() + 32);
    // Centred with whole numbers: a window of 300 and a label of 100 give 150 - 50 = 100.
    EXPECT_EQ(wait.lbl_wait->x(), wait.width() / 2 - wait.lbl_wait->width() / 2);
    EXPECT_EQ(wait.height(), wait.lbl_message->height() + 110);

    // Shown again with other texts: laid out anew.
    wait.Display(QStringLiteral("Other"), QStringLiteral("Two\nlines"), true);
    EXPECT_TRUE(wait.Bar->isVisible());
    EXPECT_EQ(wait.height(), wait.lbl_message->height() + 110);
    EXPECT_EQ(wait.windowTitle(), "Other");
    wait.hide();
}

TEST(WaitMessageForm, PositionIsClampedToTheBar) {
    Tfrm_WaitMessage wait;
    wait.Display(QStringLiteral("t"), QStringLiteral("a message longer than the label"), true);
    // The bar keeps to 1 through 100: 150 is cut to 100, while -5 and 0 are raised to 1.
    struct Step {
        int set, value;
    } steps[] = {{50, 50}, {150, 100}, {-5, 1}, {0, 1}, {100, 100}};
    for (const auto& s : steps) {
        wait.SetPosition(s.set);
        EXPECT_EQ(wait.Bar->value(), s.value) << s.set;
    }
    wait.hide();
}
