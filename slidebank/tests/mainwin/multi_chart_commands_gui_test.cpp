// The multi-database chart commands of the main window: the databases and
// then the datasets of each, one 3-D histogram or one response curve per
// ticked statistic, owned by the main window and outliving a closed
// database.
#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolButton>
#include <deque>
#include <gtest/gtest.h>

#include "forms/Tfrm_3DHistogram.h"
#include "forms/Tfrm_ResponseCurve.h"
#include "forms/Tfrm_SelectDataset.h"
#include "forms/Tfrm_SelectStats.h"
#include "mainwin_fixture.h"

using mainwin_test::ViewerFixture;

namespace multi_chart_commands_gui_test {

// Replaces the dataset dialog: each showing ticks the next list of rows and
// answers OK, or cancels for an empty list; keeps what each showing offered.
struct DialogScript {
    // Recorded before the script ticks anything, so it describes the dialog as the command
    // prepared it.
    struct Showing {
        QString label;
        QString title;
        int minimum = 0;
        bool orderButtons = false;
        QStringList offered;
    };
    // Swaps the viewer's static hook for as long as the object lives. The lambda keeps a pointer
    // to this object, so the script must stay where it was built until its destructor runs. OK is
    // answered without looking at MinimumSelected; tests that care about the minimum read it from
    // the showing.
    explicit DialogScript(std::deque<std::vector<int>> answers) : answers_(std::move(answers)) {
        saved_ = Tfrm_Viewer::RunDatasetDialog;
        Tfrm_Viewer::RunDatasetDialog = [this](Tfrm_SelectDataset& dialog) {
            Showing s;
            s.label = dialog.lbl_firstlabel->text();
            s.title = QString::fromStdString(dialog.TitleText);
            s.minimum = dialog.MinimumSelected;
            // The dialog is not on screen here, so isVisible would be false for the panel in
            // either case; isHidden tells whether it was hidden on purpose.
            s.orderButtons = !dialog.Panel3->isHidden();
            for (int i = 0; i < dialog.clb_dataset->count(); ++i)
                s.offered << dialog.clb_dataset->item(i)->text();
            showings.push_back(s);
            // Once the answers run out the dialog is cancelled, but the showing is already
            // recorded, so an unexpected extra dialog shows up in the count.
            if (answers_.empty())
                return false;
            // Copied, because the next line removes the entry from the queue.
            const std::vector<int> rows = answers_.front();
            answers_.pop_front();
            for (int row : rows)
                dialog.clb_dataset->item(row)->setCheckState(Qt::Checked);
            return !rows.empty();
        };
    }
    // Puts back the hook found at construction, so nested scripts must end in reverse order, as
    // block scopes make them do.
    ~DialogScript() { Tfrm_Viewer::RunDatasetDialog = saved_; }

