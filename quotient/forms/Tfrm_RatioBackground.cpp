/*
 * Lays out two like halves, one per Side, and switches their controls as the user picks a choice.
 * SideGroup creates the controls of a half, stores them in the Side it is given and connects
 * clicks to that Side's Choose. The constructor runs it for num_ and denom_ before it calls Choose
 * itself, because a Side's pointers hold nothing usable until then.
 */
#include "Tfrm_RatioBackground.h"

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

namespace {

constexpr const char* kChoiceTexts[4] = {
    "Use constant value of ", "Use mean of area of interest number",
    "Use image number along operating dimension", "Use seperate image"};
// Starting texts in the order of Side::value: constant, region, frame.
constexpr const char* kValueTexts[3] = {"0.0", "1", "0"};

// Object names: four choices, three values, the image edit, its button.
constexpr const char* kNumeratorNames[10] = {
    "rbn_NumConst",  "rbn_NumMean",  "rbn_NumFrame", "rbn_NumSeparateImage", "txt_NumConst",
    "txt_NumRegion", "txt_NumFrame", "txt_Image1",   "cmd_SelectImage1",     nullptr};
constexpr const char* kDenominatorNames[10] = {"rbn_DenomConst",   "rbn_DenomMean",
                                               "rbn_DenomFrame",   "rbn_DenomSeparateImage",
                                               "txt_DenomConst",   "txt_DenomRegion",
                                               "txt_DenomFrame",   "txt_Image2",
                                               "cmd_SelectImage2", nullptr};

} // namespace

// Takes 0 to 3. With which = 1 only value[1] is enabled; with 3 no i matches, so all three edits
// go off and the image edit and its button come on.
void Tfrm_RatioBackground::Side::Choose(int which) {
    for (int i = 0; i < 3; ++i)
        value[i]->setEnabled(i == which);
    image->setEnabled(which == 3);
    select->setEnabled(which == 3);
}

// names must follow the order of the tables above: 0 to 3 the choices, 4 to 6 the values, 7 the
// image edit, 8 its button; entry 9 is not read.
QWidget* Tfrm_RatioBackground::SideGroup(Side& side, const char* caption,
                                         const char* const names[10], const char* imageGroup,
                                         const char* imageCaption) {
    // Radio buttons exclude each other within one parent, so a group box per side lets numerator
    // and denominator be chosen independently.
    auto* group = new QGroupBox(QString::fromLatin1(caption));
    auto* grid = new QGridLayout(group);
    for (int i = 0; i < 4; ++i) {
        side.choice[i] = Named(new QRadioButton(QString::fromLatin1(kChoiceTexts[i])), names[i]);
        grid->addWidget(side.choice[i], i, 0);
        // side is captured by reference, which holds because both calls pass a member of this
        // dialog.
        connect(side.choice[i], &QRadioButton::clicked, this, [&side, i] { side.Choose(i); });
    }
    for (int i = 0; i < 3; ++i) {
        side.value[i] = Named(new QLineEdit(QString::fromLatin1(kValueTexts[i])), names[4 + i]);
        grid->addWidget(side.value[i], i, 1);
    }
    side.image = Named(new QLineEdit, names[7]);
    side.select = Named(new QPushButton(QStringLiteral("Select")), names[8]);
    auto* imageBox = Named(new QGroupBox(QString::fromLatin1(imageCaption)), imageGroup);
    auto* row = new QHBoxLayout(imageBox);
    row->addWidget(side.image, 1);
    row->addWidget(side.select);
    grid->addWidget(imageBox, 4, 0, 1, 2);
    connect(side.select, &QPushButton::clicked, this, [&side] { SelectImageInto(*side.image); });
    return group;
}

Tfrm_RatioBackground::Tfrm_RatioBackground(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frm_RatioBackground"));
    MakeFixedDialog(*this, "Ratio Background", 409, 377, true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        SideGroup(num_, "Numerator Background", kNumeratorNames, "grp_Numerator", "Numerator"));
    layout->addWidget(SideGroup(denom_, "Denominator Background", kDenominatorNames,
                                "grp_Denomator", "Denomator"));
    layout->addWidget(
        Named(new QLabel(QStringLiteral("Not applied to the ratio image")), "lbl_NotApplied"));
    auto* buttons = DialogButtons(*this);
    layout->addLayout(buttons);
    // Both sides start with only the constant enabled, no choice checked.
    num_.Choose(0);
    denom_.Choose(0);
}

} // namespace quotient
