/*
 * Drives the dialog by calling its handlers and typing into its edit box, without running exec().
 * A MessageBoxScript supplies the message boxes and beeps that the tests count. One test uses a
 * bare QLineEdit to see a single strip on its own.
 */
#include "editcell/TfrmEditCell.h"

#include "platform/msgbox_script.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

TEST(EditCellForm, RefusedCharactersKeepTheDialogOpen) {
    struct Case {
        const char* text;
        bool password;
        bool closes;
    } cases[] = {
        {"", false, true},          {"plain name", false, true}, {"a:b", false, false},
        {"x*", false, false},       {"\\", false, false},        {"|", false, false},
        {"pa:ss*word", true, true}, // any character may be part of a password
        {"", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        platform::MessageBoxScript script;
        TfrmEditCell ask;
        ask.SetPasswordMode(c.password);
        // Shown first, since the visibility checks below tell an open dialog from a closed one.
        ask.show();
        ask.editUserName->setText(QString::fromUtf8(c.text));
        ask.OKClick();
        EXPECT_EQ(ask.isVisible(), !c.closes);
        // Holds for refused text too, because OKClick stores the text before checking it.
        EXPECT_EQ(ask.GetText(), QString::fromUtf8(c.text));
        if (c.closes) {
            EXPECT_EQ(ask.result(), 1);
            EXPECT_TRUE(script.Shown().empty());
            continue;
        }
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Shown()[0].caption, "Warning");
        // MB_TASKMODAL (0x2000) plus MB_ICONEXCLAMATION (0x30); MB_OK adds 0.
        EXPECT_EQ(script.Shown()[0].flags, 0x2030u);
        EXPECT_EQ(script.Shown()[0].text, "Illegal characters present\n\\ / : ; = * ? \" < > "
                                          "|\n Windows Does not allow these characters");
        // Refused every time; Cancel closes without a check.
        ask.OKClick();
        EXPECT_TRUE(ask.isVisible());
        EXPECT_EQ(script.Shown().size(), 2u);
        ask.btnCancelClick();
        EXPECT_FALSE(ask.isVisible());
        EXPECT_EQ(ask.result(), 2);
        EXPECT_EQ(script.Shown().size(), 2u);
    }
}

TEST(EditCellForm, PasswordModeShowsStars) {
    TfrmEditCell ask;
    ask.SetCaption(QStringLiteral("Enter password"));
    ask.SetPrompt(QStringLiteral("Password for 'assay7'"));
    ask.SetPasswordMode(true);
    ask.editUserName->setText(QStringLiteral("secret"));
    EXPECT_EQ(ask.editUserName->displayText(), QStringLiteral("******"));
    EXPECT_EQ(ask.windowTitle(), "Enter password");
    EXPECT_EQ(ask.Label1->text(), "Password for 'assay7'");
    ask.SetPasswordMode(false);
    // Switching the mode back changes only the display; the text itself was kept throughout.
    EXPECT_EQ(ask.editUserName->displayText(), QStringLiteral("secret"));
}

TEST(EditCellForm, DesignTexts) {
    TfrmEditCell ask;
    EXPECT_EQ(ask.windowTitle(), "Comment");
    EXPECT_EQ(ask.Label1->text(), "Enter Comment:");
    // Stays empty until OK is pressed for the first time.
    EXPECT_EQ(ask.GetText(), QString());
}

TEST(EditCellForm, TypedRefusedCharactersAreStrippedWithABeep) {
    platform::MessageBoxScript script;
    TfrmEditCell ask;
    ask.SetRefusedCharacters(QStringLiteral("ab"));
    ask.show();
    // The "a" enters the box, is stripped with one beep and leaves the caret at 1, so "y" lands
    // right behind "x".
    QTest::keyClicks(ask.editUserName, QStringLiteral("xay"));
    EXPECT_EQ(ask.editUserName->text(), "xy");
    EXPECT_EQ(script.Beeps().size(), 1u);
    EXPECT_EQ(ask.editUserName->cursorPosition(), 2); // after typing y behind x

    // Pasted at once: each removal is itself a change, the last first.
    ask.editUserName->setText(QStringLiteral("abcab"));
    EXPECT_EQ(ask.editUserName->text(), "c");
    // One beep from the typing above plus four here: "abcab" shrinks to "abca", "abc", "ac" and
    // then "c".
    EXPECT_EQ(script.Beeps().size(), 5u);
}

TEST(EditCellForm, StripPutsTheCaretWhereTheCharacterStood) {
    platform::MessageBoxScript script;
    QLineEdit edit;
    edit.setText(QStringLiteral("xay"));
    // Nothing is connected to this edit's textChanged, so one call removes at most one character.
    StripRefusedCharacter(&edit, QStringLiteral("ab"));
    EXPECT_EQ(edit.text(), "xy");
    // The caret would be at 2, the end of "xy", had it been left where setText puts it.
    EXPECT_EQ(edit.cursorPosition(), 1);
    ASSERT_EQ(script.Beeps().size(), 1u);
    EXPECT_EQ(script.Beeps()[0], MB_SIMPLEBEEP);
    // With no refused character left, the call returns before the beep and leaves the text alone.
    StripRefusedCharacter(&edit, QStringLiteral("ab"));
    EXPECT_EQ(script.Beeps().size(), 1u);
}
