/*
 * Gathers the statistics, the percentile's percentage and the kind of error bar for the plot. Each
 * statistic is known by its number, which boxOf turns into a check box; Button1Click collects the
 * ticks and accepts only when CheckStatChoice has no refusal. After that the caller reads the same
 * controls through IsStatisticSelected and GetErrorBarType. GetSelectStats hands out one shared
 * dialog, whose controls hold the last choices.
 */
#include "forms/Tfrm_SelectStats.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/stats/stat_choice.h"
#include "forms/Tfrm_MessageBox.h"
#include "forms/ViewerMessages.h"

namespace {

// Finds a main window by its Qt class name, so a class derived from QMainWindow matches too; the
// first one found is taken. Null leaves the dialog without an owner.
QWidget* statsOwnerWindowOrNull() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QMainWindow"))
            return w;
    return nullptr;
}

} // namespace

Tfrm_SelectStats::Tfrm_SelectStats(QWidget* owner) : QDialog(owner) {
    setObjectName("frm_SelectStats");
    setWindowTitle("Select Statistics");
    resize(249, 445);

    GroupBox1 = new QGroupBox("Select Statistic to Plot", this);
    chk_mean = new QCheckBox("Mean", GroupBox1);
    chk_max = new QCheckBox("Maximum", GroupBox1);
    chk_min = new QCheckBox("Minimum", GroupBox1);
    chk_disp = new QCheckBox("Dispersion", GroupBox1);
    chk_median = new QCheckBox("Median", GroupBox1);
    chk_percent = new QCheckBox("Percentile", GroupBox1);
    lbl_percent = new QLabel("Percentage:", GroupBox1);
    edit_percent = new QLineEdit(GroupBox1);
    // Two digit places, either of which may stay empty.
    edit_percent->setInputMask("00");
    edit_percent->setMaxLength(2);
    edit_percent->setText("95");
    edit_percent->setFixedWidth(40);
    // Hidden at first because Percentile starts unticked; chk_percentClick shows both with the
    // tick.
    lbl_percent->hide();
    edit_percent->hide();
    const std::pair<QCheckBox*, const char*> names[] = {
        {chk_mean, "chk_mean"}, {chk_max, "chk_max"},       {chk_min, "chk_min"},
        {chk_disp, "chk_disp"}, {chk_median, "chk_median"}, {chk_percent, "chk_percent"}};
    auto* boxes = new QGridLayout(GroupBox1);
    int row = 0;
    for (const auto& [box, name] : names) {
        box->setObjectName(name);
        boxes->addWidget(box, row++, 0);
    }
    lbl_percent->setObjectName("lbl_percent");
    edit_percent->setObjectName("edit_percent");
    // After six boxes row is 6, so row - 1 is 5, the row of Percentile, which must therefore stay
    // last in names.
    boxes->addWidget(lbl_percent, row - 1, 1);
    boxes->addWidget(edit_percent, row - 1, 2);

    rgp_error = new QGroupBox("Select Error Bars for Plot", this);
    rgp_error->setObjectName("rgp_error");
    rgp_errorItems = new QButtonGroup(rgp_error);
    auto* items = new QVBoxLayout(rgp_error);
    // The button ids 0, 1 and 2 follow the order of the texts and are what GetErrorBarType
    // returns, so reordering the texts changes the meaning of the result.
    int id = 0;
    for (const char* text : {"No Error Bar", "Standard Deviation", "Standard Error"}) {
        auto* item = new QRadioButton(text, rgp_error);
        rgp_errorItems->addButton(item, id++);
        items->addWidget(item);
    }
    rgp_errorItems->button(0)->setChecked(true);

    Button1 = new QPushButton("OK", this);
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    Button2 = new QPushButton("Cancel", this);
    Button2->setObjectName("Button2");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(rgp_error);
    layout->addLayout(buttons);

    connect(chk_percent, &QCheckBox::toggled, this, &Tfrm_SelectStats::chk_percentClick);
    connect(Button1, &QPushButton::clicked, this, &Tfrm_SelectStats::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

// The array order defines the statistic numbers: 0 is chk_mean and 5 is chk_percent. Button1Click
// uses the result for every number without a null check, so a new statistic needs its box here.
QCheckBox* Tfrm_SelectStats::boxOf(int statistic) const {
    const std::array<QCheckBox*, slidebank::kCurveStatisticCount> boxes{
        chk_mean, chk_max, chk_min, chk_disp, chk_median, chk_percent};
    return statistic >= 0 && statistic < slidebank::kCurveStatisticCount ? boxes[statistic]
                                                                         : nullptr;
}

int Tfrm_SelectStats::GetErrorBarType() const {
    const int id = rgp_errorItems->checkedId();
    // checkedId is -1 when no button is checked; that counts as no error bar.
    return id < 0 ? 0 : id;
}

bool Tfrm_SelectStats::IsStatisticSelected(int statistic, int& percent) const {
    // Set first, so that every return except the one for a ticked percentile leaves -1.
    percent = -1;
    QCheckBox* box = boxOf(statistic);
    if (box == nullptr || !box->isChecked())
        return false;
    if (statistic == slidebank::kStatPercentile)
        percent = slidebank::PercentageOfText(edit_percent->text().toStdString());
    return true;
}

void Tfrm_SelectStats::chk_percentClick() {
    lbl_percent->setVisible(chk_percent->isChecked());
    edit_percent->setVisible(chk_percent->isChecked());
}

void Tfrm_SelectStats::Button1Click() {
    std::array<bool, slidebank::kCurveStatisticCount> ticked{};
    for (int s = 0; s < slidebank::kCurveStatisticCount; ++s)
        ticked[s] = boxOf(s)->isChecked();
    // A refusal holds the text and caption to show; the early return keeps the dialog open.
    if (const auto refusal =
            slidebank::CheckStatChoice(ticked, edit_percent->text().toStdString())) {
        GetMessageBox()->Execute(refusal->text, refusal->caption, viewer_messages::kStopBox);
        return;
    }
    accept();
}

void Tfrm_SelectStats::showEvent(QShowEvent* event) {
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->geometry();
        move(area.width() / 2 - width() / 2, area.height() / 2 - height() / 2);
    }
    QDialog::showEvent(event);
}

Tfrm_SelectStats* GetSelectStats() {
    // QPointer turns null when the owner window deletes the dialog, so the next call makes a new
    // one and does not return a dangling pointer.
    static QPointer<Tfrm_SelectStats> dialog;
    if (!dialog)
        dialog = new Tfrm_SelectStats(statsOwnerWindowOrNull());
    return dialog;
}
