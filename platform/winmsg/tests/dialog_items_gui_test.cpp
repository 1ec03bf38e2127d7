#include "platform/dialog_items.h"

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

    EXPECT_EQ(SendMessage(GetDlgItem(hDlg, 106), WM_SETTEXT, 0, LPARAM("name")), 1);
    EXPECT_EQ(edit->text(), "name");
    EXPECT_EQ(SetDlgItemText(hDlg, 2, "Stop"), 1);
    EXPECT_EQ(button->text(), "Stop");
    EXPECT_EQ(SendMessage(hDlg, WM_SETTEXT, 0, LPARAM("Title")), 1);
    EXPECT_EQ(dialog.windowTitle(), "Title");
}

} // namespace dialog_items_gui_test
