// The Graphs and Data menus' choice of the current table pair, and the chart
// commands on a macro-area database, whose setup table is reached only
// through that pair and whose kind of dataset the user chooses.
#include <QBarSet>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>

#include "core/db/connection.h"
#include "core/session/identity.h"
#include "forms/Tfrm_Bar.h"
#include "forms/Tfrm_DatasetSelection.h"
#include "forms/Tfrm_Histogram.h"
#include "forms/Tfrm_SelectDataset.h"
#include "mainwin_fixture.h"

using mainwin_test::ViewerFixture;
using slidebank::DatasetType;

namespace table_pair_gui_test {

const char* const kNotDataTable =
    "The active table is not a measurement data table!\rPlease select a data table by clicking "
    "the corresponding tab.";

std::pair<std::string, std::string> currentPair() {
    return {slidebank::CurrentDataTable, slidebank::CurrentSetupTable};
}

void showTab(Tfrm_DatabaseComp& database, const QString& table) {
    QWidget* tab = database.TabOf(table);
    ASSERT_NE(tab, nullptr) << table.toStdString();
    database.Page_Database->setCurrentWidget(tab);
}

// Opens the menu as the user would (its handler runs as it opens) and closes
// it again.
void openMenu(QMenu* menu) {
    ASSERT_NE(menu, nullptr);
    menu->popup(QPoint(10, 10));
    menu->hide();
}

// A macro-area database: the sample's measurement and setup tables renamed
// to MacroArea and MacroAreaSetup, cells belonging to an individual and a
// region too, and the setup table listing slides, individuals and regions.
// With pairs, DetailList names the pair; without, the database has none.
// Counts the rows of each dataset that the charts show (not excluded).
struct MacroArea {
    std::filesystem::path path;
    std::map<std::string, int> cells; // by dataset value
};

MacroArea MakeMacroArea(ViewerFixture& f, const std::string& name, bool withPairs) {
    MacroArea made{f.dir / name, {}};
    slidebank::sample::GenerateAssayDatabase(
        made.path.string(),
        [] {
            auto o = ViewerFixture::smallOptions();
            o.decoded = false;
            return o;
        }(),
        nullptr);
    {
        slidebank::db::Connection c(made.path, slidebank::db::Connection::Mode::ReadWrite);
        c.Exec(R"(ALTER TABLE "DATA" RENAME TO "MacroArea";
            ALTER TABLE "MacroArea" ADD COLUMN "Individual" TEXT(255);
            ALTER TABLE "MacroArea" ADD COLUMN "ROI" TEXT(255);
            UPDATE "MacroArea" SET
              "Individual" = CASE WHEN "ID" % 2 = 0 THEN 'Rat 1' ELSE 'Rat 2' END,
              "ROI" = CASE WHEN "ID" % 3 = 0 THEN 'Kidney' ELSE 'Liver' END;
            ALTER TABLE "SETUP" RENAME TO "MacroAreaSetup";
            ALTER TABLE "MacroAreaSetup" RENAME COLUMN "Slidenames" TO "SlideNames";
            ALTER TABLE "MacroAreaSetup" DROP COLUMN "Samplenames";
            ALTER TABLE "MacroAreaSetup" ADD COLUMN "IndividualNames" MEMO;
            ALTER TABLE "MacroAreaSetup" ADD COLUMN "ROINames" MEMO;
            UPDATE "MacroAreaSetup" SET "IndividualNames" = 'Rat 1;Rat 2',
              "ROINames" = 'Liver;Kidney';)");
        c.Exec(withPairs ? R"(UPDATE "DetailList" SET "Data" = 'MacroArea',
                                "Setup" = 'MacroAreaSetup')"
                         : R"(DROP TABLE "DetailList")");
        for (const char* field : {"Slide", "Individual", "ROI"}) {
            auto counts = c.Prepare(std::string("SELECT \"") + field +
                                    "\", COUNT(*) FROM \"MacroArea\" WHERE \"Deleted_Record\" IS "
                                    "NULL OR \"Deleted_Record\" <> 'X' GROUP BY 1");
            while (counts.Step())
                made.cells[counts.ColumnText(0)] = static_cast<int>(counts.ColumnInt(1));
        }
    }
    EXPECT_TRUE(f.signer.SignFile(made.path.string()));
    return made;
}

