/*
 * Computes a summary table from one data table for the chosen parameters, headings and statistics,
 * and shows it in a grid. The constructor builds the controls and loads the stored settings and
 * headings; the destructor writes them back. Update checks the choices, builds table_, copies it
 * to the grid and, unless the database is read-only, saves it there. Save then exports the same
 * table_ to files. The heading combos draw on headings_, which refills a combo each time it opens
 * and gains new names when the user leaves it.
 */
#include "forms/Tfrm_SummaryTable.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <exception>

#include "core/datasets/bound_sql.h"
#include "core/session/identity.h"
#include "core/summary/summary_error.h"
#include "core/summary/summary_save.h"
#include "core/summary/xld_file.h"
#include "core/value/variant.h"
#include "forms/DatabaseWindowFront.h"
#include "forms/TFormattedStringGrid.h"
#include "forms/Tfrm_DatabaseComp.h"
#include "forms/Tfrm_MessageBox.h"
#include "textfile/format_settings.h"
#include "textfile/iso_date_time.h"

using namespace slidebank;

namespace {

// The title prefix: the constructor puts it in front and cmd_okayClick strips it again for the
// saved header.
constexpr const char* kSummaryLabel = "Summary Table of ";

// A combo that reports the opening of its list before it opens.
class HeadingCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Runs before the popup is shown, so the handler can still refill the list; left empty, the
    // combo opens as usual.
    std::function<void()> OnDropDown;
    void showPopup() override {
        if (OnDropDown)
            OnDropDown();
        QComboBox::showPopup();
    }
};

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The database file named by a database window's caption: the text after
// its first colon (and the blank after it), reduced to its file-name part.
std::string FileNameOfCaption(const std::string& caption) {
    std::string path = caption;
    const auto colon = caption.find(':');
    // Only the first colon is a separator, so a drive letter's colon stays: "Database:
    // C:\data\a.mdb" gives "C:\data\a.mdb" and then "a.mdb". Without a colon the whole caption is
    // taken as a path.
    if (colon != std::string::npos) {
        path = caption.substr(colon + 1);
        if (!path.empty() && path.front() == ' ')
            path.erase(0, 1);
    }
    return std::filesystem::path(path).filename().string();
}

} // namespace

// Held in a std::function, so the dialog can be exchanged without touching Save1Click, which needs
// only a path back and takes an empty one as cancelled.
std::function<QString(QWidget*, const QString&)> Tfrm_SummaryTable::RunSaveDialog =
    [](QWidget* parent, const QString& proposed) {
        return QFileDialog::getSaveFileName(parent, kSaveSummaryCaption, proposed,
                                            "Excel files (.xld) (*.xld)");
    };

Tfrm_SummaryTable::Tfrm_SummaryTable(Tfrm_DatabaseComp* owner, const std::string& dataTable,
                                     const std::vector<std::string>& parameters,
                                     const std::vector<std::string>& datasets,
                                     const std::string& datasetField)
    : owner_(owner), dataTable_(dataTable), datasets_(datasets), datasetField_(datasetField),
      settingsFile_(SummarySettingsFile()) {
    setObjectName("frm_SummaryTable");
    buildControls();

    // buildControls must have run before this: currentSettings reads the controls and
    // applySettings writes them.
    applySettings(ReadSummarySettings(settingsFile_, currentSettings()));
    headings_ = ReadHeadingItems(settingsFile_);
    // front() needs at least one entry in each heading list.
    cbo_gp->setEditText(Q(headings_.group.front()));
    cbo_ind->setEditText(Q(headings_.individual.front()));

    for (const auto& p : parameters)
        lbo_params->addItem(Q(p));

    resize(937, 580);
    const std::string caption = owner ? owner->windowTitle().toStdString() : std::string();
    setWindowTitle(Q(kSummaryLabel + dataTable + " : " + FileNameOfCaption(caption)));
    // Setting the radio buttons in code sends no clicked signal, so the enabled state of the
    // dependent controls is brought into line here.
    rbo_MedianClick();
}

