// The summary table window on a database window, as the main window's
// command makes it: defaults and remembered choices, the percentage check,
// heading entry, Update with its SUMMARY tables, and the ".xld" save.
#include "core/summary/summary_settings.h"
#include "forms/TFormattedStringGrid.h"
#include "forms/Tfrm_DatabaseComp.h"
#include "forms/Tfrm_SummaryTable.h"
#include "platform/msgbox_script.h"
#include "summary_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>
#include <testsupport/testsupport.h>

using namespace slidebank;
using namespace summary_test;
namespace fs = std::filesystem;

namespace summary_window_gui_test {

// One database window on a fresh copy of the example, with the message boxes scripted. The folder
// is declared first and so destroyed last, after everything that uses the file in it.
struct Window {
    testsupport::TempDir dir;
    fs::path file;
    Tfrm_DatabaseComp database;
    platform::MessageBoxScript boxes;

    explicit Window(bool readOnly = false) {
        // The settings file is shared by all these tests, so choices saved by an earlier one would
        // change the defaults. It is removed only here: a second Open on the same Window sees what
        // the first one saved.
        fs::remove(SummarySettingsFile());
        file = MakeAssayFile(dir / "run7.qdb", ExampleSpec());
        EXPECT_EQ(database.OpenDatabase(QString::fromStdString(file.string()),
                                        QString::fromStdString(database.Db.DefaultPassword()),
                                        readOnly, false),
                  1);
    }
    // Closes the database before the members are destroyed, while its file still exists.
    ~Window() { database.CloseDatabase(); }

    // The new window is given a pointer to the database window, so it has to be destroyed before
    // this object; the tests declare it later or in an inner block.
    std::unique_ptr<Tfrm_SummaryTable> Open() {
        return std::make_unique<Tfrm_SummaryTable>(
            &database, "DATA", std::vector<std::string>{"Tail_DNA", "Tail_Length"},
            std::vector<std::string>{"D1", "D2"}, "Slide");
    }
    // Joins caption and text, so a box without a caption reads ": " and then its text.
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& r : boxes.Shown())
            texts.push_back(r.caption + ": " + r.text);
        return texts;
    }
};

// Leaves exactly the named parameter selected, because the others are deselected in the same pass.
void Choose(Tfrm_SummaryTable& w, const QString& parameter) {
    for (int i = 0; i < w.lbo_params->count(); ++i)
        w.lbo_params->item(i)->setSelected(w.lbo_params->item(i)->text() == parameter);
}

TEST(SummaryWindow, FreshDefaultsAndCaption) {
    Window db;
    auto w = db.Open();
    EXPECT_EQ(w->windowTitle(), "Summary Table of DATA : run7.qdb");
    // The percentage has a value but is disabled as long as Mean is chosen.
    EXPECT_TRUE(w->rbo_Mean->isChecked());
    EXPECT_EQ(w->txt_percent->text(), "50");
    EXPECT_FALSE(w->txt_percent->isEnabled());
    EXPECT_EQ(w->ud_dec->value(), 3);
    for (QCheckBox* box : {w->chk_statSD, w->chk_statSEM, w->chk_statH, w->chk_statCV, w->chk_SD,
                           w->chk_SEM, w->chk_H, w->chk_CV, w->chkDisplayHedgehogCounts,
                           w->chkPerformNaturalLogCalculations, w->chkReportReplicateMedians})
        EXPECT_FALSE(box->isChecked()) << box->text().toStdString();
    EXPECT_EQ(w->cbo_gp->currentText(), "Group ");
    EXPECT_EQ(w->cbo_ind->currentText(), "Individual");
    EXPECT_EQ(w->lbo_params->count(), 2);
    EXPECT_FALSE(w->Print1->isVisible());
    // Before the first Update the grid is a single empty cell, not a table with headings.
    EXPECT_EQ(w->grd_summary->ColCount(), 1);
    EXPECT_EQ(w->grd_summary->RowCount(), 1);
}

