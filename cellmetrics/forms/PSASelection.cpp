/*
 * Builds the selection dialog's controls in code and moves values between them and the records of
 * a linked list that the caller passes in. Choosing a measure first writes the fields back to the
 * record shown before, then finds the new record by name and fills the fields from it. A null
 * shown_ means that no record is on show and nothing may be stored. Edits therefore reach the
 * caller's records before OK is pressed: OK stores the last one and saves the list, while Cancel
 * has to load it again to undo them.
 */
#include "PSASelection.h"

#include "measure_names.h"
#include "selection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <dlfcn.h>

#include <cstring>
#include <initializer_list>

namespace {

// Dialog units of the 8-point dialog font in pixels.
QRect SelectionDialogRect(int x, int y, int width, int height) {
    // Multiplies before dividing, so the fraction is lost only once: 148 x 12 units become 222 x
    // 19 pixels (12 * 13 / 8 = 19.5, cut to 19).
    return QRect(x * 3 / 2, y * 13 / 8, width * 3 / 2, height * 13 / 8);
}

// Hands back the control it was given, with its own type, so that creating, naming, placing and
// storing it fit in one expression.
template <typename Control>
Control* PlaceSelectionControl(Control* control, const char* id, int x, int y, int width,
                               int height) {
    control->setObjectName(id);
    control->setGeometry(SelectionDialogRect(x, y, width, height));
    return control;
}

// Asks the dynamic loader which file holds PSA_SelectMeasurement, so the help is found beside the
// library wherever the host program was started. The current folder is the fallback.
QString SelectionLibraryFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&PSA_SelectMeasurement), &info) == 0 ||
        info.dli_fname == nullptr)
        return QDir::currentPath();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

// The record of the first two whose name is `name`, compared exactly.
PSA_SELECTION* SelectionRecordNamed(PSA_SELECTION* head, const QByteArray& name) {
    // The head is not compared itself; the search starts at the record after it. The count bounds
    // the walk even if the list is longer, and records without a name are passed over.
    PSA_SELECTION* record = head->SelNext;
    for (int i = 0; record != nullptr && i < cellmetrics::kSelectionRecords;
         ++i, record = record->SelNext) {
        if (record->SelName != nullptr && std::strcmp(record->SelName, name.constData()) == 0)
            return record;
    }
    return nullptr;
}

} // namespace

PSASelection::PSASelection(PSA_SELECTION* selection, QWidget* parent)
    : QDialog(parent), selection_(selection) {
    setWindowTitle("PSA Selection");
    setFixedSize(SelectionDialogRect(0, 0, 164, 180).size());

    measures_ = PlaceSelectionControl(new QComboBox(this), "101", 8, 8, 148, 12);
    for (int32_t type = 1; type <= cellmetrics::kSelectionRecords; ++type)
        measures_->addItem(QString::fromLatin1(cellmetrics::MeasureName(type)));
    // A combo box selects its first item when items are added. Clearing that makes the list agree
    // with shown_, which is still null.
    measures_->setCurrentIndex(-1);

    enable_ = PlaceSelectionControl(new QCheckBox("Enable", this), "105", 8, 28, 36, 8);
    PlaceSelectionControl(new QLabel("Min", this), "", 56, 26, 22, 8);
    min_ = PlaceSelectionControl(new QLineEdit(this), "104", 80, 24, 76, 12);
    PlaceSelectionControl(new QLabel("Max", this), "", 56, 42, 22, 8);
    max_ = PlaceSelectionControl(new QLineEdit(this), "102", 80, 40, 76, 12);
    PlaceSelectionControl(new QGroupBox("Histogram Plot", this), "", 8, 60, 148, 64);
    histogram_ = PlaceSelectionControl(new QCheckBox("Enable", this), "108", 16, 72, 34, 10);
    PlaceSelectionControl(new QLabel("No Bins", this), "", 64, 70, 38, 8);
    bins_ = PlaceSelectionControl(new QLineEdit(this), "103", 104, 68, 44, 12);
    PlaceSelectionControl(new QGroupBox("Log 10", this), "", 16, 88, 132, 28);
    frequencyLog_ = PlaceSelectionControl(new QCheckBox("Frequency", this), "106", 30, 100, 48, 10);
    parameterLog_ = PlaceSelectionControl(new QCheckBox("Parameter", this), "107", 82, 100, 52, 10);
    // The same 31 characters that storeShown keeps when it parses these fields.
    min_->setMaxLength(31);
    max_->setMaxLength(31);

    auto* ok = PlaceSelectionControl(new QPushButton("OK", this), "1", 19, 144, 37, 25);
    auto* cancel = PlaceSelectionControl(new QPushButton("Cancel", this), "2", 64, 144, 37, 25);
    auto* help = PlaceSelectionControl(new QPushButton("Help", this), "998", 107, 144, 37, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &PSASelection::accept);
    connect(cancel, &QPushButton::clicked, this, &PSASelection::reject);
    connect(help, &QPushButton::clicked, this, &PSASelection::openHelp);
    // activated comes only from the user's choice, not from setCurrentIndex, so filling the list
    // in the constructor stores and shows nothing.
    connect(measures_, &QComboBox::activated, this, &PSASelection::chooseMeasure);
    enableValues(false);
}

