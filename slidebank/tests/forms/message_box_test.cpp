/*
 * Drives the message form through its modal loop: a test queues a callback, calls Execute, and the
 * callback looks at the box and presses a button while Execute is still blocked. The cases cover
 * the mapping from flags to buttons, icon and result, the layout, and a count-down that presses a
 * button by itself. The last two tests go through the shared box that GetMessageBox returns, once
 * with a script answering in its place and once called through the platform layer.
 */
#include "forms/Tfrm_MessageBox.h"

#include "core/ui/common_settings.h"

#include "platform/msgbox.h"
#include "platform/msgbox_script.h"
#include "testsupport/testsupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace message_box_test {

// Runs `inspect` once the modal box is up, then lets it answer.
void whileShown(std::function<void()> inspect) {
    // A zero timer fires only when an event loop runs, here the one inside Execute. So this must
    // be called before Execute, and the callback has to get the box closed, or Execute would not
    // return.
    QTimer::singleShot(0, [inspect = std::move(inspect)] { inspect(); });
}

// A hidden button gives an empty string, so one comparison checks the captions and which places
// are in use. A box with OK alone uses the middle place.
std::vector<QString> shownCaptions(Tfrm_MessageBox* box) {
    std::vector<QString> captions;
    for (QPushButton* b : {box->cmd_button1, box->cmd_button2, box->cmd_button3})
        captions.push_back(b->isVisible() ? b->text() : QString());
    return captions;
}

// The last hex digit picks the buttons and the one before it the icon: 0x2024 has 4 for Yes and No
// and 2 for the question mark. The rows 0x2034 and 0x34 expect the same buttons and icon with and
// without 0x2000.
TEST(MessageBoxForm, FlagsChooseButtonsIconAndResult) {
    struct Case {
        unsigned flags;
        std::vector<QString> captions;
        const char* icon; // object name, or "" for none
        int press;        // place of the button pressed
        int result;
    } cases[] = {
        {0x2010, {"", "OK", ""}, "img_stop", 1, IDOK},
        {0x2024, {"Yes", "No", ""}, "img_question", 1, IDNO},
        {0x2034, {"Yes", "No", ""}, "img_exclamation", 0, IDYES},
        {0x34, {"Yes", "No", ""}, "img_exclamation", 1, IDNO},
        {0x2040, {"", "OK", ""}, "img_info", 1, IDOK},
        {0x1, {"OK", "Cancel", ""}, "", 1, IDCANCEL},
        {0x2, {"Abort", "Retry", "Ignore"}, "", 2, IDIGNORE},
        {0x3, {"Yes", "No", "Cancel"}, "", 2, IDCANCEL},
        {0x5, {"Retry", "Cancel", ""}, "", 0, IDRETRY},
    };
    // One box serves all the cases, so each must also undo the one before: the third button has to
    // go again after 0x3, and the icon of 0x2040 must not stay for 0x1.
    Tfrm_MessageBox box;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "flags 0x" << c.flags);
        std::vector<QString> captions;
        // No case expects this value, so a callback that did not run cannot pass as a box without
        // an icon.
        QString icon = "unset";
        whileShown([&] {
            captions = shownCaptions(&box);
            icon = box.ShownIcon() ? box.ShownIcon()->objectName() : QString();
            EXPECT_TRUE(!box.ShownIcon() || box.ShownIcon()->isVisible());
            QPushButton* buttons[] = {box.cmd_button1, box.cmd_button2, box.cmd_button3};
            buttons[c.press]->click();
        });
        EXPECT_EQ(box.Execute(QStringLiteral("Text"), QStringLiteral("Caption"), c.flags),
                  c.result);
        EXPECT_EQ(captions, c.captions);
        EXPECT_EQ(icon, QString::fromLatin1(c.icon));
        EXPECT_EQ(box.windowTitle(), "Caption");
        EXPECT_FALSE(box.isVisible());
    }
}

TEST(MessageBoxForm, LayoutFollowsTheText) {
    Tfrm_MessageBox box;
    const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    int width = 0, height = 0, textLeft = 0;
    bool wrapped = true;
    auto measure = [&] {
        width = box.width();
        height = box.height();
        textLeft = box.lbl_message->x();
        wrapped = box.lbl_message->wordWrap();
        box.cmd_button2->click();
    };

    whileShown(measure);
    box.Execute(QStringLiteral("Hi"), QStringLiteral("c"), 0x2010);
    EXPECT_EQ(width, 174);
    EXPECT_EQ(textLeft, 66);
    EXPECT_FALSE(wrapped);
    const int oneLine = height;

    whileShown(measure);
    // The text mixes the line ends CR, CRLF and LF. The lines are short, so only the height may
    // grow.
    box.Execute(QStringLiteral("Hi\rthere\r\nand\nhere"), QStringLiteral("c"), 0x2010);
    EXPECT_GT(height, oneLine);
    EXPECT_EQ(width, 174);

    QString longText;
    for (int i = 0; i < 60; ++i)
        longText += QStringLiteral("a long message ");
    // 60 times 15 characters make 900, too long for one line, so the box stops at nine tenths of
    // the screen width, 1728 on a screen of 1920, and the text wraps. Without an icon the text
    // starts at 16 and not 66.
    whileShown(measure);
    box.Execute(longText, QStringLiteral("c"), 0x0);
    EXPECT_EQ(width, int(0.9 * screenWidth));
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(textLeft, 16);
    EXPECT_GT(height, oneLine);
}