TEST(SummaryWindow, PercentageCheckAndPercentileChoice) {
    Window db;
    auto w = db.Open();
    w->rbo_Median->click();
    EXPECT_TRUE(w->txt_percent->isEnabled());
    w->chk_statSD->setChecked(true);
    // Clicking a radio button that is already on still runs its click handler. The statistic boxes
    // are disabled for a percentile, but the SD tick set just before must stay.
    w->rbo_Median->click();
    for (QCheckBox* box : {w->chk_statSD, w->chk_statSEM, w->chk_statH, w->chk_statCV})
        EXPECT_FALSE(box->isEnabled());
    EXPECT_TRUE(w->chk_statSD->isChecked());

    struct Case {
        const char* text;
        bool accepted;
    };
    // A percentage has to lie strictly between 0 and 100. Each refused text shows exactly one
    // message and an accepted one shows none, so the count of boxes is compared around every call.
    for (const Case& c : {Case{"0", false}, Case{"-5", false}, Case{"100", false},
                          Case{"abc", false}, Case{"0.5", true}, Case{"99.9", true}}) {
        w->txt_percent->setText(c.text);
        const std::size_t before = db.boxes.Shown().size();
        EXPECT_EQ(w->txt_percentExit(), c.accepted) << c.text;
        EXPECT_EQ(db.boxes.Shown().size(), before + (c.accepted ? 0 : 1)) << c.text;
    }
    EXPECT_EQ(db.Messages().front(), "Percentile: Please enter a valid percentage");
}

TEST(SummaryWindow, HeadingsAndSettingsSurviveReopening) {
    Window db;
    {
        auto w = db.Open();
        // Differs from the stored "Group " only by the trailing blank. It must count as the same
        // heading: the stored spelling returns to the box and the list does not grow.
        w->cbo_gp->setEditText("Group");
        w->cbo_gpExit();
        EXPECT_EQ(w->cbo_gp->currentText(), "Group ");
        EXPECT_EQ(w->HeadingItemLists().group, std::vector<std::string>{"Group "});
        w->cbo_gp->setEditText("Dose");
        w->cbo_gpExit();
        EXPECT_EQ(w->HeadingItemLists().group, (std::vector<std::string>{"Group ", "Dose"}));
        // Opening the list fills it with the remembered headings and marks the current one, Dose,
        // at index 1.
        w->cbo_gpDropDown();
        EXPECT_EQ(w->cbo_gp->count(), 2);
        EXPECT_EQ(w->cbo_gp->currentIndex(), 1);
        w->rbo_Median->click();
        w->txt_percent->setText("75");
        w->chk_SEM->setChecked(true);
        w->ud_dec->setValue(5);
        w->chkReportReplicateMedians->setChecked(true);
        Choose(*w, "Tail_DNA");
        w->cmd_okayClick();
        // Cells are addressed by column, then row, so this is the first heading after the two
        // label columns. The percentage appears as 75, without decimals.
        EXPECT_EQ(w->grd_summary->Cell(2, 0), "Tail_DNA: Percentile_75");
    }
    // The block above has ended, so the first window is gone and the file holds what it left
    // behind.
    const auto r = testsupport::runPython(R"(
import configparser, sys
c = configparser.ConfigParser()
c.optionxform = str
c.read(sys.argv[1])
print(c['Group']['Items'], c['Group']['Item1'], c['Stats']['Percentile'], c['Stats']['ShowMean'])
)",
                                          {SummarySettingsFile().string()});
    EXPECT_EQ(r.out, "2 Dose 75 0\n") << r.err;
    // Same Window object, so its constructor has not cleared the settings in between.
    auto again = db.Open();
    EXPECT_TRUE(again->rbo_Median->isChecked());
    EXPECT_EQ(again->txt_percent->text(), "75");
    EXPECT_TRUE(again->chk_SEM->isChecked());
    EXPECT_EQ(again->ud_dec->value(), 5);
    EXPECT_TRUE(again->chkReportReplicateMedians->isChecked());
    EXPECT_EQ(again->HeadingItemLists().group, (std::vector<std::string>{"Group ", "Dose"}));
}

