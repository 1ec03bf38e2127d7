// TfrmEditZoomPercentage: the one-line entry dialog the overlay view's
// user-defined zoom shows. It only collects the text: OK is refused, with a
// warning, while the text holds a character that may not stand in a file
// name; the caller checks the number itself. Made per use by its caller:
//
//     TfrmEditZoomPercentage ask(view);
//     ask.SetCaption("Zoom");
//     ask.SetText("100");
//     if (ask.exec() == 1)
//         use(ask.GetText());
//
// GetText keeps the text of the last OK or SetText, also after a refused OK
// and a Cancel: test the result before reading it.
#pragma once

#include <QDialog>
#include <QString>

#ifndef PLOTPANE_EXPORT
#define PLOTPANE_EXPORT
#endif

class QLabel;
class QLineEdit;
class QPushButton;

class PLOTPANE_EXPORT TfrmEditZoomPercentage : public QDialog {
    Q_OBJECT

public:
    explicit TfrmEditZoomPercentage(QWidget* owner = nullptr);
    ~TfrmEditZoomPercentage() override;

    void SetCaption(const QString& text);
    void SetPrompt(const QString& text);
    void SetText(const QString& text);
    QString GetText() const;

    // The modal results of the buttons.
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    QLabel* Label1 = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* btnCancel = nullptr;
    QLineEdit* editUserName = nullptr;

    void OKClick();
    void btnCancelClick();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The closing check of an OK: false keeps the dialog open.
    bool FormCloseQuery();

    QString FText;
};

// Never assigned by the library: each user makes its own dialog.
extern "C" PLOTPANE_EXPORT TfrmEditZoomPercentage* frmEditZoomPercentage;