// Replaces the dataset dialog: notes what it offered and ticks one row.
struct TickOne {
    explicit TickOne(int row) {
        saved_ = Tfrm_Viewer::RunDatasetDialog;
        Tfrm_Viewer::RunDatasetDialog = [this, row](Tfrm_SelectDataset& dialog) {
            offered.clear();
            for (int i = 0; i < dialog.clb_dataset->count(); ++i)
                offered.push_back(dialog.clb_dataset->item(i)->text().toStdString());
            dialog.clb_dataset->item(row)->setCheckState(Qt::Checked);
            return true;
        };
    }
    ~TickOne() { Tfrm_Viewer::RunDatasetDialog = saved_; }
    std::vector<std::string> offered;

private:
    std::function<bool(Tfrm_SelectDataset&)> saved_;
};

// Replaces the dataset-type dialog with scripted answers (nothing cancels),
// noting the buttons each use offered.
struct TypeAnswers {
    explicit TypeAnswers(std::vector<std::optional<DatasetType>> answers)
        : answers_(answers.begin(), answers.end()) {
        saved_ = Tfrm_Viewer::ChooseDatasetType;
        Tfrm_Viewer::ChooseDatasetType = [this](const slidebank::DatasetTypeButtons& buttons,
                                                QWidget*) {
            offered.push_back(buttons);
            std::optional<DatasetType> answer;
            if (!answers_.empty()) {
                answer = answers_.front();
                answers_.pop_front();
            }
            return answer;
        };
    }
    ~TypeAnswers() { Tfrm_Viewer::ChooseDatasetType = saved_; }
    std::vector<slidebank::DatasetTypeButtons> offered;

private:
    std::deque<std::optional<DatasetType>> answers_;
    std::function<std::optional<DatasetType>(const slidebank::DatasetTypeButtons&, QWidget*)>
        saved_;
};

template <class View> QList<View*> viewsOf(Tfrm_DatabaseComp& database) {
    QList<View*> views;
    for (QWidget* view : database.Views())
        if (auto* typed = qobject_cast<View*>(view))
            views.append(typed);
    return views;
}

double histogramTotal(const Tfrm_Histogram& view) {
    double total = 0;
    for (int i = 0; i < view.HistogramSet()->count(); ++i)
        total += view.HistogramSet()->at(i);
    return total;
}

TEST(TablePairMenus, WithoutADatabaseEachMenuRefusesUnderItsCaption) {
    ViewerFixture f;
    slidebank::CurrentDataTable = "MacroArea";
    slidebank::CurrentSetupTable = "MacroAreaSetup";
    openMenu(f.viewer->Graphs1);
    openMenu(f.viewer->Data1);
    const auto shown = f.boxes.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, "Error");
    EXPECT_EQ(shown[1].caption, "Histogram");
    for (const auto& box : shown) {
        EXPECT_EQ(box.text, "There is no Active Database!\rPlease open a new database or select a "
                            "database window to activate it.");
        EXPECT_EQ(box.flags, 0x2010u);
    }
    EXPECT_EQ(currentPair(),
              std::make_pair(std::string("MacroArea"), std::string("MacroAreaSetup")));
}