TEST(SummaryWindow, UpdatesAddSummaryTablesToAWritableDatabaseOnly) {
    {
        Window db;
        auto w = db.Open();
        // With no parameter selected Update only shows the message.
        w->cmd_okayClick();
        EXPECT_EQ(db.Messages(), std::vector<std::string>{
                                     "Create Summary: You have not selected any parameters!"});
        Choose(*w, "Tail_DNA");
        w->chk_statSD->setChecked(true);
        w->chk_SD->setChecked(true);
        w->cmd_okayClick();
        // The heading, S1, S2, a blank row, Mean, SD, n, a blank row, S3, a blank row, Mean, SD
        // and n make 13 rows.
        EXPECT_EQ(w->grd_summary->RowCount(), 13);
        EXPECT_EQ(w->grd_summary->FixedCols(), 2);
        // Column 3 is the SD of slide S1, in row 1. The group's SD is in row 5 but under the first
        // statistic, column 2.
        EXPECT_EQ(w->grd_summary->Cell(3, 1), "0.816");
        EXPECT_EQ(w->grd_summary->Cell(2, 5), "2.828");
        EXPECT_EQ(w->LastSummaryTable(), "SUMMARY");
        // Each Update adds a table of its own, so the same choices a second time give SUMMARY_2
        // and not a replaced SUMMARY.
        w->cmd_okayClick();
        EXPECT_EQ(w->LastSummaryTable(), "SUMMARY_2");
        EXPECT_TRUE(db.database.Db.TableExists("SUMMARY_2"));
        // The 12 rows below the heading, one header record and two blank closing records make 15.
        EXPECT_EQ(db.database.Db.GetLastRecordInteger("SUMMARY_2", "Summ_ID"), 15);
    }
    {
        // A new Window clears the settings, so the SD ticks from the block above are off again.
        // The table is still shown for a read-only database, but none is saved and no message
        // appears.
        Window db(true);
        auto w = db.Open();
        Choose(*w, "Tail_DNA");
        w->cmd_okayClick();
        // Mean alone per group: Mean and n under each group.
        EXPECT_EQ(w->grd_summary->RowCount(), 11);
        EXPECT_EQ(w->LastSummaryTable(), "");
        EXPECT_FALSE(db.database.Db.TableExists("SUMMARY"));
        EXPECT_TRUE(db.Messages().empty());
    }
}

TEST(SummaryWindow, SaveAsXld) {
    Window db;
    auto w = db.Open();
    w->Save1Click();
    EXPECT_EQ(db.Messages(), std::vector<std::string>{"Save Summary Table: No data!"});

    Choose(*w, "Tail_DNA");
    w->cmd_okayClick();
    QString proposed;
    const fs::path target = db.dir / "out" / "run.v2.xld";
    fs::create_directories(target.parent_path());
    // Stands in for the file dialog, which would wait for a user. It is set on the class, not on
    // one window, and records the proposed name before returning the target.
    Tfrm_SummaryTable::RunSaveDialog = [&](QWidget*, const QString& p) {
        proposed = p;
        return QString::fromStdString(target.string());
    };
    w->Save1Click();
    // The proposal is the database's own path with the extension .xld.
    EXPECT_EQ(proposed.toStdString(), (db.dir / "run7.xld").string());
    // The 37 characters are the whole heading line: four cells, each with its tab, then CR LF.
    EXPECT_EQ(testsupport::readFile(target).substr(0, 37),
              "Group \tIndividual\tTail_DNA: Mean\tn\t\r\n");
    // An existing part is asked about; No writes nothing.
    testsupport::writeFile(target, "old");
    // The answer has to be queued before the click that brings up the question.
    db.boxes.Answer(IDNO);
    w->Save1Click();
    EXPECT_EQ(testsupport::readFile(target), "old");
    db.boxes.Answer(IDYES);
    w->Save1Click();
    EXPECT_NE(testsupport::readFile(target), "old");
    const auto messages = db.Messages();
    EXPECT_EQ(messages.back(), "Save Summary Table: Save Completed!");
    // The question comes just before the final "Save Completed!", and the file name keeps its
    // ".v2".
    EXPECT_EQ(messages[messages.size() - 2], "Save Summary Table: File '" + target.string() +
                                                 "' already exists! Okay to overwrite?");
    EXPECT_EQ(db.boxes.Unanswered(), 0);
}

TEST(SummaryWindow, ClosingHandsTheWindowToItsCloseHandler) {
    Window db;
    auto w = db.Open();
    // Closing passes the window to the handler but must not delete it: the unique_ptr still owns
    // it and its methods are called afterwards.
    QWidget* handed = nullptr;
    w->OnClose = [&](QWidget* view) { handed = view; };
    w->show();
    EXPECT_TRUE(w->close());
    EXPECT_EQ(handed, w.get());
    w->ShowDatabase1Click();
    w->Print1Click();
    // The only message comes from Print1Click, with an empty caption; going back to the database
    // shows none.
    EXPECT_EQ(db.Messages(), std::vector<std::string>{": Not implemented"});
}

} // namespace summary_window_gui_test