QUrl PSASelection::helpUrl() {
    return QUrl::fromLocalFile(SelectionLibraryFolder() + "/help/psa_selection.html");
}

void PSASelection::enableValues(bool enabled) {
    for (QWidget* control : std::initializer_list<QWidget*>{enable_, min_, max_, histogram_, bins_,
                                                            frequencyLog_, parameterLog_})
        control->setEnabled(enabled);
}

void PSASelection::chooseMeasure(int index) {
    if (index < 0)
        return;
    // The fields must be stored before showRecord overwrites them. On the first choice there is
    // nothing to store, and the controls only need enabling.
    if (shown_ != nullptr)
        storeShown();
    else
        enableValues(true);
    PSA_SELECTION* record = SelectionRecordNamed(selection_, measures_->itemText(index).toLatin1());
    if (record == nullptr)
        return;
    shown_ = record;
    showRecord(*record);
}

void PSASelection::showRecord(const PSA_SELECTION& record) {
    bins_->setText(QString::number(record.SelNumberOfBins));
    max_->setText(QString::fromStdString(cellmetrics::FormatSelectionNumber(record.SelMax)));
    min_->setText(QString::fromStdString(cellmetrics::FormatSelectionNumber(record.SelMin)));
    enable_->setChecked(record.SelEnable != 0);
    histogram_->setChecked(record.SelHistogram != 0);
    frequencyLog_->setChecked(record.SelFrequencyLog10 != 0);
    parameterLog_->setChecked(record.SelParameterLog10 != 0);
}

// The reverse of showRecord. It needs a non-null shown_, which both callers check. The bin count
// is clamped, so the record may hold another number than the one typed.
void PSASelection::storeShown() {
    PSA_SELECTION& record = *shown_;
    record.SelNumberOfBins =
        cellmetrics::ClampBins(cellmetrics::ParseSelectionInteger(bins_->text().toStdString()));
    record.SelMax = cellmetrics::ParseSelectionNumber(max_->text().left(31).toStdString());
    record.SelMin = cellmetrics::ParseSelectionNumber(min_->text().left(31).toStdString());
    record.SelEnable = enable_->isChecked() ? 1 : 0;
    record.SelHistogram = histogram_->isChecked() ? 1 : 0;
    record.SelFrequencyLog10 = frequencyLog_->isChecked() ? 1 : 0;
    record.SelParameterLog10 = parameterLog_->isChecked() ? 1 : 0;
}

// Only the shown record can still have unstored edits, as the other was stored when the user
// switched away from it. The 1 is what exec() returns, and PSA_SelectMeasurement passes it on.
void PSASelection::accept() {
    if (shown_ != nullptr)
        storeShown();
    PSA_SaveSelection(selection_);
    done(1);
}

// Escape and closing the window also arrive here, through QDialog. The result is 2 rather than
// QDialog's usual 0, which PSA_SelectMeasurement returns when the dialog could not run.
void PSASelection::reject() {
    PSA_LoadSelection(selection_);
    done(2);
}

void PSASelection::openHelp() {
    QDesktopServices::openUrl(helpUrl());
}
