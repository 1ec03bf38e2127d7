// The "Ratio" dialog: three groups (Source, Background, Mask), each with
// its description and two name edits, which nothing writes, and a button
// that opens the group's dialog. Ok closes it with 1, Cancel with 2; Help
// does nothing. Creating it creates the four other dialogs with it as
// owner and stores them in the exported form pointers.
#pragma once

#include <QDialog>

namespace quotient {

class Tfrm_Ratio : public QDialog {
public:
    Tfrm_Ratio();
    ~Tfrm_Ratio() override;

private:
    void FormCreate();
    // Shows a sub-dialog modally; what its handlers wrote stays, whatever
    // button closed it.
    void ShowSubDialog(QDialog* dialog);
};

} // namespace quotient
