/*
 * Edits a copy of a chart's option values and hands the result back on request. The constructor
 * fills the controls from the given values and Values reads them back over the stored copy, so the
 * caller's struct is never written to. The four view boxes exist only if a view was given; both
 * methods test the same optional, which keeps their null pointers from being followed.
 */
#include "forms/Tfrm_ChartOptions.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <limits>

namespace {

// The range is widened before the value is set, because a new box stops at 99.99 and would clamp
// it. The box rounds to its four decimals: 0.12345678 comes back as 0.1235 even if the user
// changes nothing.
QDoubleSpinBox* rangeBox(double value, QWidget* parent, const char* name) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setDecimals(4);
    box->setRange(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    box->setValue(value);
    return box;
}

// A value outside low to high is clamped, so an elevation of 360 is shown, and later returned, as
// 359.
QSpinBox* viewBox(int value, int low, int high, QWidget* parent, const char* name) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(low, high);
    box->setValue(value);
    return box;
}

} // namespace

// Cancel and closing the window both give false.
std::function<bool(Tfrm_ChartOptions&)> Tfrm_ChartOptions::Run = [](Tfrm_ChartOptions& dialog) {
    return dialog.exec() == QDialog::Accepted;
};

Tfrm_ChartOptions::Tfrm_ChartOptions(QWidget* owner, const QString& caption,
                                     const ChartOptionValues& values)
    : QDialog(owner), values_(values) {
    setObjectName("frm_ChartOptions");
    setWindowTitle(caption);
    auto* form = new QFormLayout(this);
    edit_title = new QLineEdit(values.title, this);
    edit_title->setObjectName("edit_title");
    chk_legend = new QCheckBox(this);
    chk_legend->setObjectName("chk_legend");
    chk_legend->setChecked(values.legend);
    edit_leftMin = rangeBox(values.leftMinimum, this, "edit_leftMin");
    edit_leftMax = rangeBox(values.leftMaximum, this, "edit_leftMax");
    edit_bottomMin = rangeBox(values.bottomMinimum, this, "edit_bottomMin");
    edit_bottomMax = rangeBox(values.bottomMaximum, this, "edit_bottomMax");
    form->addRow("Title:", edit_title);
    form->addRow("Show legend:", chk_legend);
    form->addRow("Left axis minimum:", edit_leftMin);
    form->addRow("Left axis maximum:", edit_leftMax);
    form->addRow("Bottom axis minimum:", edit_bottomMin);
    form->addRow("Bottom axis maximum:", edit_bottomMax);
    if (values.view) {
        spn_elevation = viewBox(values.view->elevation, 0, 359, this, "spn_elevation");
        spn_rotation = viewBox(values.view->rotation, 0, 359, this, "spn_rotation");
        spn_perspective = viewBox(values.view->perspective, 0, 100, this, "spn_perspective");
        spn_zoom = viewBox(values.view->zoom, 1, 500, this, "spn_zoom");
        form->addRow("Elevation:", spn_elevation);
        form->addRow("Rotation:", spn_rotation);
        form->addRow("Perspective (%):", spn_perspective);
        form->addRow("Zoom (%):", spn_zoom);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

// Starts from the stored values so that the view stays absent for a chart that came without one.
// It does not look at how the dialog was closed and returns the edited values even after Cancel,
// so callers have to check the result of Run first.
ChartOptionValues Tfrm_ChartOptions::Values() const {
    ChartOptionValues out = values_;
    out.title = edit_title->text();
    out.legend = chk_legend->isChecked();
    out.leftMinimum = edit_leftMin->value();
    out.leftMaximum = edit_leftMax->value();
    out.bottomMinimum = edit_bottomMin->value();
    out.bottomMaximum = edit_bottomMax->value();
    if (out.view) {
        out.view->elevation = spn_elevation->value();
        out.view->rotation = spn_rotation->value();
        out.view->perspective = spn_perspective->value();
        out.view->zoom = spn_zoom->value();
    }
    return out;
}