// The child controls are still alive here, since QWidget deletes them only after this body, so
// currentSettings can read them. Headings added during the session are written with the rest.
Tfrm_SummaryTable::~Tfrm_SummaryTable() {
    WriteHeadingItems(settingsFile_, headings_);
    WriteSummarySettings(settingsFile_, currentSettings());
}

void Tfrm_SummaryTable::buildControls() {
    MainMenu1 = new QMenuBar(this);
    Save1 = MainMenu1->addAction("&Save");
    Print1 = MainMenu1->addAction("&Print");
    Print1->setVisible(false);
    ShowDatabase1 = MainMenu1->addAction("Show &Database");
    connect(Save1, &QAction::triggered, this, &Tfrm_SummaryTable::Save1Click);
    connect(Print1, &QAction::triggered, this, &Tfrm_SummaryTable::Print1Click);
    connect(ShowDatabase1, &QAction::triggered, this, &Tfrm_SummaryTable::ShowDatabase1Click);

    auto* panel = new QWidget(this);
    Label1 = new QLabel("Select required parameters:", panel);
    lbo_params = new QListWidget(panel);
    lbo_params->setObjectName("lbo_params");
    lbo_params->setSelectionMode(QAbstractItemView::MultiSelection);

    auto* individual = new QGroupBox("Individual Stats", panel);
    rbo_Mean = new QRadioButton("Mean", individual);
    rbo_Mean->setObjectName("rbo_Mean");
    rbo_Mean->setToolTip("Calculate the Mean for individuals");
    rbo_Mean->setChecked(true);
    rbo_Median = new QRadioButton("Percentile", individual);
    rbo_Median->setObjectName("rbo_Median");
    txt_percent = new QLineEdit("50", individual);
    txt_percent->setObjectName("txt_percent");
    txt_percent->installEventFilter(this);
    lbl_percent = new QLabel("<b>%</b>", individual);
    chkReportReplicateMedians = new QCheckBox("Per Slide", individual);
    chkReportReplicateMedians->setToolTip("Report the medians of the replicates.");
    chk_statSD = new QCheckBox("SD", individual);
    chk_statSD->setToolTip("Calculate the Standard Deviation for individuals");
    chk_statSEM = new QCheckBox("SEM", individual);
    chk_statSEM->setToolTip("Calculate the Standard Error of the Mean for individuals");
    chk_statH = new QCheckBox("H", individual);
    chk_statCV = new QCheckBox("CV", individual);
    chk_statCV->setToolTip("Calculate the Coefficient of Variation for individuals");
    auto* indCombo = new HeadingCombo(individual);
    // The combo's list is empty until its first opening, when cbo_indDropDown fills it from
    // headings_; the constructor sets only the edit text.
    indCombo->OnDropDown = [this] { cbo_indDropDown(); };
    cbo_ind = indCombo;
    cbo_ind->setObjectName("cbo_ind");
    cbo_ind->setEditable(true);
    cbo_ind->installEventFilter(this);
    connect(rbo_Mean, &QRadioButton::clicked, this, &Tfrm_SummaryTable::rbo_MedianClick);
    connect(rbo_Median, &QRadioButton::clicked, this, &Tfrm_SummaryTable::rbo_MedianClick);
    auto* ig = new QGridLayout(individual);
    ig->addWidget(rbo_Mean, 0, 0);
    ig->addWidget(rbo_Median, 1, 0);
    ig->addWidget(txt_percent, 1, 1);
    ig->addWidget(lbl_percent, 1, 2);
    ig->addWidget(chkReportReplicateMedians, 2, 0);
    ig->addWidget(chk_statSD, 0, 3);
    ig->addWidget(chk_statSEM, 1, 3);
    ig->addWidget(chk_statH, 0, 4);
    ig->addWidget(chk_statCV, 1, 4);
    ig->addWidget(cbo_ind, 3, 0, 1, 5);

    auto* group = new QGroupBox("Dose/Group stats", panel);
    chk_mean2 = new QCheckBox("Mean", group);
    chk_mean2->setChecked(true);
    // Ticked and locked: the group mean is not a choice, and neither the settings nor
    // cmd_okayClick read this box.
    chk_mean2->setEnabled(false);
    chk_mean2->setToolTip("Calculate the Mean for the Group/Doses");
    chk_SD = new QCheckBox("SD", group);
    chk_SEM = new QCheckBox("SEM", group);
    chk_H = new QCheckBox("H", group);
    chk_CV = new QCheckBox("CV", group);
    auto* gpCombo = new HeadingCombo(group);
    gpCombo->OnDropDown = [this] { cbo_gpDropDown(); };
    cbo_gp = gpCombo;
    cbo_gp->setObjectName("cbo_gp");
    cbo_gp->setEditable(true);
    cbo_gp->installEventFilter(this);
    auto* gg = new QGridLayout(group);
    gg->addWidget(chk_mean2, 0, 0);
    gg->addWidget(chk_SD, 0, 1);
    gg->addWidget(chk_SEM, 1, 1);
    gg->addWidget(chk_H, 0, 2);
    gg->addWidget(chk_CV, 1, 2);
    gg->addWidget(cbo_gp, 2, 0, 1, 3);

    auto* Label2 = new QLabel("Number of decimal places:", panel);
    ud_dec = new QSpinBox(panel);
    ud_dec->setObjectName("ud_dec");
    ud_dec->setRange(1, 6);
    ud_dec->setValue(3);
    ud_dec->setWrapping(false);
    // The typing field inside the spin box is made read-only, so the value changes only in steps
    // and stays within 1 to 6.
    if (auto* edit = ud_dec->findChild<QLineEdit*>())
        edit->setReadOnly(true);
    chkDisplayHedgehogCounts = new QCheckBox("Hedgehog Counts", panel);
    chkDisplayHedgehogCounts->setToolTip(
        "Report the number of heavily damaged \"hedgehog\" cells.");
    chkPerformNaturalLogCalculations = new QCheckBox("log(d + 0.001)", panel);
    chkPerformNaturalLogCalculations->setToolTip(
        "Take the natural log of raw data values before summary calculations.");
    cmd_okay = new QPushButton("&Update", panel);
    cmd_okay->setObjectName("cmd_okay");
    connect(cmd_okay, &QPushButton::clicked, this, &Tfrm_SummaryTable::cmd_okayClick);

    auto* pg = new QGridLayout(panel);
    pg->addWidget(Label1, 0, 0);
    pg->addWidget(lbo_params, 1, 0, 3, 1);
    pg->addWidget(individual, 0, 1, 4, 1);
    pg->addWidget(group, 0, 2, 4, 1);
    pg->addWidget(Label2, 0, 3);
    pg->addWidget(ud_dec, 1, 3);
    pg->addWidget(chkDisplayHedgehogCounts, 2, 3);
    pg->addWidget(chkPerformNaturalLogCalculations, 3, 3);
    pg->addWidget(cmd_okay, 0, 4);

    grd_summary = new TFormattedStringGrid(this);
    grd_summary->setObjectName("grd_summary");
    // One column is the sign for no data yet: Save1Click refuses to save while the grid has just
    // one.
    grd_summary->SetColCount(1);
    grd_summary->SetRowCount(1);
    grd_summary->SetFixedRows(0);
    grd_summary->SetFixedCols(0);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(MainMenu1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    layout->addWidget(grd_summary, 1);
}

void Tfrm_SummaryTable::applySettings(const SummarySettings& s) {
    // The checked button of an exclusive group can't be unchecked directly. If showMean is false,
    // this line leaves rbo_Mean as it is, and checking rbo_Median on the next line releases it.
    rbo_Mean->setChecked(s.showMean);
    rbo_Median->setChecked(!s.showMean);
    percentile_ = s.percentile;
    txt_percent->setText(Q(FloatToText(s.percentile, decimalSeparator())));
    chk_statSD->setChecked(s.statSD);
    chk_statSEM->setChecked(s.statSEM);
    chk_statCV->setChecked(s.statCV);
    chk_statH->setChecked(s.statH);
    chk_SD->setChecked(s.sumSD);
    chk_SEM->setChecked(s.sumSEM);
    chk_CV->setChecked(s.sumCV);
    chk_H->setChecked(s.sumH);
    ud_dec->setValue(s.decimalPlaces);
    chkDisplayHedgehogCounts->setChecked(s.displayHedgehogCounts);
    chkPerformNaturalLogCalculations->setChecked(s.performNaturalLogCalculations);
    chkReportReplicateMedians->setChecked(s.reportReplicateMedians);
}

SummarySettings Tfrm_SummaryTable::currentSettings() const {
    SummarySettings s;
    s.showMean = rbo_Mean->isChecked();
    // The last accepted number and not the typed text, so a half-typed or refused percentage
    // doesn't reach the settings file.
    s.percentile = percentile_;
    s.statSD = chk_statSD->isChecked();
    s.statSEM = chk_statSEM->isChecked();
    s.statCV = chk_statCV->isChecked();
    s.statH = chk_statH->isChecked();
    s.sumSD = chk_SD->isChecked();
    s.sumSEM = chk_SEM->isChecked();
    s.sumCV = chk_CV->isChecked();
    s.sumH = chk_H->isChecked();
    s.decimalPlaces = ud_dec->value();
    s.displayHedgehogCounts = chkDisplayHedgehogCounts->isChecked();
    s.performNaturalLogCalculations = chkPerformNaturalLogCalculations->isChecked();
    s.reportReplicateMedians = chkReportReplicateMedians->isChecked();
    return s;
}

char Tfrm_SummaryTable::decimalSeparator() const {
    return textfile::CurrentFormatSettings().decimalSeparator;
}

int Tfrm_SummaryTable::message(const std::string& text, const std::string& caption,
                               unsigned flags) {
    // Adds the task-modal flag to each box this window shows; the result is the button pressed,
    // which Save1Click compares with IDYES.
    return GetMessageBox()->Execute(text, caption, flags | MB_TASKMODAL);
}

// A percentile goes without SD, SEM, H and CV for individuals. Their boxes are disabled but keep
// their ticks, so the choice comes back with Mean; cmd_okayClick therefore tests isEnabled as well
// as the tick.
void Tfrm_SummaryTable::rbo_MedianClick() {
    const bool median = rbo_Median->isChecked();
    txt_percent->setEnabled(median);
    lbl_percent->setEnabled(median);
    for (QCheckBox* box : {chk_statSD, chk_statH, chk_statSEM, chk_statCV})
        box->setEnabled(!median);
}

bool Tfrm_SummaryTable::txt_percentExit() {
    if (ParsePercentage(txt_percent->text().toStdString(), decimalSeparator()))
        return true;
    message(kPercentageMessage, kPercentileCaption, MB_ICONSTOP);
    txt_percent->setFocus();
    return false;
}

void Tfrm_SummaryTable::fillHeadingCombo(bool group, QComboBox* combo) {
    // clear() and setCurrentIndex(-1) also empty the edit field, so the typed text is kept first
    // and put back last. findText gives -1 for a text that isn't in the list, which then stands in
    // the field with no item selected.
    const QString text = combo->currentText();
    combo->clear();
    for (const auto& item : group ? headings_.group : headings_.individual)
        combo->addItem(Q(item));
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    combo->setEditText(text);
}

void Tfrm_SummaryTable::cbo_gpDropDown() {
    fillHeadingCombo(true, cbo_gp);
}

void Tfrm_SummaryTable::cbo_indDropDown() {
    fillHeadingCombo(false, cbo_ind);
}

void Tfrm_SummaryTable::headingExit(bool group, QComboBox* combo) {
    const std::string text = combo->currentText().toStdString();
    if (text.empty() || owner_ == nullptr)
        return;
    if (combo->currentIndex() >= 0 && combo->itemText(combo->currentIndex()) == Q(text))
        return;
    // The escaped form is both stored and shown, so the next update uses the same name as the
    // list. An exact, case-sensitive comparison keeps duplicates out, and new names go to the end.
    const std::string name = owner_->Db.EscapeReservedWord(text);
    auto& list = group ? headings_.group : headings_.individual;
    if (std::find(list.begin(), list.end(), name) == list.end())
        list.push_back(name);
    combo->setEditText(Q(name));
}

void Tfrm_SummaryTable::cbo_gpExit() {
    headingExit(true, cbo_gp);
}

void Tfrm_SummaryTable::cbo_indExit() {
    headingExit(false, cbo_ind);
}

bool Tfrm_SummaryTable::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // Leaving the field for another control; the window losing the focus
        // (a message box, another window) is no exit.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == txt_percent)
                txt_percentExit();
            else if (watched == cbo_gp)
                cbo_gpExit();
            else if (watched == cbo_ind)
                cbo_indExit();
        }
    }
    // The base filter returns false, so the field still gets its own focus event.
    return QWidget::eventFilter(watched, event);
}

