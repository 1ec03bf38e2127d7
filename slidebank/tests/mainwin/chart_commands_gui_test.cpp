// The histogram and bar chart commands of the main window: dataset choice,
// one view per ticked dataset on the active database window, and the
// deferred deletion of a closed view.
#include <QBarSet>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>
#include <gtest/gtest.h>

#include "forms/Tfrm_Bar.h"
#include "forms/Tfrm_Histogram.h"
#include "forms/Tfrm_SelectDataset.h"
#include "mainwin_fixture.h"

using mainwin_test::ViewerFixture;

namespace chart_commands_gui_test {

// Replaces the dataset dialog: ticks the listed rows (in the order given)
// and answers OK, or cancels when none are listed; keeps what was offered.
struct DatasetChoice {
    // The hook is static and shared by all viewers, so the old one is saved here and put back by
    // the destructor. The lambda holds `this`, so the object must stay in place while the hook is
    // set; choices that follow each other need scopes of their own.
    explicit DatasetChoice(std::vector<int> rows) : rows_(std::move(rows)) {
        saved_ = Tfrm_Viewer::RunDatasetDialog;
        Tfrm_Viewer::RunDatasetDialog = [this](Tfrm_SelectDataset& dialog) {
            ++shown;
            label = dialog.lbl_firstlabel->text();
            // Appends on every showing, so after two dialogs the list holds the rows of both.
            for (int i = 0; i < dialog.clb_dataset->count(); ++i)
                offered.push_back(dialog.clb_dataset->item(i)->text());
            // Each row must exist in the dialog, as item() gives null for a row out of range.
            for (int row : rows_)
                dialog.clb_dataset->item(row)->setCheckState(Qt::Checked);
            return !rows_.empty();
        };
    }
    ~DatasetChoice() { Tfrm_Viewer::RunDatasetDialog = saved_; }

