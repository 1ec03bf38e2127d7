// The "Plug-in List" dialog: the plug-in list with a check list of the
// plug-ins' menu texts, ticked when shown. Clicking an item sets the
// plug-in's visible flag at once, whichever button then closes the dialog.
#pragma once

#include <QDialog>

#include "plugin_list.h"

class QListWidget;
class QListWidgetItem;
class QPushButton;

class Tfrm_CategoryList : public QDialog, public addinhost::PlugInList {
public:
    // Throws addinhost::ListCreationError when the host object cannot be
    // created.
    explicit Tfrm_CategoryList(QWidget* owner = nullptr);

    // Shows the dialog modally over the window (none when 0); true when it
    // was closed with "Ok".
    bool ShowModalOver(HWND owner);
    // The click of the check list: the current item's tick goes to its
    // plug-in.
    void ListBox1Click();

    QListWidget* ListBox1 = nullptr;
    QPushButton* Button1 = nullptr;

private:
    void fillListBox();
    bool filling_ = false;
};
