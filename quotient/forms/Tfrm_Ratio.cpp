/*
 * Builds the main dialog from the kGroups table and makes the four dialogs under it. RatioGroup
 * lays out one group and hands its button back, FormCreate fills the exported pointers, and the
 * constructor then ties each button to ShowSubDialog with its group's dialog. The image selection
 * gets no button here because the sub-dialogs open it through SelectImageInto.
 */
#include "Tfrm_Ratio.h"

#include "Tfrm_ImageSelection.h"
#include "Tfrm_RatioBackground.h"
#include "Tfrm_RatioMask.h"
#include "Tfrm_RatioSource.h"
#include "form_controls.h"

#include "quotient/quotient.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quotient {

namespace {

struct GroupDesign {
    const char* caption;
    const char* button;
    const char* buttonName;
};

constexpr GroupDesign kGroups[3] = {{"Source", "Source", "cmd_SelectSource"},
                                    {"Background", "Background", "cmd_SelectBackground"},
                                    {"Mask", "Mask", "cmd_SelectMask"}};

// A group's description, numerator and denominator edits with their
// designed texts ("Source Description", ...).
QGroupBox* RatioGroup(const GroupDesign& design, QPushButton*& button) {
    // The caption is title, object name and prefix at once: "Mask" with i = 1 gives an edit named
    // txt_MaskNumerator.
    const QString caption = QString::fromLatin1(design.caption);
    auto* group = Named(new QGroupBox(caption), design.caption);
    auto* grid = new QGridLayout(group);
    const char* const parts[3] = {"Description", "Numerator", "Denominator"};
    for (int i = 0; i < 3; ++i) {
        auto* edit = new QLineEdit(caption + QLatin1Char(' ') + QString::fromLatin1(parts[i]));
        edit->setObjectName(QStringLiteral("txt_") + caption + QString::fromLatin1(parts[i]));
        ButtonFaceColour(*edit);
        // Row 0, the description, has no label and spans both columns; rows 1 and 2 put a label in
        // column 0 and the edit in column 1.
        if (i > 0)
            grid->addWidget(new QLabel(QString::fromLatin1(parts[i])), i, 0);
        grid->addWidget(edit, i, i > 0 ? 1 : 0, 1, i > 0 ? 1 : 2);
    }
    button = Named(new QPushButton(QString::fromLatin1(design.button)), design.buttonName);
    grid->addWidget(button, 3, 0, 1, 2);
    return group;
}

} // namespace

Tfrm_Ratio::Tfrm_Ratio() : QDialog(nullptr) {
    setObjectName(QStringLiteral("frm_Ratio"));
    MakeFixedDialog(*this, "Ratio", 673, 387, false);
    auto* groups = new QHBoxLayout;
    QPushButton* select[3] = {};
    for (int i = 0; i < 3; ++i)
        groups->addWidget(RatioGroup(kGroups[i], select[i]));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups, 1);
    layout->addLayout(DialogButtons(*this));
    // Must run before the next line reads the pointers: the lambdas below keep their values, so a
    // null read there would reach exec().
    FormCreate();
    // Same order as kGroups, since index i pairs a button with its dialog.
    QDialog* const dialogs[3] = {frm_RatioSource, frm_RatioBackground, frm_RatioMask};
    for (int i = 0; i < 3; ++i) {
        QDialog* dialog = dialogs[i];
        connect(select[i], &QPushButton::clicked, this, [this, dialog] { ShowSubDialog(dialog); });
    }
}

// The body runs before the base class deletes the children, so the exported pointers are null
// before their dialogs are gone.
Tfrm_Ratio::~Tfrm_Ratio() {
    // The four dialogs go with their owner.
    frm_ImageSelection = nullptr;
    frm_RatioSource = nullptr;
    frm_RatioBackground = nullptr;
    frm_RatioMask = nullptr;
}

void Tfrm_Ratio::FormCreate() {
    frm_ImageSelection = new Tfrm_ImageSelection(this);
    frm_RatioSource = new Tfrm_RatioSource(this);
    frm_RatioBackground = new Tfrm_RatioBackground(this);
    frm_RatioMask = new Tfrm_RatioMask(this);
}

void Tfrm_Ratio::ShowSubDialog(QDialog* dialog) {
    dialog->exec();
}

} // namespace quotient
