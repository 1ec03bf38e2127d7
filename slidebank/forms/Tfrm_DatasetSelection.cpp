/*
 * Asks for one of three dataset types with a modal dialog of radio buttons and hands the answer
 * back as an optional. Execute runs the whole exchange: Prepare sets up the buttons from the
 * caller's list, the toggle handlers keep Choice in step with the checked button, and Choice is
 * turned into the result once the dialog is accepted. Button states and Choice outlive a run, so a
 * reused dialog starts from its earlier answer unless Prepare is told to check another.
 */
#include "forms/Tfrm_DatasetSelection.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using slidebank::DatasetType;

Tfrm_DatasetSelection::Tfrm_DatasetSelection(QWidget* parent) : QDialog(parent) {
    setObjectName("frm_DatasetSelection");
    setWindowTitle("frm_DatasetSelection");

    GroupBox1 = new QGroupBox("GroupBox1", this);
    GroupBox1->setObjectName("GroupBox1");
    rbn_Individual = new QRadioButton("rbn_Individual", GroupBox1);
    rbn_Individual->setObjectName("rbn_Individual");
    rbn_Slide = new QRadioButton("rbn_Slide", GroupBox1);
    rbn_Slide->setObjectName("rbn_Slide");
    rbn_ROI = new QRadioButton("rbn_ROI", GroupBox1);
    rbn_ROI->setObjectName("rbn_ROI");
    auto* group = new QVBoxLayout(GroupBox1);
    for (auto* b : {rbn_Individual, rbn_Slide, rbn_ROI})
        group->addWidget(b);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    OK = new QPushButton("OK", Panel1);
    OK->setObjectName("OK");
    OK->setDefault(true);
    Cancel = new QPushButton("Cancel", Panel1);
    Cancel->setObjectName("Cancel");
    auto* buttons = new QHBoxLayout(Panel1);
    buttons->addStretch();
    buttons->addWidget(OK);
    buttons->addWidget(Cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(Panel1);

    // Moving the check makes two buttons emit toggled, one going off and one going on; testing the
    // flag lets just the newly checked one write Choice. A setChecked call from Prepare emits the
    // signal too, so Choice follows without a click.
    connect(rbn_Slide, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Choice = slidebank::kSlideDatasets;
    });
    connect(rbn_Individual, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Choice = slidebank::kIndividualDatasets;
    });
    connect(rbn_ROI, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Choice = slidebank::kRoiDatasets;
    });
    connect(OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QRadioButton* Tfrm_DatasetSelection::button(DatasetType type) const {
    switch (type) {
    case slidebank::kIndividualDatasets:
        return rbn_Individual;
    case slidebank::kRoiDatasets:
        return rbn_ROI;
    default:
        return rbn_Slide;
    }
}

// When no button is named in the argument, the check left by the previous use stays as it is.
void Tfrm_DatasetSelection::Prepare(const slidebank::DatasetTypeButtons& buttons) {
    for (DatasetType t :
         {slidebank::kSlideDatasets, slidebank::kIndividualDatasets, slidebank::kRoiDatasets}) {
        button(t)->setVisible(buttons.visible[t]);
        button(t)->setEnabled(buttons.visible[t]);
    }
    if (buttons.checked)
        button(*buttons.checked)->setChecked(true);
}

// Radio buttons with the same parent exclude each other, so at most one matches and the search
// order does not affect the answer.
std::optional<DatasetType> Tfrm_DatasetSelection::Checked() const {
    for (DatasetType t :
         {slidebank::kSlideDatasets, slidebank::kIndividualDatasets, slidebank::kRoiDatasets}) {
        if (button(t)->isChecked())
            return t;
    }
    return std::nullopt;
}

std::optional<DatasetType>
Tfrm_DatasetSelection::Execute(const slidebank::DatasetTypeButtons& buttons) {
    Prepare(buttons);
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    // Choice is a plain int, so it is mapped back to the enum case by case; its starting value 0
    // falls to the default and gives slides.
    switch (Choice) {
    case slidebank::kIndividualDatasets:
        return slidebank::kIndividualDatasets;
    case slidebank::kRoiDatasets:
        return slidebank::kRoiDatasets;
    default:
        return slidebank::kSlideDatasets;
    }
}
