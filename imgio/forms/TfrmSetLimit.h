// "Set Single File Size Limit": the form in which the user sets the limit
// of one TIFF file in MiB (1..2000), kept in ZQ.INI.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmSetLimit : public QDialog {
public:
    explicit TfrmSetLimit(QWidget* owner = nullptr);

    QLabel* Label2;
    QLineEdit* edtValue;
    QLabel* Label1;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    // Shows the current limit in MiB.
    void FormShow();
    // Stores a valid value and closes; else a box names the fault and the
    // form stays open.
    void btnOKClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;
};
