#include "platform/msgbox.h"
#include "platform/msgbox_script.h"

#include <gtest/gtest.h>

namespace msgbox_test {

using platform::MessageBoxIcon;
using platform::MessageBoxScript;

TEST(MessageBoxFlags, ChooseButtonsIconDefaultAndCancel) {
    struct Case {
        UINT flags;
        std::vector<int> buttons;
        MessageBoxIcon icon;
        int defaultResult;
        int cancelResult;
    };
    const Case cases[] = {
        {0x2010, {IDOK}, MessageBoxIcon::Stop, IDOK, IDOK},
        {0x2024, {IDYES, IDNO}, MessageBoxIcon::Question, IDYES, IDNO},
        {0x2034, {IDYES, IDNO}, MessageBoxIcon::Exclamation, IDYES, IDNO},
        {0x2040, {IDOK}, MessageBoxIcon::Information, IDOK, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, MessageBoxIcon::None, IDCANCEL, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3,
         {IDABORT, IDRETRY, IDIGNORE},
         MessageBoxIcon::None,
         IDIGNORE,
         IDABORT},
        {MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONINFORMATION | MB_ICONQUESTION,
         {IDYES, IDNO, IDCANCEL},
         MessageBoxIcon::Information,
         IDCANCEL,
         IDCANCEL},
        {MB_RETRYCANCEL | MB_DEFBUTTON3,
         {IDRETRY, IDCANCEL},
         MessageBoxIcon::None,
         IDRETRY,
         IDCANCEL},
        {0x9, {IDOK}, MessageBoxIcon::None, IDOK, IDOK}, // button sets no caller uses
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(platform::MessageBoxButtons(c.flags), c.buttons);
        EXPECT_EQ(platform::MessageBoxIconOf(c.flags), c.icon);
        EXPECT_EQ(platform::MessageBoxDefaultResult(c.flags), c.defaultResult);
        EXPECT_EQ(platform::MessageBoxCancelResult(c.flags), c.cancelResult);
    }
}

TEST(MessageBoxScript, AnswersQuestionsInOrderAndRecordsEveryBox) {
    MessageBoxScript script;
    script.Answer(IDNO).Answer(IDRETRY);
    EXPECT_EQ(platform::ShowMessageBox("Delete the dataset?", "Confirm", 0x2024), IDNO);
    EXPECT_EQ(MessageBox(0, "Saved.", "Save", 0x2040), IDOK); // one button: no answer used
    EXPECT_EQ(MessageBox(7, "Retry?", "Print", MB_RETRYCANCEL), IDRETRY);
    EXPECT_EQ(script.PendingAnswers(), 0u);
    EXPECT_EQ(script.Unanswered(), 0);

    auto shown = script.Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, "Delete the dataset?");
    EXPECT_EQ(shown[0].caption, "Confirm");
    EXPECT_EQ(shown[0].flags, 0x2024u);
    EXPECT_EQ(shown[1].caption, "Save");
    EXPECT_EQ(shown[2].owner, 7u);
}

TEST(MessageBoxScript, AQuestionWithoutAnAnswerIsBackedOutOfAndCounted) {
    MessageBoxScript script;
    EXPECT_EQ(platform::ShowMessageBox("Overwrite?", "Export", MB_YESNO), IDNO);
    script.Answer(IDYES); // not a button of the next box
    EXPECT_EQ(platform::ShowMessageBox("Go on?", "Copy", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(script.Unanswered(), 2);
}

TEST(MessageBoxScript, RecordsBeepsAndRestoresWhatWasThereBefore) {
    std::vector<int> outer;
    auto previous = platform::SetMessageBoxHook([&](const platform::MessageBoxRequest& r) {
        outer.push_back(int(r.flags));
        return IDRETRY;
    });
    {
        MessageBoxScript script;
        MessageBeep(MB_SIMPLEBEEP);
        platform::Beep(MB_ICONEXCLAMATION);
        EXPECT_EQ(script.Beeps(), (std::vector<UINT>{MB_SIMPLEBEEP, MB_ICONEXCLAMATION}));
        EXPECT_EQ(platform::ShowMessageBox("x", "y", MB_OK), IDOK);
    }
    EXPECT_EQ(platform::ShowMessageBox("x", "y", MB_RETRYCANCEL), IDRETRY);
    EXPECT_EQ(outer, (std::vector<int>{int(MB_RETRYCANCEL)}));
    platform::SetMessageBoxHook(std::move(previous));
}

TEST(MessageBox, TheHookWinsOverThePresenterAndNeitherMeansBackingOut) {
    int presented = 0;
    auto oldPresenter = platform::SetMessageBoxPresenter([&](const platform::MessageBoxRequest&) {
        ++presented;
        return IDYES;
    });
    EXPECT_EQ(platform::ShowMessageBox("q", "c", MB_YESNO), IDYES);
    {
        MessageBoxScript script;
        script.Answer(IDNO);
        EXPECT_EQ(platform::ShowMessageBox("q", "c", MB_YESNO), IDNO);
    }
    EXPECT_EQ(presented, 1);
    platform::SetMessageBoxPresenter(nullptr);
    EXPECT_EQ(platform::ShowMessageBox("Replace the file?", "Save", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBox(0, nullptr, nullptr, MB_YESNO), IDNO);
    platform::SetMessageBoxPresenter(std::move(oldPresenter));
}

} // namespace msgbox_test
