/*
 * Turns clicks and list picks into State and rebuilds the dimension controls from the numerator
 * image. The mode handlers show or hide the groups, and ShowWithinImage serves the two modes that
 * need a dimension. Handlers that affect the dimension group set State first and call
 * UpdateDimensionControls afterwards, which works from State and the numerator edit. The connected
 * signals come from user actions, so code that sets a control itself must also update State where
 * it has to follow.
 */
#include "Tfrm_RatioSource.h"

#include "Tfrm_ImageSelection.h"
#include "form_controls.h"
#include "source/float_text.h"
#include "source/image_listing.h"

#include <QComboBox>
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

// Index i stands for dimension 2 + i, so rbn_Dim3 is dimension 2 in the calls to the store.
constexpr const char* kDimensionButtons[3] = {"rbn_Dim3", "rbn_Dim4", "rbn_Dim5"};

// An index outside the list, such as 1 in a list of one entry, gives 0.0, and so does a text that
// StrToFloat cannot read.
double EntryNumber(const QComboBox& list, int index) {
    if (index < 0 || index >= list.count())
        return 0.0;
    return StrToFloat(ToStore(list.itemText(index))).value_or(0.0);
}

// An image group: the name edit and its Select button.
QGroupBox* ImageGroup(const char* caption, const char* groupName, QLineEdit* edit,
                      QPushButton* select) {
    // The layout makes the edit and the button children of the group, so hiding the group hides
    // them too.
    auto* group = Named(new QGroupBox(QString::fromLatin1(caption)), groupName);
    auto* layout = new QHBoxLayout(group);
    layout->addWidget(edit, 1);
    layout->addWidget(select);
    return group;
}

} // namespace

Tfrm_RatioSource::Tfrm_RatioSource(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frm_RatioSource"));
    MakeFixedDialog(*this, "Ratio Source", 410, 300, true);

    txt_Numerator = Named(new QLineEdit(QStringLiteral("txt_Numerator")), "txt_Numerator");
    txt_Denominator = Named(new QLineEdit(QStringLiteral("txt_Image1")), "txt_Denominator");
    auto* select1 = Named(new QPushButton(QStringLiteral("Select")), "cmd_SelectImage1");
    auto* select2 = Named(new QPushButton(QStringLiteral("Select")), "cmd_SelectImage2");
    auto* numerator = ImageGroup("Numerator", "grp_Numerator", txt_Numerator, select1);
    grp_Denominator = ImageGroup("Denominator", "grp_Denominator", txt_Denominator, select2);

    grp_DimensionOfInterest =
        Named(new QGroupBox(QStringLiteral("Dimension Of Interest")), "grp_DimensionOfInterest");
    auto* dimensions = new QGridLayout(grp_DimensionOfInterest);
    for (int i = 0; i < 3; ++i) {
        rbn_Dim[i] = Named(new QRadioButton, kDimensionButtons[i]);
        dimensions->addWidget(rbn_Dim[i], 0, i);
        // These three have the group box as parent and the mode buttons below have the dialog, so
        // choosing a dimension does not uncheck the mode.
        connect(rbn_Dim[i], &QRadioButton::clicked, this, [this, i] { DimensionClick(2 + i); });
    }
    lbl_Self = Named(new QLabel(QStringLiteral("For denominator average images")), "lbl_Self");
    cbo_Numerator = Named(new QComboBox, "cbo_Numerator");
    cbo_Denominator = Named(new QComboBox, "cbo_Denominator");
    dimensions->addWidget(lbl_Self, 1, 0, 1, 3);
    dimensions->addWidget(Named(new QLabel(QStringLiteral("Numerator")), "lbl_Numerator"), 2, 0);
    dimensions->addWidget(cbo_Numerator, 2, 1, 1, 2);
    dimensions->addWidget(Named(new QLabel(QStringLiteral("Denominator")), "lbl_Denominator"), 3,
                          0);
    dimensions->addWidget(cbo_Denominator, 3, 1, 1, 2);

    grp_RatioSource = Named(new QGroupBox, "grp_RatioSource");
    auto* source = new QVBoxLayout(grp_RatioSource);
    source->addWidget(numerator);
    source->addWidget(grp_Denominator);
    source->addWidget(grp_DimensionOfInterest);

    rbn_Diadic =
        Named(new QRadioButton(QStringLiteral("Ratio two images or image series")), "rbn_Diadic");
    rbn_NDim =
        Named(new QRadioButton(QStringLiteral("Ratio within N-dimensional TIFF")), "rbn_NDim");
    rbn_Self = Named(new QRadioButton(QStringLiteral("Self-Ratio")), "rbn_Self");
    auto* buttons = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(rbn_Diadic), static_cast<QWidget*>(rbn_NDim),
                       static_cast<QWidget*>(rbn_Self)})
        buttons->addWidget(w);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grp_RatioSource, 1);
    layout->addLayout(buttons);
    layout->addLayout(DialogButtons(*this));

    connect(rbn_Diadic, &QRadioButton::clicked, this, [this] { rbn_DiadicClick(); });
    connect(rbn_NDim, &QRadioButton::clicked, this, [this] { rbn_NDimClick(); });
    connect(rbn_Self, &QRadioButton::clicked, this, [this] { rbn_SelfClick(); });
    connect(select1, &QPushButton::clicked, this, [this] { cmd_SelectImage1Click(); });
    connect(select2, &QPushButton::clicked, this, [this] { cmd_SelectImage2Click(); });
    // activated fires on a user's pick and not on clear, addItem or setCurrentIndex, so refilling
    // the lists does not reach State by way of these connections.
    connect(cbo_Numerator, &QComboBox::activated, this,
            [this](int index) { cbo_NumeratorChange(index); });
    connect(cbo_Denominator, &QComboBox::activated, this,
            [this](int index) { cbo_DenominatorChange(index); });
}

