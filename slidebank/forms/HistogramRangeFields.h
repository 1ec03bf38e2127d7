// The typed ends of a histogram view's range, with the bin spinner, the
// reset and the per-parameter defaults beside them, as the 2-D and the 3-D
// histogram share them.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFont>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QString>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <string>

#include "core/stats/histogram_classes.h"
#include "core/stats/histogram_range.h"
#include "core/stats/number_text.h"
#include "core/stats/parameter_defaults.h"
#include "textfile/number_text.h"

// Form has the controls BuildRangeControls makes, Minimum(), Maximum() (the
// range of the last redraw), cbo_fieldsChange, ShowError, DecimalSeparator,
// its Defaults file with the section kDefaultsSection and the parameter
// DefaultsParameter() whose default it keeps, an eventFilter that calls
// FilterRangeField, and befriends this class.
template <class Form> class HistogramRangeFields {
public:
    // The range boxes' designed width, and the room a line edit keeps
    // beside its text (its cursor and text margins).
    static constexpr int kRangeFieldWidth = 81;
    static constexpr int kRangeTextMargin = 6;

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
        ShowWholeText(f.edit_min, f.lbl_min->text());
        ShowWholeText(f.edit_max, f.lbl_max->text());
        f.cbo_fieldsChange(&f);
    }
    // Set Default: the typed range and the bin count as the parameter's
    // default.
    void cmd_addClick() {
        Form& f = form();
        const char separator = Form::DecimalSeparator();
        const std::string minimumText = f.edit_min->text().toStdString();
        const auto value = slidebank::FormatParameterDefault(
            minimumText, f.edit_max->text().toStdString(), f.spn_bins->value(), separator);
        if (!value) {
            f.ShowError(slidebank::ParseFloatText(minimumText, separator)
                            ? slidebank::kInvalidMaximumMessage
                            : slidebank::kInvalidMinimumMessage,
                        slidebank::kWriteDefaultsCaption);
            return;
        }
        if (!slidebank::WriteParameterDefault(*f.Defaults, Form::kDefaultsSection,
                                              f.DefaultsParameter(), *value))
            f.ShowError(slidebank::kWriteDefaultsFailedMessage, slidebank::kWriteDefaultsCaption);
    }
    // Use Default: the parameter's default into the range and the bin count,
    // then a redraw.
    void cmd_defaultsClick() {
        Form& f = form();
        std::string value;
        if (!slidebank::ReadParameterDefault(*f.Defaults, Form::kDefaultsSection,
                                             f.DefaultsParameter(), value)) {
            f.ShowError(slidebank::kNoDefaultMessage, slidebank::kUseDefaultCaption);
            return;
        }
        const slidebank::ParameterDefaultFields fields = slidebank::SplitParameterDefault(value);
        ShowWholeText(f.edit_min, QString::fromStdString(fields.minimumText));
        ShowWholeText(f.edit_max, QString::fromStdString(fields.maximumText));
        if (!fields.bins) {
            f.ShowError("Invalid number of bins in the default: " + value,
                        slidebank::kUseDefaultCaption);
            return;
        }
        {
            const QSignalBlocker quiet(f.spn_bins);
            f.spn_bins->setValue(*fields.bins);
        }
        f.cbo_fieldsChange(&f);
    }