// The sample records the pairs (Data, Setup) for its DATA table and
// (DATA, SETUP) from DetailList: the first match wins, without regard to
// case. A tab that belongs to no pair is refused and the pair stays.
TEST(TablePairMenus, ActiveTabChoosesThePair) {
    ViewerFixture f;
    f.viewer->OpenDatabaseFile(QString::fromStdString(f.Sample("p.qdb").string()));
    Tfrm_DatabaseComp* database = f.viewer->ActiveDatabase;
    ASSERT_NE(database, nullptr);
    slidebank::CurrentDataTable.clear();
    slidebank::CurrentSetupTable.clear();

    struct Case {
        const char* table;
        bool graphs;
        std::string tabError; // empty: the pair is chosen
    };
    const Case cases[] = {
        {"DATA", true, ""},
        {"SETUP", false, "Data Tab Error"}, // its tab reads SESSION_RECORD
        {"IMAGES", true, "Graphs Tab Error"},
        {"DATA", false, ""},
        {"DATA_AUDIT", false, "Data Tab Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const std::size_t before = f.boxes.Shown().size();
        slidebank::CurrentDataTable = "kept";
        slidebank::CurrentSetupTable = "kept too";
        showTab(*database, c.table);
        openMenu(c.graphs ? f.viewer->Graphs1 : f.viewer->Data1);
        const auto shown = f.boxes.Shown();
        if (c.tabError.empty()) {
            EXPECT_EQ(shown.size(), before);
            EXPECT_EQ(currentPair(), std::make_pair(std::string("Data"), std::string("Setup")));
        } else {
            ASSERT_EQ(shown.size(), before + 1);
            EXPECT_EQ(shown.back().caption, c.tabError);
            EXPECT_EQ(shown.back().text, kNotDataTable);
            EXPECT_EQ(shown.back().flags, 0x2010u);
            EXPECT_EQ(currentPair(), std::make_pair(std::string("kept"), std::string("kept too")));
        }
    }
}

TEST(TablePairMenus, ADatabaseWithoutPairsTakesTheVFractionPair) {
    ViewerFixture f;
    const MacroArea made = MakeMacroArea(f, "none.qdb", false);
    f.viewer->OpenDatabaseFile(QString::fromStdString(made.path.string()));
    Tfrm_DatabaseComp* database = f.viewer->ActiveDatabase;
    ASSERT_NE(database, nullptr);
    showTab(*database, "MacroArea");
    f.viewer->Graphs1Click();
    EXPECT_EQ(currentPair(),
              std::make_pair(std::string("VFraction"), std::string("VFractionSetup")));
    slidebank::CurrentDataTable.clear();
    f.viewer->Data1Click();
    EXPECT_EQ(slidebank::CurrentDataTable, "VFraction");
    EXPECT_TRUE(f.boxes.Shown().empty());
}

// A macro-area database has no SETUP or DATA: the charts reach its tables
// only through the pair the menus chose, and its setup table lets the user
// choose slides, individuals or regions. Each chart then shows the rows of
// the ticked dataset of the chosen kind; a cancelled choice falls back on
// the slides.
TEST(DatasetTypeChoice, MacroAreaChartsUseTheChosenKindOnTheMenusPair) {
    ViewerFixture f;
    const MacroArea made = MakeMacroArea(f, "macro.qdb", true);
    f.viewer->OpenDatabaseFile(QString::fromStdString(made.path.string()));
    Tfrm_DatabaseComp* database = f.viewer->ActiveDatabase;
    ASSERT_NE(database, nullptr);
    ASSERT_TRUE(f.boxes.Shown().empty()) << f.boxes.Shown()[0].text;
    slidebank::CurrentDataTable.clear();
    slidebank::CurrentSetupTable.clear();

    {
        // Before any menu chose a pair there is no table to chart.
        TypeAnswers types({});
        TickOne tick(0);
        f.viewer->Histogram1Click();
        EXPECT_TRUE(types.offered.empty());
        EXPECT_TRUE(tick.offered.empty());
        ASSERT_EQ(f.boxes.Shown().size(), 1u);
        EXPECT_EQ(f.boxes.Shown()[0].caption, "Histogram");
        EXPECT_EQ(f.boxes.Shown()[0].text, kNotDataTable);
        EXPECT_TRUE(database->Views().isEmpty());
    }

    showTab(*database, "MacroAreaSetup");
    openMenu(f.viewer->Graphs1);
    ASSERT_EQ(currentPair(),
              std::make_pair(std::string("MacroArea"), std::string("MacroAreaSetup")));

    TypeAnswers types({slidebank::kIndividualDatasets, slidebank::kRoiDatasets, std::nullopt});
    {
        TickOne tick(1);
        f.viewer->Histogram1Click();
        EXPECT_EQ(tick.offered, (std::vector<std::string>{"Rat 1", "Rat 2"}));
    }
    EXPECT_EQ(f.viewer->DatasetFieldName, "Individual");
    {
        TickOne tick(1);
        f.viewer->BarChart1Click();
        EXPECT_EQ(tick.offered, (std::vector<std::string>{"Liver", "Kidney"}));
    }
    EXPECT_EQ(f.viewer->DatasetFieldName, "ROI");
    {
        TickOne tick(0);
        f.viewer->Histogram1Click();
        EXPECT_EQ(tick.offered, (std::vector<std::string>{"S01", "S02"}));
    }
    EXPECT_EQ(f.viewer->DatasetFieldName, "Slide");
    ASSERT_EQ(f.boxes.Shown().size(), 1u) << f.boxes.Shown().back().text;

    // Every list is offered; the choice is kept from one use to the next.
    ASSERT_EQ(types.offered.size(), 3u);
    for (const auto& buttons : types.offered)
        EXPECT_EQ(buttons.visible, (std::array<bool, 3>{true, true, true}));
    EXPECT_EQ(types.offered[1].checked, slidebank::kIndividualDatasets);
    EXPECT_EQ(types.offered[2].checked, slidebank::kRoiDatasets);

    const auto histograms = viewsOf<Tfrm_Histogram>(*database);
    const auto bars = viewsOf<Tfrm_Bar>(*database);
    ASSERT_EQ(histograms.size(), 2);
    ASSERT_EQ(bars.size(), 1);
    ASSERT_NE(histograms[0]->HistogramSet(), nullptr);
    ASSERT_NE(histograms[1]->HistogramSet(), nullptr);
    ASSERT_NE(bars[0]->BarSet(), nullptr);
    EXPECT_EQ(histogramTotal(*histograms[0]), made.cells.at("Rat 2"));
    EXPECT_EQ(bars[0]->BarSet()->count(), made.cells.at("Kidney"));
    EXPECT_EQ(histogramTotal(*histograms[1]), made.cells.at("S01"));
}

// The program's own dataset-type dialog inside the command: the user's
// radio button decides the list.
TEST(DatasetTypeChoice, TheDialogsButtonChoosesTheList) {
    ViewerFixture f;
    const MacroArea made = MakeMacroArea(f, "macro.qdb", true);
    f.viewer->OpenDatabaseFile(QString::fromStdString(made.path.string()));
    Tfrm_DatabaseComp* database = f.viewer->ActiveDatabase;
    ASSERT_NE(database, nullptr);
    showTab(*database, "MacroArea");
    f.viewer->Data1Click();

    int asked = 0;
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<Tfrm_DatasetSelection*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        ++asked;
        EXPECT_TRUE(dialog->rbn_Individual->isVisible());
        dialog->rbn_Individual->click();
        dialog->OK->click();
    });
    answer.start();
    TickOne tick(0);
    f.viewer->BarChart1Click();
    answer.stop();

    EXPECT_EQ(asked, 1);
    EXPECT_EQ(tick.offered, (std::vector<std::string>{"Rat 1", "Rat 2"}));
    EXPECT_EQ(f.viewer->DatasetTypeChoice, slidebank::kIndividualDatasets);
    const auto bars = viewsOf<Tfrm_Bar>(*database);
    ASSERT_EQ(bars.size(), 1);
    ASSERT_NE(bars[0]->BarSet(), nullptr);
    EXPECT_EQ(bars[0]->BarSet()->count(), made.cells.at("Rat 1"));
    EXPECT_TRUE(f.boxes.Shown().empty());
}

} // namespace table_pair_gui_test