std::string Tfrm_RatioSource::NumeratorText() const {
    return ToStore(txt_Numerator->text());
}

std::string Tfrm_RatioSource::DenominatorText() const {
    return ToStore(txt_Denominator->text());
}

void Tfrm_RatioSource::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

// Diadic must be set first: UpdateDimensionControls then fills no lists, and the index and
// position in State stay as they were.
void Tfrm_RatioSource::FormShow() {
    rbn_DiadicClick();
    // The numerator edit names the numerator, as in every other handler.
    State.NumeratorImage = MM_NameToHandle(NumeratorText().c_str());
    UpdateDimensionControls();
}

void Tfrm_RatioSource::rbn_DiadicClick() {
    State.Mode = Diadic;
    rbn_Diadic->setChecked(true);
    grp_RatioSource->setTitle(QStringLiteral("Ratio Source - Ratio two images or image series"));
    grp_DimensionOfInterest->hide();
    grp_Denominator->show();
}

// State.Mode must be set before the update, which passes it to DimensionEntries. The denominator
// group goes because both entries come from the numerator image.
void Tfrm_RatioSource::ShowWithinImage(RatioSourceMode mode, const char* caption, bool selfLabel) {
    State.Mode = mode;
    (mode == ND ? rbn_NDim : rbn_Self)->setChecked(true);
    grp_RatioSource->setTitle(QString::fromLatin1(caption));
    grp_DimensionOfInterest->show();
    grp_Denominator->hide();
    lbl_Self->setVisible(selfLabel);
    UpdateDimensionControls();
}

void Tfrm_RatioSource::rbn_NDimClick() {
    ShowWithinImage(ND, "Ratio Source - Ratio within N-dimensional Image", false);
}

void Tfrm_RatioSource::rbn_SelfClick() {
    ShowWithinImage(Self, "Ratio Source - Self-Ratio", true);
}

void Tfrm_RatioSource::DimensionClick(int dimension) {
    State.DimensionOfInterest = dimension;
    UpdateDimensionControls();
}

void Tfrm_RatioSource::cmd_SelectImage1Click() {
    if (!SelectImageInto(*txt_Numerator))
        return;
    // Reached only after Ok; a Cancel leaves State alone. A new numerator may have other
    // dimensions, so the controls are rebuilt.
    State.NumeratorImage = MM_NameToHandle(NumeratorText().c_str());
    UpdateDimensionControls();
}

void Tfrm_RatioSource::cmd_SelectImage2Click() {
    if (!SelectImageInto(*txt_Denominator))
        return;
    // No update follows, as the dimension controls depend on the numerator alone.
    State.DenominatorImage = MM_NameToHandle(DenominatorText().c_str());
}

void Tfrm_RatioSource::cbo_NumeratorChange(int index) {
    State.NumeratorIndex = index;
    State.NumeratorPosition = EntryNumber(*cbo_Numerator, index);
}

void Tfrm_RatioSource::cbo_DenominatorChange(int index) {
    State.DenominatorIndex = index;
    State.DenominatorPosition = EntryNumber(*cbo_Denominator, index);
}

void Tfrm_RatioSource::UpdateDimensionControls() {
    // A nonzero handle is used as it stands; the edit's text is looked up only when there is none.
    if (State.NumeratorImage == 0)
        State.NumeratorImage = MM_NameToHandle(NumeratorText().c_str());
    if (State.NumeratorImage == 0) {
        // Without an image no dimension can be chosen; the lists and State's picks are left as
        // they are until a later call finds one.
        for (QRadioButton* button : rbn_Dim) {
            button->setEnabled(false);
            button->setText(QStringLiteral("NA"));
        }
        return;
    }
    for (int i = 0; i < 3; ++i) {
        const int d = 2 + i;
        DimensionSize = std::int32_t(MM_GetSize(State.NumeratorImage, d));
        char name[16] = {};
        MM_GetDimName(State.NumeratorImage, d, name);
        rbn_Dim[i]->setText(FromStore(name));
        // Only the button of the chosen dimension gets here: with DimensionOfInterest 3, i = 1
        // checks rbn_Dim[1] and both lists are emptied. In mode Diadic they stay empty.
        if (d == State.DimensionOfInterest) {
            rbn_Dim[i]->setChecked(true);
            cbo_Numerator->clear();
            cbo_Denominator->clear();
            if (State.Mode == ND || State.Mode == Self) {
                for (const std::string& entry :
                     DimensionEntries(State.Mode, State.NumeratorImage, d)) {
                    cbo_Numerator->addItem(FromStore(entry));
                    cbo_Denominator->addItem(FromStore(entry));
                }
                // Each refill starts again at the first two entries and drops earlier picks. The
                // handlers are called by hand because setCurrentIndex does not emit activated;
                // entries "10" and "20" give positions 10.0 and 20.0.
                cbo_Numerator->setCurrentIndex(0);
                cbo_Denominator->setCurrentIndex(1);
                cbo_NumeratorChange(0);
                cbo_DenominatorChange(1);
            }
        }
        // A dimension of size 1 cannot be picked; for other sizes this also enables again what the
        // branch without an image had disabled.
        rbn_Dim[i]->setEnabled(MM_GetSize(State.NumeratorImage, d) != 1);
    }
}

} // namespace quotient