    int shown = 0;
    QString label;
    QStringList offered;

private:
    std::vector<int> rows_;
    std::function<bool(Tfrm_SelectDataset&)> saved_;
};

// Picks the views of one type and keeps them in the order in which the database window lists them.
template <class View> QList<View*> viewsOf(Tfrm_DatabaseComp& database) {
    QList<View*> views;
    for (QWidget* view : database.Views())
        if (auto* typed = qobject_cast<View*>(view))
            views.append(typed);
    return views;
}

TEST(ChartCommands, WithoutADatabaseEachCommandRefusesUnderItsCaption) {
    ViewerFixture f;
    // Row 0 would be ticked if a dialog came up; the count of 0 below shows that the refusal comes
    // before the dialog.
    DatasetChoice choice({0});
    f.viewer->Histogram1Click();
    f.viewer->BarChart1Click();
    ASSERT_EQ(f.boxes.Shown().size(), 2u);
    EXPECT_EQ(f.boxes.Shown()[0].caption, "Histogram");
    EXPECT_EQ(f.boxes.Shown()[1].caption, "Bar Chart");
    EXPECT_EQ(f.boxes.Shown()[0].text,
              "There is no Active Database!\rPlease open a new database or select a database "
              "window to activate it.");
    EXPECT_EQ(choice.shown, 0);
}

TEST(ChartCommands, ToolBarButtonsRunTheCommands) {
    ViewerFixture f;
    // No database is open, so each command answers with its refusal box. The caption tells which
    // command the button reached, and no dialog has to be replaced.
    for (const char* name : {"btnGraphsHistogram", "btnGraphsBarChart"}) {
        auto* button = f.viewer->findChild<QToolButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
    ASSERT_EQ(f.boxes.Shown().size(), 2u);
    EXPECT_EQ(f.boxes.Shown()[0].caption, "Histogram");
    EXPECT_EQ(f.boxes.Shown()[1].caption, "Bar Chart");
}

// Decoded and plain databases: the histogram and the bar chart of the same
// dataset see the same rows, one view per ticked dataset, in tick order.
TEST(ChartCommands, OneViewPerTickedDatasetWithItsRows) {
    for (bool decoded : {true, false}) {
        SCOPED_TRACE(decoded ? "decoded" : "plain");
        // A new viewer for each round, so views and boxes of the decoded database do not count for
        // the plain one.
        ViewerFixture f;
        auto options = ViewerFixture::smallOptions();
        options.decoded = decoded;
        f.viewer->OpenDatabaseFile(QString::fromStdString(f.Sample("c.qdb", options).string()));
        Tfrm_DatabaseComp* database = f.viewer->ActiveDatabase;
        ASSERT_NE(database, nullptr);

        {
            // Row 1 is ticked before row 0, so views made in tick order would put the histogram of
            // row 1 first.
            DatasetChoice choice({1, 0});
            f.viewer->Histogram1Click();
            EXPECT_EQ(choice.label, "Histogram");
            EXPECT_EQ(choice.offered.size(), 2);
        }
        {
            // The same dataset as the second histogram below, which makes their row counts
            // comparable.
            DatasetChoice choice({1});
            f.viewer->BarChart1Click();
            EXPECT_EQ(choice.label, "Bar Chart");
        }
        ASSERT_TRUE(f.boxes.Shown().empty()) << f.boxes.Shown()[0].text;
        const auto histograms = viewsOf<Tfrm_Histogram>(*database);
        const auto bars = viewsOf<Tfrm_Bar>(*database);
        ASSERT_EQ(histograms.size(), 2);
        ASSERT_EQ(bars.size(), 1);
        EXPECT_FALSE(f.viewer->ParameterList.empty());
        for (Tfrm_Histogram* histogram : histograms)
            ASSERT_NE(histogram->HistogramSet(), nullptr);
        ASSERT_NE(bars[0]->BarSet(), nullptr);
        const int barCount = bars[0]->BarSet()->count();
        EXPECT_GT(barCount, 0);
        // The number of rows depends on the sample's options; this product is the most it can
        // hold.
        EXPECT_LE(barCount, options.maxCells * options.slidesPerDose);

        // The views follow the list order, not the tick order: the second
        // histogram shows the bar chart's dataset, and counts its rows.
        double total = 0;
        // Each bin holds a count of rows, so the bins add up to the number of rows, and the bar
        // chart draws one bar per row. Whole numbers of this size are exact in a double, so
        // EXPECT_EQ is enough.
        for (int i = 0; i < histograms[1]->HistogramSet()->count(); ++i)
            total += histograms[1]->HistogramSet()->at(i);
        EXPECT_EQ(total, barCount);
    }
}

TEST(ChartCommands, CancelledChoiceMakesNoView) {
    ViewerFixture f;
    f.viewer->OpenDatabaseFile(QString::fromStdString(f.Sample("c.qdb").string()));
    DatasetChoice choice({});
    f.viewer->Histogram1Click();
    f.viewer->BarChart1Click();
    // Both commands did ask, so the missing views come from the cancelled answers and not from a
    // refusal.
    EXPECT_EQ(choice.shown, 2);
    EXPECT_TRUE(f.viewer->ActiveDatabase->Views().isEmpty());
    EXPECT_TRUE(f.boxes.Shown().empty());
}

TEST(ChartCommands, ClosedViewIsDeletedAfterItsClose) {
    ViewerFixture f;
    f.viewer->OpenDatabaseFile(QString::fromStdString(f.Sample("c.qdb").string()));
    Tfrm_DatabaseComp* database = f.viewer->ActiveDatabase;
    ASSERT_NE(database, nullptr);
    DatasetChoice choice({0});
    // The bar chart is made first, so it is the first view in the list.
    f.viewer->BarChart1Click();
    f.viewer->Histogram1Click();
    ASSERT_EQ(database->Views().size(), 2);
    // A QPointer turns null when its object is deleted, so the test can ask about the view after
    // its end without touching freed memory.
    QPointer<QWidget> bar = database->Views()[0];
    ASSERT_NE(qobject_cast<Tfrm_Bar*>(bar.data()), nullptr);
    // The view sits inside an MDI frame, and closing the frame is what a user does with its close
    // button.
    auto* frame = qobject_cast<QMdiSubWindow*>(bar->parentWidget());
    ASSERT_NE(frame, nullptr);
    frame->close();
    EXPECT_FALSE(bar.isNull()) << "not deleted inside its own close";
    // The deletion waits in the event queue until here. Deleting the view inside its own close
    // would destroy it while its handlers are still running.
    QApplication::processEvents();
    EXPECT_TRUE(bar.isNull());
    // The deleted view has also left the window's list, so the histogram is now at index 0.
    EXPECT_EQ(database->Views().size(), 1);

    QPointer<QWidget> histogram = database->Views()[0];
    // Closing the database takes its remaining view along at once: no events are processed before
    // the next check.
    f.viewer->CloseDatabase1Click();
    EXPECT_TRUE(histogram.isNull());
}

} // namespace chart_commands_gui_test