TEST(MessageBoxForm, CountdownPressesTheTimeoutButtonOnce) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv common("TARVINE_COMMON_APPDATA", dir.path().string());
    // The settings folder is redirected and the limit written before the box is armed, since
    // SetAutoClose applies the limit when it stores the seconds.
    auto ini = slidebank::CommonSettingsFile();
    std::filesystem::create_directories(ini.parent_path());
    testsupport::writeFile(ini, "[Auto Time Out Message Box]\r\nMax Delay=3\r\n");

    Tfrm_MessageBox box;
    // SetAutoClose returns the seconds that were armed before the call, so the second call shows
    // what the first one kept.
    EXPECT_EQ(box.SetAutoClose(60, IDNO), 0);
    EXPECT_EQ(box.SetAutoClose(60, IDNO), 3); // the stored seconds were capped to 3
    QStringList seen;
    QColor colour;
    whileShown([&] {
        EXPECT_TRUE(box.lbl_CountDown->isVisible());
        EXPECT_EQ(box.lbl_TimeOutCount->text(), "Time to auto close");
        EXPECT_EQ(box.TimeOutButton(), box.cmd_button2);
        // The timer's handler is called by hand, which spares the test the real seconds. The
        // callback clicks nothing, so the IDNO below can only come from the count-down.
        for (int i = 0; i < 3; ++i) {
            seen << box.lbl_CountDown->text();
            box.CountDownTimerTimer(); // one second
        }
        seen << box.lbl_CountDown->text();
        colour = box.lbl_CountDown->palette().color(QPalette::WindowText);
    });
    EXPECT_EQ(box.Execute(QStringLiteral("Continue?"), QStringLiteral("c"), MB_YESNO), IDNO);
    EXPECT_EQ(seen, (QStringList{"3", "2", "1", "0"}));
    EXPECT_EQ(colour, QColor(255, 0, 0));

    // Closing disarmed it: the next message waits for a button.
    bool countdownShown = true;
    whileShown([&] {
        countdownShown = box.lbl_CountDown->isVisible();
        box.cmd_button1->click();
    });
    EXPECT_EQ(box.Execute(QStringLiteral("Again?"), QStringLiteral("c"), MB_YESNO), IDYES);
    EXPECT_FALSE(countdownShown);
}

TEST(MessageBoxForm, CountdownWithoutItsButtonLeavesTheBoxOpen) {
    Tfrm_MessageBox box;
    box.SetAutoClose(2, IDCANCEL); // the box will have OK only
    bool stillOpen = false;
    // Three ticks on a count-down of two: the extra one must neither take the label below 0 nor
    // close the box. Pending events run before the look, so a queued click would have shown
    // itself.
    whileShown([&] {
        box.CountDownTimerTimer();
        box.CountDownTimerTimer();
        box.CountDownTimerTimer();
        QApplication::processEvents();
        stillOpen =
            box.isVisible() && box.lbl_CountDown->text() == "0" && !box.CountDownTimer->isActive();
        box.cmd_button2->click();
    });
    EXPECT_EQ(box.Execute(QStringLiteral("Note"), QStringLiteral("c"), MB_OK), IDOK);
    EXPECT_TRUE(stillOpen);
}

TEST(MessageBoxForm, ScriptAnswersInPlaceOfTheForm) {
    platform::MessageBoxScript script;
    script.Answer(IDNO);
    Tfrm_MessageBox* box = GetMessageBox();
    box->SetAutoClose(5, IDYES);
    EXPECT_EQ(box->Execute(std::string("Delete?"), std::string("Confirm"), 0x2024), IDNO);
    // No answer is queued for this one. A box with OK alone still gives IDOK and is not counted as
    // unanswered.
    EXPECT_EQ(box->Execute(std::string("Done."), std::string("Info"), 0x2040), IDOK);
    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_EQ(script.Shown()[0].text, "Delete?");
    EXPECT_EQ(script.Shown()[0].caption, "Confirm");
    EXPECT_EQ(script.Shown()[0].flags, 0x2024u);
    EXPECT_EQ(script.Unanswered(), 0);
    // The armed count-down went with the answered message.
    EXPECT_EQ(box->SetAutoClose(0, 0), 0);
}

TEST(MessageBoxForm, IsThePlatformPresenter) {
    Tfrm_MessageBox* box = GetMessageBox();
    EXPECT_EQ(box, frm_MessageBox);
    EXPECT_EQ(GetMessageBox(), box);
    bool shownInForm = false;
    // ShowMessageBox blocks, so the shared box is looked at through the pointer taken before the
    // call.
    whileShown([&] {
        shownInForm = box->isVisible() && box->lbl_message->text() == "From elsewhere";
        box->cmd_button2->click();
    });
    EXPECT_EQ(platform::ShowMessageBox("From elsewhere", "Plain", MB_OK), IDOK);
    EXPECT_TRUE(shownInForm);
}

} // namespace message_box_test
