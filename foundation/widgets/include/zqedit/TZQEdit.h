// A one-line edit whose typed value counts only when the user confirms it.
// Any key shows an OK and a Cancel button right of the field (Enter acts as
// OK); OK raises OnChange, Cancel OnReset. While the buttons show, the focus
// cannot leave the field except to them. Shared by the libraries' forms
// (the contrast widgets, the chart options).
#pragma once

#include <QLineEdit>
#include <QToolButton>

#include <functional>

class TARVINE_WIDGETS_EXPORT TZQEdit : public QLineEdit {
    Q_OBJECT
public:
    using NotifyEvent = std::function<void(TZQEdit* sender)>;

    explicit TZQEdit(QWidget* parent = nullptr);

    // Hides both buttons and raises nothing (for a caller that rewrites the
    // text itself).
    void HideConfirmationBtns();
    bool IsWaitingForInput() const;

    NotifyEvent OnChange; // the entry was accepted
    NotifyEvent OnReset;  // the entry was rejected

    QToolButton* OkButton = nullptr;
    QToolButton* CancelButton = nullptr;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void placeButtons();
    void cmd_OkClick();
    void cmd_CancelClick();
};
