/*
 * Drives real QMessageBox dialogs without a person. Showing a box blocks the test, so a timer is
 * set up first and acts on the box from inside its own event loop. What the action sees is copied
 * out and checked once the call has returned.
 */
#include "platform/msgbox_qt.h"
#include "platform/msgbox_script.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace msgbox_gui_test {

// Runs `act` on the first message box that comes up, from the event loop of
// its own exec().
void whenBoxShows(std::function<void(QMessageBox*)> act) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // The timer stops before acting, so the action runs once even if it starts an event loop
        // itself. Deletion is deferred because this code runs inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        act(box);
    });
    timer->start(5);
}

QAbstractButton* buttonWithText(QMessageBox* box, const QString& text) {
    for (auto* b : box->buttons()) {
        // The '&' that marks a shortcut letter is removed from a copy of the text, so "&No"
        // matches "No".
        if (b->text().remove('&') == text)
            return b;
    }
    return nullptr;
}

TEST(QtMessageBox, ShowsTheFlagsButtonsAndReturnsTheOnePressed) {
    struct Seen {
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        QString defaultButton;
    } seen;
    // Capturing seen by reference works because the box is shown and closed before this test
    // function returns.
    whenBoxShows([&](QMessageBox* box) {
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        for (auto* b : box->buttons())
            seen.buttons << b->text().remove('&');
        if (box->defaultButton())
            seen.defaultButton = box->defaultButton()->text().remove('&');
        buttonWithText(box, "No")->click();
    });
    int result = platform::PresentWithQMessageBox(
        {"Decode \xC2\xB5-slides?\r\nSecond line", "Decode", 0x2034 | MB_DEFBUTTON2, 0});
    EXPECT_EQ(result, IDNO);
    EXPECT_EQ(seen.caption, "Decode");
    // The request's "\r\n" must reach the box as a single "\n".
    EXPECT_EQ(seen.text, QString::fromUtf8("Decode \xC2\xB5-slides?\nSecond line"));
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_TRUE(seen.buttons.contains("Yes") && seen.buttons.contains("No"));
    EXPECT_EQ(seen.buttons.size(), 2);
    EXPECT_EQ(seen.defaultButton, "No");
}

TEST(QtMessageBox, EscapeBacksOut) {
    // reject() is what QDialog does on Escape. Abort/Retry/Ignore has no Cancel button, so Abort
    // is expected there.
    whenBoxShows([](QMessageBox* box) { box->reject(); });
    EXPECT_EQ(platform::PresentWithQMessageBox({"t", "c", MB_ABORTRETRYIGNORE, 0}), IDABORT);
    whenBoxShows([](QMessageBox* box) { box->reject(); });
    EXPECT_EQ(platform::PresentWithQMessageBox({"t", "c", MB_YESNOCANCEL, 0}), IDCANCEL);
}

TEST(QtMessageBox, InstallingKeepsARegisteredPresenterAndATestsScript) {
    auto old = platform::SetMessageBoxPresenter(
        [](const platform::MessageBoxRequest&) { return IDRETRY; });
    // The script supplies the registered beep handler, and the lambda above the registered
    // presenter, so installing finds both taken.
    platform::MessageBoxScript script;
    platform::InstallQtMessageBoxes();
    MessageBeep(MB_OK);
    EXPECT_EQ(script.Beeps().size(), 1u);
    auto mine = platform::SetMessageBoxPresenter(std::move(old));
    ASSERT_TRUE(mine);
    // Called directly, since ShowMessageBox would reach the script's hook first. IDRETRY shows
    // that it is still the lambda.
    EXPECT_EQ(mine({"t", "c", MB_RETRYCANCEL, 0}), IDRETRY);
}

} // namespace msgbox_gui_test
