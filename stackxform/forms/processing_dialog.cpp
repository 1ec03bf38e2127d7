/*
 * Collects the settings of one image reduction: a dimension, an operation, a range and a grouping
 * mode. Clicks run ChooseDimension, ChooseOperation or UpdateRange, which keep dimension_,
 * operation_ and range_ current and switch dependent controls on or off. The order, result mode
 * and grouping are read from their widgets when OperationText and ModeText are called, so the
 * dialog object must still exist when the caller fetches the results.
 */
#include "processing_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cstdio>

namespace stackxform {

namespace {

// The operations as ND_ProcessImage names them, by button 108 on.
constexpr const char* kOperationNames[] = {
    "Sum",     "Average",           "Differentiate",   "Brightest",
    "Darkest", "BrightestEncoding", "DarkestEncoding", "DeInterlace"};
// Captions run parallel to kOperationNames: one index picks from both, so the two tables must keep
// the same order, with the difference at kDifference.
constexpr const char* kOperationCaptions[] = {"Sum",
                                              "Average",
                                              "Difference",
                                              "Brightest",
                                              "Darkest",
                                              "Brightest Encoding",
                                              "Darkest Encoding",
                                              "De Interlace"};
constexpr int kDifference = 2;

// Hands the widget back in its own type, so that creation and naming fit in one expression.
template <class W> W* Named(W* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

} // namespace

// The handle is kept and asked for a size again at each dimension change, so the image must stay
// valid while the dialog is open.
ProcessingDialog::ProcessingDialog(QWidget* parent, MM_IMAGE_HANDLE image, std::int32_t dimension)
    : QDialog(parent), image_(image) {
    setWindowTitle("Processing");
    auto* layout = new QVBoxLayout(this);

    auto* dimensionBox = new QGroupBox("Dimension of Interest", this);
    auto* dimensionLayout = new QVBoxLayout(dimensionBox);
    dimensions_ = new QButtonGroup(this);
    // Matches dimension_'s default of 2; a preselection of 5, say, fits no button below and leaves
    // both as they are.
    rangeLimit_ = std::int32_t(MM_GetSize(image, 2));
    for (std::int32_t d = 2; d <= 4; ++d) {
        char name[64] = {};
        MM_GetDimName(image, d, name);
        name[15] = '\0';
        // Dimensions 2 to 4 get the control ids 105 to 107.
        auto* button = Named(new QRadioButton(QString::fromUtf8(name), dimensionBox), 103 + d);
        dimensions_->addButton(button, d);
        dimensionLayout->addWidget(button);
        if (d == dimension) {
            dimension_ = d;
            button->setChecked(true);
            rangeLimit_ = std::int32_t(MM_GetSize(image, d));
        }
        // A dimension of size 1 cannot be picked, though it stays checked and in force when it was
        // preselected.
        button->setEnabled(MM_GetSize(image, d) != 1);
        connect(button, &QRadioButton::clicked, this, [this, d] { ChooseDimension(d); });
    }
    layout->addWidget(dimensionBox);

    auto* processBox = new QGroupBox("Process", this);
    auto* grid = new QGridLayout(processBox);
    auto* operations = new QButtonGroup(this);
    for (int i = 0; i < 8; ++i) {
        auto* button = Named(new QRadioButton(kOperationCaptions[i], processBox), 108 + i);
        operations->addButton(button, i);
        grid->addWidget(button, i, 0);
        connect(button, &QRadioButton::clicked, this, [this, i] { ChooseOperation(i); });
    }
    operations->button(0)->setChecked(true);
    resultMode_ = Named(new QComboBox(processBox), 120);
    resultMode_->addItems({"Clipped", "Modulus", "Signed"});
    resultMode_->setCurrentIndex(1);
    resultMode_->setEnabled(false);
    grid->addWidget(resultMode_, 0, 1);
    // Neither order starts checked, so checkedId gives -1 and OperationText adds no ".Inv", just
    // as for button 102.
    orders_ = new QButtonGroup(this);
    auto* later = Named(new QRadioButton("I(i+1) - I(i)", processBox), 101);
    auto* earlier = Named(new QRadioButton("I(i) - I(i+1)", processBox), 102);
    orders_->addButton(later, 101);
    orders_->addButton(earlier, 102);
    later->setEnabled(false);
    earlier->setEnabled(false);
    grid->addWidget(later, 0, 2);
    grid->addWidget(earlier, 0, 3);
    useRange_ = Named(new QCheckBox("Range", processBox), 119);
    rangeText_ = Named(new QLabel(processBox), 200);
    rangeText_->setAlignment(Qt::AlignRight);
    scroll_ = Named(new QScrollBar(Qt::Horizontal, processBox), 118);
    modes_ = new QButtonGroup(this);
    auto* running = Named(new QRadioButton("Running", processBox), 116);
    auto* lumped = Named(new QRadioButton("Lumped", processBox), 117);
    modes_->addButton(running, 0);
    modes_->addButton(lumped, 1);
    running->setChecked(true);
    grid->addWidget(useRange_, 1, 1);
    grid->addWidget(rangeText_, 2, 1);
    grid->addWidget(scroll_, 3, 1);
    grid->addWidget(running, 4, 1);
    grid->addWidget(lumped, 5, 1);
    layout->addWidget(processBox);
    connect(useRange_, &QCheckBox::clicked, this, [this] { UpdateRange(); });
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) {
        range_ = value;
        ShowRange();
    });