// Runs over the grid's present size, so showGrid calls it before changing the row and column
// counts.
void Tfrm_SummaryTable::clearGrid() {
    for (int row = 0; row < grd_summary->RowCount(); ++row)
        for (int col = 0; col < grd_summary->ColCount(); ++col)
            grd_summary->SetCell(col, row, QString());
}

// The stages run in this order: check the choices, read the percentage, calculate, show, save. A
// failure before showGrid ends the run with a message and leaves the previous table_ and grid as
// they are.
void Tfrm_SummaryTable::cmd_okayClick() {
    if (owner_ == nullptr || owner_->Db.EngineDatabase() == nullptr)
        return;
    SummaryChoices c;
    for (int i = 0; i < lbo_params->count(); ++i)
        if (lbo_params->item(i)->isSelected())
            c.parameters.push_back(lbo_params->item(i)->text().toStdString());
    c.groupHeading = cbo_gp->currentText().toStdString();
    c.individualHeading = cbo_ind->currentText().toStdString();
    // Only the parameters and the two headings are filled in yet, so CheckSummaryChoices can judge
    // nothing else.
    try {
        CheckSummaryChoices(c);
    } catch (const SummaryError& e) {
        message(e.what(), e.caption(), MB_ICONSTOP);
        return;
    }
    c.meanChosen = rbo_Mean->isChecked();
    // A percentile is named "Median" here whatever its percentage; the number itself goes in
    // c.percentile.
    c.individualStats.emplace_back(c.meanChosen ? "Mean" : "Median");
    const std::pair<QCheckBox*, const char*> individual[] = {
        {chk_statSD, "SD"}, {chk_statSEM, "SEM"}, {chk_statH, "H"}, {chk_statCV, "CV"}};
    for (const auto& [box, name] : individual)
        if (box->isChecked() && box->isEnabled())
            c.individualStats.emplace_back(name);
    const std::pair<QCheckBox*, const char*> group[] = {
        {chk_SD, "SD"}, {chk_SEM, "SEM"}, {chk_H, "H"}, {chk_CV, "CV"}};
    for (const auto& [box, name] : group)
        if (box->isChecked())
            c.groupStats.emplace_back(name);
    c.hedgehogCounts = chkDisplayHedgehogCounts->isChecked();
    // The hedgehog count travels twice: as a flag and as the last group statistic.
    if (c.hedgehogCounts)
        c.groupStats.emplace_back("Hedgehogs");
    c.perSlide = chkReportReplicateMedians->isChecked();
    c.naturalLog = chkPerformNaturalLogCalculations->isChecked();
    c.decimals = ud_dec->value();
    c.decimalSeparator = decimalSeparator();
    // Parsed in either mode, so c.percentile gets a number even with Mean chosen, and a text that
    // can't be read stops the update in both cases.
    const auto percent = ParsePercentage(txt_percent->text().toStdString(), c.decimalSeparator);
    if (!percent) {
        message(kPercentageMessage, kPercentileCaption, MB_ICONSTOP);
        return;
    }
    c.percentile = *percent;
    percentile_ = *percent;

    try {
        table_ = BuildSummaryTable(*owner_->Db.EngineDatabase(),
                                   {dataTable_, datasets_, datasetField_, CurrentDataTable, c},
                                   analyser_);
    } catch (const SummaryError& e) {
        message(e.what(), e.caption(), MB_ICONSTOP);
        return;
    } catch (const DatasetError& e) {
        message(e.what(), e.caption(), MB_ICONSTOP);
        return;
    } catch (const std::exception& e) {
        message(e.what(), kCreateSummaryCaption, MB_ICONSTOP);
        return;
    }
    // The field named by the finished table replaces the one passed in and is used by the next
    // update.
    datasetField_ = table_.datasetField;
    showGrid();

    // Emptied first, so that after a read-only database or a failed save it doesn't still hold the
    // result of an earlier one.
    lastSaved_.clear();
    if (owner_->IsReadOnly())
        return;
    const std::string caption = windowTitle().toStdString();
    // rfind at position 0 tests for the prefix only. "Summary Table of Comet : a.mdb" becomes
    // "Comet : a.mdb"; a title without the prefix is used whole.
    SummaryHeader header{caption.rfind(kSummaryLabel, 0) == 0
                             ? caption.substr(std::string(kSummaryLabel).size())
                             : caption,
                         GetDomainUserName(), textfile::IsoDateTime(textfile::CurrentDateTime())};
    try {
        lastSaved_ = SaveSummaryToDatabase(owner_->Db, table_, c, header);
    } catch (const SummaryError& e) {
        message(e.what(), e.caption(), MB_ICONSTOP);
    }
}

