/*
 * Checks the flag decoding, the scripted answers and the order in which handlers are chosen, all
 * without a display. The decoding tests are tables of flag words with their expected results. The
 * other tests replace process-wide handlers, so each one puts back what it found, either through a
 * script's destructor or by hand; a handler left behind would change the results of later tests.
 */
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
    // Each row fixes all four readings of one flag word. For 0x2034 the low digit 4 selects
    // Yes/No, the 0x30 bits give Exclamation, and no default bits leave the first button, Yes, as
    // the default. The rows also cover two icon bits at once, where Information beats Question,
    // and a third default button in a set of two, which falls back to Retry.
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
        // Adds the flag word to a failure message, since the assertions are the same for each row.
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(platform::MessageBoxButtons(c.flags), c.buttons);
        EXPECT_EQ(platform::MessageBoxIconOf(c.flags), c.icon);
        EXPECT_EQ(platform::MessageBoxDefaultResult(c.flags), c.defaultResult);
        EXPECT_EQ(platform::MessageBoxCancelResult(c.flags), c.cancelResult);
    }
}

TEST(MessageBoxFlags, PlaceEachButtonWithItsCaption) {
    struct Case {
        UINT flags;
        const char* captions[3]; // "" for an empty place
        int results[3];
    };
    // The lone OK is expected in the middle, with result 0 in the empty places on both sides. The
    // icon, default and modality bits in some rows must not move a button.
    const Case cases[] = {
        {MB_OK, {"", "OK", ""}, {0, IDOK, 0}},
        {MB_OKCANCEL | MB_ICONQUESTION, {"OK", "Cancel", ""}, {IDOK, IDCANCEL, 0}},
        {MB_ABORTRETRYIGNORE, {"Abort", "Retry", "Ignore"}, {IDABORT, IDRETRY, IDIGNORE}},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, {"Yes", "No", "Cancel"}, {IDYES, IDNO, IDCANCEL}},
        {MB_YESNO | MB_TASKMODAL, {"Yes", "No", ""}, {IDYES, IDNO, 0}},
        {MB_RETRYCANCEL, {"Retry", "Cancel", ""}, {IDRETRY, IDCANCEL, 0}},
        {0x6, {"", "OK", ""}, {0, IDOK, 0}},
        {0xF, {"", "OK", ""}, {0, IDOK, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        const auto places = platform::MessageBoxButtonPlaces(c.flags);
        for (int i = 0; i < 3; ++i) {
            // An empty caption in the table means that the place must not be shown.
            EXPECT_EQ(places[i].shown, *c.captions[i] != 0) << i;
            EXPECT_EQ(places[i].caption, c.captions[i]) << i;
            EXPECT_EQ(places[i].result, c.results[i]) << i;
            // Only shown places are looked up; an empty one has result 0, which must not be found.
            if (places[i].shown) {
                EXPECT_EQ(platform::MessageBoxPlaceOf(places, c.results[i]), i);
            }
        }
    }
    const auto yesNo = platform::MessageBoxButtonPlaces(MB_YESNO);
    EXPECT_EQ(platform::MessageBoxPlaceOf(yesNo, IDCANCEL), -1);
    EXPECT_EQ(platform::MessageBoxPlaceOf(yesNo, 0), -1); // an empty place carries no result
}

TEST(MessageBoxScript, AnswersQuestionsInOrderAndRecordsEveryBox) {
    MessageBoxScript script;
    // Two answers serve three boxes, because the "Saved." box has one button and takes none.
    // IDRETRY therefore goes to the third box and the queue ends empty.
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
    // The owner handle must pass through MessageBox into the recorded request.
    EXPECT_EQ(shown[2].owner, 7u);
}

TEST(MessageBoxScript, AQuestionWithoutAnAnswerIsBackedOutOfAndCounted) {
    MessageBoxScript script;
    // The queue is empty, so Yes/No is backed out of with No and counted.
    EXPECT_EQ(platform::ShowMessageBox("Overwrite?", "Export", MB_YESNO), IDNO);
    script.Answer(IDYES); // not a button of the next box
    // IDYES is taken from the queue but OK/Cancel has no such button, so the result is Cancel and
    // the count rises to 2.
    EXPECT_EQ(platform::ShowMessageBox("Go on?", "Copy", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(script.Unanswered(), 2);
}

TEST(MessageBoxScript, RecordsBeepsAndRestoresWhatWasThereBefore) {
    std::vector<int> outer;
    // This hook stands for whatever was registered before the script. It returns IDRETRY and notes
    // the flags, so a box that gets past the script leaves a trace.
    auto previous = platform::SetMessageBoxHook([&](const platform::MessageBoxRequest& r) {
        outer.push_back(int(r.flags));
        return IDRETRY;
    });
    {
        MessageBoxScript script;
        MessageBeep(MB_SIMPLEBEEP);
        platform::Beep(MB_ICONEXCLAMATION);
        EXPECT_EQ(script.Beeps(), (std::vector<UINT>{MB_SIMPLEBEEP, MB_ICONEXCLAMATION}));
        // Answered by the script through its single button; the outer hook must not see it.
        EXPECT_EQ(platform::ShowMessageBox("x", "y", MB_OK), IDOK);
    }
    EXPECT_EQ(platform::ShowMessageBox("x", "y", MB_RETRYCANCEL), IDRETRY);
    // A single entry proves both halves: the box inside the scope stayed with the script, and the
    // one after it reached the restored hook.
    EXPECT_EQ(outer, (std::vector<int>{int(MB_RETRYCANCEL)}));
    // The lambda refers to the local vector outer, so it must be unregistered before the test
    // returns.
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
    // Still 1: the second question went to the script's hook and did not reach the presenter.
    EXPECT_EQ(presented, 1);
    // With no hook and no presenter left, the next two boxes are written to stderr and return
    // their cancel results. The second also passes null text and caption, which must be accepted
    // as empty strings.
    platform::SetMessageBoxPresenter(nullptr);
    EXPECT_EQ(platform::ShowMessageBox("Replace the file?", "Save", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBox(0, nullptr, nullptr, MB_YESNO), IDNO);
    platform::SetMessageBoxPresenter(std::move(oldPresenter));
}

} // namespace msgbox_test
