// The summary table window: for the datasets chosen when it was made, a
// table of per-individual and per-group statistics of the chosen
// parameters, rebuilt from the database on every Update, saved into the
// database (a writable one) after each Update and as ".xld" text on demand.
// Its choices are remembered in LastSession.ini between runs.
//
// Closing: as the chart views, the window hands itself to OnClose, which the
// launcher sets to post its deletion to the main window; the destructor
// saves the heading items and the settings.
#pragma once

#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/stats/replicate_medians.h"
#include "core/summary/summary_builder.h"
#include "core/summary/summary_settings.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TFormattedStringGrid;
class Tfrm_DatabaseComp;

class Tfrm_SummaryTable : public QWidget {
    Q_OBJECT
public:
    // owner: the database window; dataTable: its measurement table;
    // datasets: the groups; datasetField: the field that names datasets.
    Tfrm_SummaryTable(Tfrm_DatabaseComp* owner, const std::string& dataTable,
                      const std::vector<std::string>& parameters,
                      const std::vector<std::string>& datasets, const std::string& datasetField);
    ~Tfrm_SummaryTable() override;

    std::function<void(QWidget* view)> OnClose;

    // The save dialog: the chosen file, or empty when cancelled. Tests
    // replace it.
    static std::function<QString(QWidget* parent, const QString& proposed)> RunSaveDialog;

    // Events.
    void rbo_MedianClick();
    // False (after the message) when the percentage is refused.
    bool txt_percentExit();
    void cbo_gpDropDown();
    void cbo_indDropDown();
    void cbo_gpExit();
    void cbo_indExit();
    void cmd_okayClick();
    void Save1Click();
    void Print1Click();
    void ShowDatabase1Click();

    Tfrm_DatabaseComp* OwnerWindow() const { return owner_; }
    const slidebank::SummaryTable& Table() const { return table_; }
    const slidebank::HeadingItems& HeadingItemLists() const { return headings_; }
    double Percentile() const { return percentile_; }
    // The table saved into the database by the last Update, if any.
    const std::string& LastSummaryTable() const { return lastSaved_; }

    QLabel* Label1;
    QListWidget* lbo_params;
    QRadioButton* rbo_Mean;
    QRadioButton* rbo_Median;
    QLineEdit* txt_percent;
    QLabel* lbl_percent;
    QCheckBox* chkReportReplicateMedians;
    QCheckBox* chk_statSD;
    QCheckBox* chk_statSEM;
    QCheckBox* chk_statH;
    QCheckBox* chk_statCV;
    QComboBox* cbo_ind;
    QCheckBox* chk_mean2;
    QCheckBox* chk_SD;
    QCheckBox* chk_SEM;
    QCheckBox* chk_H;
    QCheckBox* chk_CV;
    QComboBox* cbo_gp;
    QSpinBox* ud_dec; // shows its position as txt_dec did
    QCheckBox* chkDisplayHedgehogCounts;
    QCheckBox* chkPerformNaturalLogCalculations;
    QPushButton* cmd_okay;
    TFormattedStringGrid* grd_summary;
    QMenuBar* MainMenu1;
    QAction* Save1;
    QAction* Print1;
    QAction* ShowDatabase1;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void applySettings(const slidebank::SummarySettings& s);
    slidebank::SummarySettings currentSettings() const;
    void fillHeadingCombo(bool group, QComboBox* combo);
    void headingExit(bool group, QComboBox* combo);
    void showGrid();
    void clearGrid();
    int message(const std::string& text, const std::string& caption, unsigned flags);
    char decimalSeparator() const;

    QPointer<Tfrm_DatabaseComp> owner_;
    std::string dataTable_;
    std::vector<std::string> datasets_;
    std::string datasetField_;
    std::filesystem::path settingsFile_;
    slidebank::HeadingItems headings_;
    double percentile_ = 50;
    slidebank::SummaryTable table_;
    std::string lastSaved_;
    slidebank::ReplicateMedians::MedianAnalyser analyser_;
};
