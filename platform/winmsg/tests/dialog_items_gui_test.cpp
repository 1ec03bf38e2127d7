/*
 * Drives the dialog item functions against real Qt widgets. A test builds a QDialog, tags its
 * children with the controlId property, registers only the dialog, and compares what the calls
 * return with the state of the widgets. The widgets need a QApplication to exist before the tests
 * run.
 */
#include "platform/dialog_items.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "platform/window_handles.h"

namespace dialog_items_gui_test {

TEST(DialogItems, ControlsAreFoundByTheirIdsAndTakeTextAndNumbers) {
    QDialog dialog;
    auto* label = new QLabel(&dialog);
    label->setProperty("controlId", 200);
    auto* edit = new QLineEdit(&dialog);
    edit->setProperty("controlId", 106);
    auto* button = new QPushButton(&dialog);
    button->setProperty("controlId", 2);
    const HWND hDlg = platform::RegisterWindow(&dialog);

    const HWND hLabel = GetDlgItem(hDlg, 200);
    ASSERT_NE(hLabel, 0u);
    EXPECT_EQ(GetDlgCtrlID(hLabel), 200);
    EXPECT_EQ(GetParent(hLabel), hDlg);
    EXPECT_EQ(GetParent(hDlg), 0u) << "a top-level window has no parent";
    EXPECT_EQ(GetDlgItem(hDlg, 999), 0u);

    // The same 32 bits, all set, read as 4294967295 unsigned and as -1 signed.
    const struct {
        UINT value;
        BOOL isSigned;
        const char* shown;
    } numbers[] = {{42, 0, "42"}, {UINT(-1), 0, "4294967295"}, {UINT(-1), 1, "-1"}};
    for (const auto& n : numbers) {
        EXPECT_EQ(SetDlgItemInt(hDlg, 200, n.value, n.isSigned), 1);
        EXPECT_EQ(label->text(), n.shown);
    }
    EXPECT_EQ(SetDlgItemInt(hDlg, 999, 1, 0), 0);

    // The edit has neither a handler nor a MessageReceiver side, so the send ends in
    // DefaultWindowMessage.
    EXPECT_EQ(SendMessage(GetDlgItem(hDlg, 106), WM_SETTEXT, 0, LPARAM("name")), 1);
    EXPECT_EQ(edit->text(), "name");
    EXPECT_EQ(SetDlgItemText(hDlg, 2, "Stop"), 1);
    EXPECT_EQ(button->text(), "Stop");
    EXPECT_EQ(SendMessage(hDlg, WM_SETTEXT, 0, LPARAM("Title")), 1);
    EXPECT_EQ(dialog.windowTitle(), "Title");
}

TEST(DialogItems, TextNumbersCheckBoxesAndTheEndOfADialog) {
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    edit->setProperty("controlId", 100);
    auto* check = new QCheckBox(&dialog);
    check->setProperty("controlId", 103);
    const HWND hDlg = platform::RegisterWindow(&dialog);

    // Five bytes hold four characters and the NUL, so 123456 comes back as 1234 with a count of 4.
    char text[5];
    edit->setText("123456");
    EXPECT_EQ(GetDlgItemText(hDlg, 100, text, sizeof text), 4u);
    EXPECT_STREQ(text, "1234") << "cut to the buffer with its NUL";
    EXPECT_EQ(GetDlgItemText(hDlg, 999, text, sizeof text), 0u);
    // The buffer held 1234 before the call, so the empty string shows that the failed lookup
    // cleared it.
    EXPECT_STREQ(text, "");

    // Covers surrounding blanks, a minus sign in an unsigned read, trailing letters and the upper
    // limit: 4294967295 still fits 32 unsigned bits, one more does not.
    const struct {
        const char* shown;
        BOOL isSigned;
        UINT value;
        BOOL ok;
    } numbers[] = {{"42", 0, 42, 1}, {" -7 ", 1, UINT(-7), 1},       {"-7", 0, 0, 0},
                   {"12x", 0, 0, 0}, {"4294967295", 0, UINT(-1), 1}, {"4294967296", 0, 0, 0}};
    for (const auto& n : numbers) {
        edit->setText(n.shown);
        // Starts at neither 0 nor 1, so a call that leaves ok unwritten fails the comparison
        // below.
        BOOL ok = 2;
        EXPECT_EQ(GetDlgItemInt(hDlg, 100, &ok, n.isSigned), n.value) << n.shown;
        EXPECT_EQ(ok, n.ok) << n.shown;
    }

    EXPECT_EQ(CheckDlgButton(hDlg, 103, BST_CHECKED), 1);
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(IsDlgButtonChecked(hDlg, 103), BST_CHECKED);
    EXPECT_EQ(CheckDlgButton(hDlg, 103, BST_UNCHECKED), 1);
    EXPECT_EQ(IsDlgButtonChecked(hDlg, 103), BST_UNCHECKED);
    EXPECT_EQ(CheckDlgButton(hDlg, 100, BST_CHECKED), 0) << "an edit is no check box";

    EXPECT_EQ(EndDialog(GetDlgItem(hDlg, 100), 1), 0) << "only a dialog ends";
    EXPECT_EQ(EndDialog(hDlg, 7), 1);
    // The dialog was never shown or run, so its result can be read right after the call.
    EXPECT_EQ(dialog.result(), 7);
}

} // namespace dialog_items_gui_test
