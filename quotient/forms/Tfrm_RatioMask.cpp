/*
 * Builds the whole dialog in its constructor and lets two radio buttons switch between the
 * threshold edits and the separate image. It has no members for its controls: the lambdas
 * connected at the end hold the pointers, and the controls live as children of the dialog. Entries
 * and enabled states last from one showing to the next, since the class resets nothing when shown.
 */
#include "Tfrm_RatioMask.h"

#include "Tfrm_ImageSelection.h"
#include "form_controls.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quotient {

Tfrm_RatioMask::Tfrm_RatioMask(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frm_RatioMask"));
    MakeFixedDialog(*this, "Ratio Mask", 408, 238, true);
    auto* group = new QGroupBox(QStringLiteral("Numerator Background"));
    auto* grid = new QGridLayout(group);
    grid->addWidget(Named(new QLabel(QStringLiteral("Masked pixels set to value")), "Label1"), 0,
                    0);
    // Stays enabled under both choices, as useThresholds does not touch it.
    grid->addWidget(Named(new QLineEdit(QStringLiteral("0.0")), "txt_MaskValue"), 0, 1);
    // Object names such as rbn_NumMean and txt_NumConst also occur in Tfrm_RatioBackground, with
    // another role there, so a lookup by name must start at the right dialog.
    auto* thresholds =
        Named(new QRadioButton(QStringLiteral("Mask where (after background subtraction)")),
              "rbn_NumMean");
    grid->addWidget(thresholds, 1, 0, 1, 2);
    auto* numerator = Named(new QLineEdit(QStringLiteral("1")), "txt_NumConst");
    auto* denominator = Named(new QLineEdit(QStringLiteral("0")), "txt_DenomConst");
    grid->addWidget(Named(new QLabel(QStringLiteral("Numerator <")), "Label2"), 2, 0);
    grid->addWidget(numerator, 2, 1);
    grid->addWidget(Named(new QLabel(QStringLiteral("Denominator <")), "Label3"), 3, 0);
    grid->addWidget(denominator, 3, 1);
    auto* separate =
        Named(new QRadioButton(QStringLiteral("Use seperate image")), "rbn_NumSeparateImage");
    grid->addWidget(separate, 4, 0, 1, 2);
    auto* image = Named(new QLineEdit, "txt_Image1");
    auto* select = Named(new QPushButton(QStringLiteral("Select")), "cmd_SelectImage1");
    auto* imageBox = Named(new QGroupBox(QStringLiteral("Numerator")), "grp_Numerator");
    auto* row = new QHBoxLayout(imageBox);
    row->addWidget(image, 1);
    row->addWidget(select);
    grid->addWidget(imageBox, 5, 0, 1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(
        Named(new QLabel(QStringLiteral("Not applied to the ratio image")), "lbl_NotApplied"));
    auto* buttons = DialogButtons(*this);
    layout->addLayout(buttons);

    // Captures by copy, because the locals end with the constructor while the clicks come later.
    // With true the two thresholds are enabled and the image edit and button disabled; false swaps
    // them.
    auto useThresholds = [=](bool thresholdsOn) {
        numerator->setEnabled(thresholdsOn);
        denominator->setEnabled(thresholdsOn);
        image->setEnabled(!thresholdsOn);
        select->setEnabled(!thresholdsOn);
    };
    connect(thresholds, &QRadioButton::clicked, this, [=] { useThresholds(true); });
    connect(separate, &QRadioButton::clicked, this, [=] { useThresholds(false); });
    connect(select, &QPushButton::clicked, this, [image] { SelectImageInto(*image); });
}

} // namespace quotient