    auto* ok = Named(new QPushButton("OK", this), 1);
    ok->setDefault(true);
    auto* cancel = Named(new QPushButton("Cancel", this), 2);
    // No help viewer is part of the system: Help shows nothing.
    auto* help = Named(new QPushButton("Help", this), 998);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Moving the bar from its initial 0 to 1 fires valueChanged, which sets range_ to 1.
    // UpdateRange must therefore come last, to put the full size back while "Range" is unchecked.
    scroll_->setRange(1, rangeLimit_);
    scroll_->setValue(1);
    UpdateRange();
}

void ProcessingDialog::ChooseDimension(std::int32_t dimension) {
    dimension_ = dimension;
    rangeLimit_ = std::int32_t(MM_GetSize(image_, dimension));
    // With the bar's signal held back, range_ is set by UpdateRange alone: for a size of 12 it
    // becomes 12 with "Range" unchecked and 1 with it checked.
    const QSignalBlocker quiet(scroll_);
    scroll_->setRange(1, rangeLimit_);
    scroll_->setValue(1);
    UpdateRange();
}

void ProcessingDialog::ChooseOperation(int index) {
    operation_ = index;
    const bool difference = index == kDifference;
    // Disabled controls keep their choice, so returning to the difference brings back the earlier
    // order and result mode.
    for (QAbstractButton* button : orders_->buttons())
        button->setEnabled(difference);
    resultMode_->setEnabled(difference);
}

void ProcessingDialog::UpdateRange() {
    const bool chosen = useRange_->isChecked();
    range_ = chosen ? scroll_->value() : rangeLimit_;
    ShowRange();
    scroll_->setEnabled(chosen);
    for (QAbstractButton* button : modes_->buttons())
        button->setEnabled(chosen);
}

void ProcessingDialog::ShowRange() {
    rangeText_->setText(QString::number(range_));
}

std::string ProcessingDialog::OperationText() const {
    if (operation_ != kDifference)
        return kOperationNames[operation_];
    std::string mode = resultMode_->currentText().left(15).toStdString();
    // "I(i+1) - I(i)" is the later plane minus the earlier, the inverted
    // order of the difference.
    if (orders_->checkedId() == 101)
        mode += ".Inv";
    // A longest result such as "Differentiate.Modulus.Inv" has 25 characters and with its
    // terminator exactly fills the 26 that ND_ProcessingOptions writes; a longer name or mode
    // would be cut there.
    return std::string(kOperationNames[kDifference]) + "." + mode;
}

const char* ProcessingDialog::ModeText() const {
    // A mode chosen earlier is still reported after "Range" is unchecked, since disabling a button
    // does not uncheck it.
    return modes_->checkedId() == 1 ? "Lumped" : "Running";
}

} // namespace stackxform
