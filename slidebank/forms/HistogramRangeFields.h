// The typed ends of a histogram view's range, with the bin spinner and the
// reset beside them, as the 2-D and the 3-D histogram share them.
#pragma once

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QString>

#include "core/stats/histogram_classes.h"
#include "core/stats/histogram_range.h"

// Form has edit_min, edit_max, lbl_min, lbl_max, Minimum(), Maximum() (the
// range of the last redraw), cbo_fieldsChange, ShowError and
// DecimalSeparator, and befriends this class.
template <class Form> class HistogramRangeFields {
public:
    // Confirms a typed end (Enter, leaving the field, or the spinner while it
    // is pending); a refusal shows its message and, when leaving, puts the
    // focus back.
    void ConfirmMinimumField(bool onExit) { Confirm(true, onExit); }
    void ConfirmMaximumField(bool onExit) { Confirm(false, onExit); }
    // The spinner first confirms a pending typed end, whose redraw then
    // takes the new bin count; otherwise it redraws.
    void spn_binsClick() {
        if (minimumEdited_)
            ConfirmMinimumField(true);
        else if (maximumEdited_)
            ConfirmMaximumField(true);
        else
            form().cbo_fieldsChange(&form());
    }
    // Back to the data's range.
    void cmd_resetClick() {
        Form& f = form();
        f.edit_min->setText(f.lbl_min->text());
        f.edit_max->setText(f.lbl_max->text());
        f.cbo_fieldsChange(&f);
    }

protected:
    // A new parameter: nothing typed is pending any more.
    void ForgetTypedEnds() { minimumEdited_ = maximumEdited_ = false; }
    // The range fields' part of the view's event filter: true when the event
    // is consumed.
    bool FilterRangeField(QObject* watched, QEvent* event) {
        Form& f = form();
        if (watched != f.edit_min && watched != f.edit_max)
            return false;
        const bool isMinimum = watched == f.edit_min;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Confirm(isMinimum, false);
                return true;
            }
            (isMinimum ? minimumEdited_ : maximumEdited_) = true;
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the field for another control of the view; the window
            // losing the focus (a message box, another window) is no exit.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                Confirm(isMinimum, true);
        }
        return false;
    }

private:
    Form& form() { return static_cast<Form&>(*this); }

    void Confirm(bool isMinimum, bool onExit) {
        if (confirming_)
            return;
        confirming_ = true;
        Form& f = form();
        QLineEdit* edit = isMinimum ? f.edit_min : f.edit_max;
        const auto confirm = isMinimum ? slidebank::ConfirmMinimum : slidebank::ConfirmMaximum;
        const slidebank::RangeConfirmation c =
            confirm(edit->text().toStdString(), f.Minimum(), f.Maximum(), Form::DecimalSeparator());
        if (c.message)
            f.ShowError(*c.message, slidebank::kHistogramCaption);
        edit->setText(QString::fromStdString(c.fieldText));
        (isMinimum ? minimumEdited_ : maximumEdited_) = false;
        f.cbo_fieldsChange(&f);
        if (c.message && onExit)
            edit->setFocus();
        confirming_ = false;
    }

    bool minimumEdited_ = false;
    bool maximumEdited_ = false;
    bool confirming_ = false;
};