    std::vector<Showing> showings;

private:
    std::deque<std::vector<int>> answers_;
    std::function<bool(Tfrm_SelectDataset&)> saved_;
};

// Answers the statistic dialog with the given ticks and error bar.
struct StatsAnswer {
    StatsAnswer(std::vector<int> statistics, int errorBar, bool ok = true) {
        saved_ = Tfrm_Viewer::RunStatsDialog;
        // Ticks, error bar and result are captured by value because the constructor's parameters
        // are gone when the dialog runs; only the counter is reached through the object.
        Tfrm_Viewer::RunStatsDialog = [=, this](Tfrm_SelectStats& dialog) {
            ++shown;
            // The position in this array is the statistic number used by the tests: 0 is the mean,
            // 4 the median and 5 the percentile. Reordering it would change what their lists tick.
            QCheckBox* boxes[] = {dialog.chk_mean, dialog.chk_max,    dialog.chk_min,
                                  dialog.chk_disp, dialog.chk_median, dialog.chk_percent};
            for (QCheckBox* box : boxes)
                box->setChecked(false);
            for (int s : statistics)
                boxes[s]->setChecked(true);
            // Filled in whether or not the percentile is ticked, so the tests can check that the
            // other statistics ignore it.
            dialog.edit_percent->setText("90");
            dialog.rgp_errorItems->button(errorBar)->setChecked(true);
            return ok;
        };
    }
    ~StatsAnswer() { Tfrm_Viewer::RunStatsDialog = saved_; }
    int shown = 0;

private:
    std::function<bool(Tfrm_SelectStats&)> saved_;
};

// Creation order keeps the newest view last whichever window is active, and tests index the result
// on that basis. Frames holding another kind of widget fail the cast and are left out.
template <class View> QList<View*> viewsOf(Tfrm_Viewer& viewer) {
    QList<View*> views;
    for (QMdiSubWindow* frame : viewer.MdiArea()->subWindowList(QMdiArea::CreationOrder))
        if (auto* view = qobject_cast<View*>(frame->widget()))
            views.append(view);
    return views;
}

// Opens b.qdb last, which leaves it the active database; the test that closes one relies on this.
// A failed ASSERT ends this helper only, not the test that called it.
void OpenTwo(ViewerFixture& f) {
    f.viewer->OpenDatabaseFile(QString::fromStdString(f.Sample("a.qdb").string()));
    f.viewer->OpenDatabaseFile(QString::fromStdString(f.Sample("b.qdb").string()));
    ASSERT_EQ(f.viewer->OpenDatabases.size(), 2);
}

TEST(MultiChartCommands, MenuItemsButtonsAndTheRefusalWithoutDatabases) {
    ViewerFixture f;
    QStringList items;
    for (QAction* a : f.viewer->Graphs1->actions())
        items << a->objectName() + "=" + a->text();
    EXPECT_EQ(items, (QStringList{"Histogram1=&Histogram", "N3DHistogram1=3&D Histogram",
                                  "BarChart1=&Bar Chart", "ResponseCurve1=&Response Curve"}));
    // An answer is ready although none should be used: the empty list of showings at the end
    // proves that the refusal comes before any dialog.
    DialogScript script(std::deque<std::vector<int>>{{0}});
    for (const char* name : {"btnGraphs3DHistogram", "btnGraphsResponseCurve"}) {
        auto* button = f.viewer->findChild<QToolButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
    EXPECT_EQ(f.viewer->findChild<QToolButton*>("btnGraphs3DHistogram")->toolTip(),
              "Draw 3D histogram");
    EXPECT_EQ(f.viewer->findChild<QToolButton*>("btnGraphsResponseCurve")->toolTip(),
              "Draw response curve");
    ASSERT_EQ(f.boxes.Shown().size(), 2u);
    EXPECT_EQ(f.boxes.Shown()[0].text, "No databases are open!");
    EXPECT_EQ(f.boxes.Shown()[0].caption, "3D Histogram");
    EXPECT_EQ(f.boxes.Shown()[1].caption, "Dose Response Curve");
    EXPECT_TRUE(script.showings.empty());
}

TEST(MultiChartCommands, ThreeDHistogramOverTwoDatabasesOutlivesOneOfThem) {
    ViewerFixture f;
    OpenTwo(f);
    QStringList firstDatasets, secondDatasets;
    {
        // The first answer ticks both databases, the second both datasets of a.qdb, the third the
        // second dataset of b.qdb. That makes 2 + 1 = 3 rows in the histogram.
        DialogScript script({{0, 1}, {0, 1}, {1}});
        f.viewer->N3DHistogram1Click();
        ASSERT_EQ(script.showings.size(), 3u);
        EXPECT_EQ(script.showings[0].label, "3D Histogram");
        EXPECT_TRUE(script.showings[0].orderButtons);
        EXPECT_EQ(script.showings[0].offered.size(), 2);
        EXPECT_TRUE(script.showings[0].offered[0].endsWith("a.qdb"));
        EXPECT_EQ(script.showings[1].label, "3D Histogram:");
        EXPECT_EQ(script.showings[1].minimum, 1);
        EXPECT_TRUE(script.showings[1].title.endsWith("a.qdb"));
        EXPECT_TRUE(script.showings[2].title.endsWith("b.qdb"));
        // The offered names are kept outside the block because the script ends with it, and the
        // row titles are checked against them.
        firstDatasets = script.showings[1].offered;
        secondDatasets = script.showings[2].offered;
    }
    ASSERT_TRUE(f.boxes.Shown().empty()) << f.boxes.Shown()[0].text;
    const auto views = viewsOf<Tfrm_3DHistogram>(*f.viewer);
    ASSERT_EQ(views.size(), 1);
    Tfrm_3DHistogram* view = views[0];
    ASSERT_EQ(view->Rows().rows.size(), 3u);
    // In the launcher's order, titled with the shortened name and the dataset.
    const auto endsWith = [](const std::string& text, const QString& end) {
        return QString::fromStdString(text).endsWith(end);
    };
    EXPECT_TRUE(endsWith(view->Rows().rows[0].title, "a.qdb:" + firstDatasets[0]));
    EXPECT_TRUE(endsWith(view->Rows().rows[1].title, "a.qdb:" + firstDatasets[1]));
    EXPECT_TRUE(endsWith(view->Rows().rows[2].title, "b.qdb:" + secondDatasets[1]));
    for (const auto& row : view->Rows().rows) {
        // Adding up the classes gives the number of cells drawn in the row, which must reach the
        // sample's minimum of 20 cells.
        std::int64_t counted = 0;
        for (const auto& p : row.classes)
            counted += p.y;
        EXPECT_GE(counted, f.smallOptions().minCells) << row.title;
    }
    // The view belongs to the main window, not to a database window.
    for (Tfrm_DatabaseComp* database : f.viewer->OpenDatabases)
        EXPECT_TRUE(database->Views().isEmpty());

    QPointer<Tfrm_3DHistogram> alive = view;
    f.viewer->CloseDatabase1Click(); // the active one: b.qdb
    QApplication::processEvents();
    ASSERT_FALSE(alive.isNull());
    // Choosing another field makes the view read its databases again. It then finds b.qdb gone,
    // reports it once and drops that row, so 3 rows become 2.
    view->cbo_fields->setCurrentIndex(1);
    ASSERT_EQ(f.boxes.Shown().size(), 1u);
    EXPECT_EQ(f.boxes.Shown()[0].caption, "3D Histogram");
    EXPECT_NE(f.boxes.Shown()[0].text.find("b.qdb' closed?"), std::string::npos);
    EXPECT_EQ(view->Rows().rows.size(), 2u);
    view->ShowDatabase1Click();
    // The closed database has already been dropped, so this command has nothing new to report and
    // the count stays at 1.
    EXPECT_EQ(f.boxes.Shown().size(), 1u);

    // Closing the view: deleted by the main window once its close returned.
    auto* frame = qobject_cast<QMdiSubWindow*>(view->parentWidget());
    ASSERT_NE(frame, nullptr);
    frame->close();
    EXPECT_FALSE(alive.isNull());
    QApplication::processEvents();
    EXPECT_TRUE(alive.isNull());
}

TEST(MultiChartCommands, OneDatabaseNeedsTwoDatasetsAndACancelMakesNoView) {
    ViewerFixture f;
    f.viewer->OpenDatabaseFile(QString::fromStdString(f.Sample("single.qdb").string()));
    {
        DialogScript script({{0}, {}});
        f.viewer->N3DHistogram1Click();
        ASSERT_EQ(script.showings.size(), 2u);
        // A single database must supply both datasets of a comparison, hence 2; with two databases
        // ticked, one from each is enough.
        EXPECT_EQ(script.showings[1].minimum, 2);
    }
    f.viewer->OpenDatabaseFile(QString::fromStdString(f.Sample("other.qdb").string()));
    {
        // A Cancel for the second database drops the first one's choice.
        DialogScript script({{0, 1}, {0}, {}});
        f.viewer->N3DHistogram1Click();
        EXPECT_EQ(script.showings.size(), 3u);
    }
    EXPECT_TRUE(viewsOf<Tfrm_3DHistogram>(*f.viewer).isEmpty());
    // Cancelling is a normal way out, so it brings no message either.
    EXPECT_TRUE(f.boxes.Shown().empty());
}

TEST(MultiChartCommands, OneResponseCurvePerTickedStatisticInOrder) {
    ViewerFixture f;
    OpenTwo(f);
    {
        DialogScript script({{0, 1}, {0, 1}, {1}});
        // Ticked as 4 then 0, but the curves are expected as 0 then 4: the order follows the
        // statistics, not the ticks.
        StatsAnswer stats({4, 0}, 2);
        f.viewer->ResponseCurve1Click();
        EXPECT_EQ(stats.shown, 1);
        EXPECT_EQ(script.showings[0].label, "Dose Response Curve");
    }
    ASSERT_TRUE(f.boxes.Shown().empty()) << f.boxes.Shown()[0].text;
    const auto curves = viewsOf<Tfrm_ResponseCurve>(*f.viewer);
    ASSERT_EQ(curves.size(), 2);
    EXPECT_EQ(curves[0]->Statistic(), 0);
    EXPECT_EQ(curves[1]->Statistic(), 4);
    for (Tfrm_ResponseCurve* curve : curves) {
        EXPECT_EQ(curve->ErrorBar(), 2);
        // The script typed 90 into the percentile field, yet a curve for another statistic must
        // carry -1.
        EXPECT_EQ(curve->Percentile(), -1);
        ASSERT_EQ(curve->Points().size(), 3u);
        // The points are numbered from 1 across both databases, so the third dataset, the one from
        // b.qdb, lies at x = 3.
        EXPECT_EQ(curve->Points()[2].x, 3);
        EXPECT_TRUE(curve->Points()[0].value.y.has_value());
    }
    {
        DialogScript script({{0}, {0}});
        // The ticks are set but the dialog is cancelled, so the two curves from before must remain
        // the only ones.
        StatsAnswer stats({5}, 1, false);
        f.viewer->ResponseCurve1Click();
        EXPECT_EQ(stats.shown, 1);
    }
    EXPECT_EQ(viewsOf<Tfrm_ResponseCurve>(*f.viewer).size(), 2);
    {
        DialogScript script({{0}, {0}});
        StatsAnswer stats({5}, 1);
        f.viewer->ResponseCurve1Click();
    }
    const auto all = viewsOf<Tfrm_ResponseCurve>(*f.viewer);
    ASSERT_EQ(all.size(), 3);
    // The new curve comes last in creation order, after the two earlier ones, and now the typed 90
    // does count.
    EXPECT_EQ(all[2]->Statistic(), 5);
    EXPECT_EQ(all[2]->Percentile(), 90);
    EXPECT_EQ(all[2]->ErrorBar(), 1);
}

} // namespace multi_chart_commands_gui_test