protected:
    // Shows the data's range beside the typed ends and settles the range of
    // this redraw from both, each refusal shown; the typed ends then show
    // the range settled.
    slidebank::RedrawRange SettleRedrawRange(const slidebank::DataRange& data) {
        Form& f = form();
        const char separator = Form::DecimalSeparator();
        f.lbl_min->setText(QString::fromStdString(textfile::FloatToText(data.minimum, separator)));
        f.lbl_max->setText(QString::fromStdString(textfile::FloatToText(data.maximum, separator)));
        const slidebank::RedrawRange range = slidebank::ResolveRedrawRange(
            f.edit_min->text().toStdString(), f.edit_max->text().toStdString(), data, separator);
        for (const auto& message : range.messages)
            f.ShowError(message, slidebank::kHistogramCaption);
        ShowWholeText(f.edit_min, QString::fromStdString(range.minimumText));
        ShowWholeText(f.edit_max, QString::fromStdString(range.maximumText));
        return range;
    }
    // Makes the view's controls on `panel` in their grid and connects them:
    // the parameter list, the range ends with the data's (watched by the
    // view's event filter), the default and reset buttons, the bin spinner
    // with the bin width, and the percentage box.
    void BuildRangeControls(QWidget* panel, const QString& percentText, bool bigParameterList) {
        Form& f = form();
        QFont big = panel->font();
        big.setPixelSize(13);
        f.Label1 = new QLabel("Select Field for Histogram:", panel);
        f.Label1->setFont(big);
        f.cbo_fields = new QComboBox(panel);
        f.cbo_fields->setObjectName("cbo_fields");
        if (bigParameterList)
            f.cbo_fields->setFont(big);
        f.cbo_fields->setMinimumWidth(289);
        f.lbl_min = new QLabel(panel);
        f.lbl_min->setObjectName("lbl_min");
        f.lbl_max = new QLabel(panel);
        f.lbl_max->setObjectName("lbl_max");
        f.edit_min = new QLineEdit(panel);
        f.edit_min->setObjectName("edit_min");
        f.edit_min->setFixedWidth(kRangeFieldWidth);
        f.edit_max = new QLineEdit(panel);
        f.edit_max->setObjectName("edit_max");
        f.edit_max->setFixedWidth(kRangeFieldWidth);
        f.cmd_defaults = new QPushButton("Use Default", panel);
        f.cmd_defaults->setObjectName("cmd_defaults");
        f.cmd_add = new QPushButton("Set Default", panel);
        f.cmd_add->setObjectName("cmd_add");
        f.cmd_reset = new QPushButton("Use Min/Max", panel);
        f.cmd_reset->setObjectName("cmd_reset");
        f.spn_bins = new QSpinBox(panel);
        f.spn_bins->setObjectName("spn_bins");
        f.spn_bins->setRange(1, 100);
        f.spn_bins->setValue(20);
        f.spn_bins->setWrapping(false);
        // Typing a count redraws on Enter or on leaving the field, never per key.
        f.spn_bins->setKeyboardTracking(false);
        f.lbl_width = new QLabel("Bin Width: ", panel);
        f.lbl_width->setObjectName("lbl_width");
        f.cbo_percent = new QCheckBox(percentText, panel);
        f.cbo_percent->setObjectName("cbo_percent");
        f.cbo_percent->setLayoutDirection(Qt::RightToLeft);

        auto* grid = new QGridLayout(panel);
        grid->addWidget(f.Label1, 0, 0, 1, 2);
        grid->addWidget(f.cbo_fields, 0, 2, 1, 3);
        grid->addWidget(new QLabel("Min: ", panel), 1, 0);
        grid->addWidget(f.lbl_min, 1, 1);
        grid->addWidget(f.edit_min, 1, 2);
        grid->addWidget(f.cmd_defaults, 1, 3);
        grid->addWidget(new QLabel("Max: ", panel), 2, 0);
        grid->addWidget(f.lbl_max, 2, 1);
        grid->addWidget(f.edit_max, 2, 2);
        grid->addWidget(f.cmd_add, 2, 3);
        grid->addWidget(f.cmd_reset, 2, 4);
        grid->addWidget(new QLabel("Number of bins:", panel), 3, 0);
        grid->addWidget(f.spn_bins, 3, 1);
        grid->addWidget(f.lbl_width, 3, 2);
        grid->addWidget(f.cbo_percent, 3, 3, 1, 2);

        f.edit_min->installEventFilter(&f);
        f.edit_max->installEventFilter(&f);
        QObject::connect(f.cbo_fields, &QComboBox::currentIndexChanged, &f,
                         [&f] { f.cbo_fieldsChange(f.cbo_fields); });
        QObject::connect(f.spn_bins, &QSpinBox::valueChanged, &f, [this] { spn_binsClick(); });
        QObject::connect(f.cmd_reset, &QPushButton::clicked, &f, [this] { cmd_resetClick(); });
        QObject::connect(f.cmd_add, &QPushButton::clicked, &f, [this] { cmd_addClick(); });
        QObject::connect(f.cmd_defaults, &QPushButton::clicked, &f,
                         [this] { cmd_defaultsClick(); });
        QObject::connect(f.cbo_percent, &QCheckBox::clicked, &f, [&f] { f.cbo_fieldsChange(&f); });
    }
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

    // A range end shown whole: the box grows beyond its designed width
    // while the number needs it, and shows the number from its start.
    static void ShowWholeText(QLineEdit* edit, const QString& text) {
        edit->setText(text);
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        const QSize content(edit->fontMetrics().horizontalAdvance(text) + kRangeTextMargin,
                            edit->height());
        const int needed =
            edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, content, edit).width();
        edit->setFixedWidth(std::max(kRangeFieldWidth, needed));
        edit->setCursorPosition(0);
    }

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
        ShowWholeText(edit, QString::fromStdString(c.fieldText));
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