void Tfrm_SummaryTable::showGrid() {
    clearGrid();
    const SummaryGrid& g = table_.grid;
    grd_summary->SetColCount(g.ColCount());
    grd_summary->SetRowCount(g.RowCount());
    // The fixed counts can't exceed the size of the table: a table of one column gets 1 fixed
    // column and not 2, an empty one none.
    grd_summary->SetFixedRows(std::min(1, g.RowCount()));
    grd_summary->SetFixedCols(std::min(2, g.ColCount()));
    for (int row = 0; row < g.RowCount(); ++row)
        for (int col = 0; col < g.ColCount(); ++col)
            grd_summary->SetCell(col, row, Q(g.Cell(col, row)));
    grd_summary->FormatCellWidth(-1);
}

void Tfrm_SummaryTable::Save1Click() {
    if (grd_summary->ColCount() == 1) {
        message("No data!", kSaveSummaryCaption, MB_ICONSTOP);
        return;
    }
    std::string path = owner_ ? owner_->FilePath().toStdString() : std::string();
    std::filesystem::path proposed = path;
    // Proposes the database's own path with the new extension: "C:\data\a.mdb" becomes
    // "C:\data\a.xld".
    proposed.replace_extension(".xld");
    const QString chosen = RunSaveDialog(this, Q(proposed.string()));
    if (chosen.isEmpty())
        return;
    // The part names depend on the chosen path and the column count. Existing files are confirmed
    // one by one before anything is written, so a No to one of them leaves them all untouched.
    const auto parts = XldPartNames(chosen.toStdString(), table_.grid.ColCount());
    for (const auto& part : parts) {
        std::error_code ec;
        // With the error code overload a failed test throws nothing and counts as not existing.
        if (!std::filesystem::exists(part, ec))
            continue;
        if (message("File '" + part.string() + "' already exists! Okay to overwrite?",
                    kSaveSummaryCaption, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    if (WriteXldFiles(table_.grid, parts) < parts.size()) {
        message("Unable to create file.  Cannot save.", kSaveSummaryCaption, MB_ICONINFORMATION);
        return;
    }
    message("Save Completed!", kSaveSummaryCaption, MB_ICONINFORMATION);
}

void Tfrm_SummaryTable::Print1Click() {
    message("Not implemented", "", MB_OK);
}

void Tfrm_SummaryTable::ShowDatabase1Click() {
    if (owner_)
        ShowDatabaseWindow(owner_);
}

void Tfrm_SummaryTable::closeEvent(QCloseEvent* event) {
    // The window closes without a question. The settings are written not here but in the
    // destructor, so they reach the file when the object is deleted; OnClose tells its receiver
    // which window is closing.
    event->accept();
    if (OnClose)
        OnClose(this);
}
