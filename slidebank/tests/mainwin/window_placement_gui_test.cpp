// Where windows open in the main window's MDI area: every new window inside
// the part the user sees, charts with a plot area large enough to read (or
// filling the area of a small main window), and a new result window or
// Show Database leaving the windows the user placed, maximised or not,
// where they are.
#include <QCheckBox>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

#include "forms/Tfrm_3DHistogram.h"
#include "forms/Tfrm_Bar.h"
#include "forms/Tfrm_Histogram.h"
#include "forms/Tfrm_ResponseCurve.h"
#include "forms/Tfrm_SelectDataset.h"
#include "forms/Tfrm_SelectStats.h"
#include "forms/WindowPlacement.h"
#include "mainwin_fixture.h"

using mainwin_test::ViewerFixture;
using window_placement::kReadablePlot;

namespace window_placement_gui_test {

QMdiSubWindow* frameOf(QWidget* widget) {
    return qobject_cast<QMdiSubWindow*>(widget->parentWidget());
}

QRect visibleArea(Tfrm_Viewer& viewer) {
    return QRect(QPoint(0, 0), viewer.MdiArea()->viewport()->size());
}

void settle() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

Tfrm_DatabaseComp* open(ViewerFixture& f, const std::string& name) {
    f.viewer->OpenDatabaseFile(QString::fromStdString(f.Sample(name).string()));
    settle();
    return f.viewer->ActiveDatabase;
}

// The charts of one database and of two, each through its own command.
std::vector<QWidget*> openCharts(ViewerFixture& f, Tfrm_DatabaseComp* a) {
    std::vector<QWidget*> charts;
    auto saved = Tfrm_Viewer::RunDatasetDialog;
    Tfrm_Viewer::RunDatasetDialog = [](Tfrm_SelectDataset& dialog) {
        for (int i = 0; i < dialog.clb_dataset->count(); ++i)
            dialog.clb_dataset->item(i)->setCheckState(Qt::Checked);
        return true;
    };
    auto savedStats = Tfrm_Viewer::RunStatsDialog;
    Tfrm_Viewer::RunStatsDialog = [](Tfrm_SelectStats& dialog) {
        dialog.chk_mean->setChecked(true);
        return true;
    };
    f.viewer->Histogram1Click();
    f.viewer->BarChart1Click();
    f.viewer->N3DHistogram1Click();
    f.viewer->ResponseCurve1Click();
    Tfrm_Viewer::RunDatasetDialog = saved;
    Tfrm_Viewer::RunStatsDialog = savedStats;
    settle();
    for (QMdiSubWindow* frame : f.viewer->MdiArea()->subWindowList(QMdiArea::CreationOrder))
        if (frame->widget() != a && frame->widget()->findChild<QWidget*>("DBChart1") != nullptr)
            charts.push_back(frame->widget());
    return charts;
}

TEST(WindowPlacement, FrameSizesAndPlacesTable) {
    using window_placement::InsideArea;
    using window_placement::ReadableFrameSize;
    // A 500x380 chart whose plot is 480x250 grows by what the plot lacks.
    EXPECT_EQ(ReadableFrameSize({500, 380}, {480, 250}, {1600, 900}), QSize(660, 530));
    // Never smaller than it was, never larger than the area.
    EXPECT_EQ(ReadableFrameSize({900, 700}, {880, 600}, {1600, 900}), QSize(900, 700));
    EXPECT_EQ(ReadableFrameSize({500, 380}, {480, 250}, {600, 450}), QSize(600, 450));
    // Inside the area: moved back in, shrunk only where it cannot fit.
    EXPECT_EQ(InsideArea({700, 500, 400, 300}, {1000, 600}), QRect(600, 300, 400, 300));
    EXPECT_EQ(InsideArea({-20, -5, 400, 300}, {1000, 600}), QRect(0, 0, 400, 300));
    EXPECT_EQ(InsideArea({100, 100, 900, 600}, {800, 500}), QRect(0, 0, 800, 500));
    EXPECT_EQ(InsideArea({10, 20, 30, 40}, {800, 500}), QRect(10, 20, 30, 40));
}

TEST(WindowPlacement, DatabaseWindowsOpenInsideTheVisibleArea) {
    for (const QSize size : {QSize(1200, 800), QSize(760, 520)}) {
        SCOPED_TRACE(size.width());
        ViewerFixture f;
        f.viewer->resize(size);
        settle();
        for (const char* name : {"a.qdb", "b.qdb", "c.qdb", "d.qdb"}) {
            Tfrm_DatabaseComp* w = open(f, name);
            ASSERT_NE(w, nullptr) << name;
            EXPECT_TRUE(visibleArea(*f.viewer).contains(frameOf(w)->geometry()))
                << name << " at " << frameOf(w)->geometry().x() << "," << frameOf(w)->geometry().y()
                << " size " << frameOf(w)->width() << "x" << frameOf(w)->height();
        }
    }
}

TEST(WindowPlacement, ChartsOpenReadableOrFillTheArea) {
    {
        ViewerFixture f;
        f.viewer->resize(1500, 1100);
        settle();
        Tfrm_DatabaseComp* a = open(f, "a.qdb");
        ASSERT_NE(a, nullptr);
        const auto charts = openCharts(f, a);
        ASSERT_GE(charts.size(), 6u) << "two histograms, two bar charts, 3-D, a curve";
        for (QWidget* chart : charts) {
            SCOPED_TRACE(chart->objectName().toStdString());
            const QSize plot = chart->findChild<QWidget*>("DBChart1")->size();
            EXPECT_GE(plot.width(), kReadablePlot.width());
            EXPECT_GE(plot.height(), kReadablePlot.height());
            EXPECT_TRUE(visibleArea(*f.viewer).contains(frameOf(chart)->geometry()));
        }
    }
    {
        // A main window too small for that: the chart fills its area where
        // the plot would fall short.
        ViewerFixture f;
        f.viewer->resize(700, 560);
        settle();
        Tfrm_DatabaseComp* a = open(f, "a.qdb");
        ASSERT_NE(a, nullptr);
        const QRect area = visibleArea(*f.viewer);
        ASSERT_LT(area.height(), kReadablePlot.height() + 150);
        for (QWidget* chart : openCharts(f, a)) {
            SCOPED_TRACE(chart->objectName().toStdString());
            const QRect frame = frameOf(chart)->geometry();
            const QSize plot = chart->findChild<QWidget*>("DBChart1")->size();
            EXPECT_TRUE(area.contains(frame));
            EXPECT_TRUE(plot.width() >= kReadablePlot.width() || frame.width() == area.width());
            EXPECT_TRUE(plot.height() >= kReadablePlot.height() || frame.height() == area.height());
        }
    }
}

TEST(WindowPlacement, ResultWindowsLeaveTheUsersArrangement) {
    ViewerFixture f;
    f.viewer->resize(1400, 1000);
    settle();
    Tfrm_DatabaseComp* a = open(f, "a.qdb");
    Tfrm_DatabaseComp* b = open(f, "b.qdb");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The user's own places.
    frameOf(a)->setGeometry(30, 40, 500, 300);
    frameOf(b)->setGeometry(400, 200, 600, 350);
    settle();
    const QRect placedA = frameOf(a)->geometry(), placedB = frameOf(b)->geometry();

    // A result window (as Decode and Merge open theirs) joins them.
    const auto result = f.Sample("result.qdb");
    ASSERT_TRUE(f.viewer->OpenDatabaseForWriting(QString::fromStdString(result.string())));
    settle();
    Tfrm_DatabaseComp* c = f.viewer->ActiveDatabase;
    ASSERT_NE(c, b);
    EXPECT_EQ(frameOf(a)->geometry(), placedA);
    EXPECT_EQ(frameOf(b)->geometry(), placedB);
    EXPECT_TRUE(visibleArea(*f.viewer).contains(frameOf(c)->geometry()));

    // Show Database of a chart brings its database forward, nothing else.
    f.viewer->MdiArea()->setActiveSubWindow(frameOf(a));
    const auto charts = openCharts(f, a);
    ASSERT_FALSE(charts.empty());
    frameOf(a)->showMinimized();
    settle();
    const QRect placedC = frameOf(c)->geometry();
    auto* histogram = qobject_cast<ChartWindow*>(charts.front());
    ASSERT_NE(histogram, nullptr);
    histogram->ShowDatabase1Click();
    settle();
    EXPECT_EQ(f.viewer->MdiArea()->activeSubWindow(), frameOf(a));
    EXPECT_FALSE(frameOf(a)->isMinimized());
    EXPECT_EQ(frameOf(a)->geometry(), placedA);
    EXPECT_EQ(frameOf(b)->geometry(), placedB);
    EXPECT_EQ(frameOf(c)->geometry(), placedC);

    // Working maximised: a result window and Show Database keep it so.
    frameOf(b)->showMaximized();
    f.viewer->MdiArea()->setActiveSubWindow(frameOf(b));
    settle();
    ASSERT_TRUE(frameOf(b)->isMaximized());
    ASSERT_TRUE(
        f.viewer->OpenDatabaseForWriting(QString::fromStdString(f.Sample("result2.qdb").string())));
    settle();
    QMdiSubWindow* active = f.viewer->MdiArea()->activeSubWindow();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active, frameOf(f.viewer->ActiveDatabase));
    EXPECT_TRUE(active->isMaximized());
    f.viewer->MdiArea()->setActiveSubWindow(frameOf(charts.front()));
    settle();
    histogram->ShowDatabase1Click();
    settle();
    EXPECT_EQ(f.viewer->MdiArea()->activeSubWindow(), frameOf(a));
    EXPECT_TRUE(frameOf(a)->isMaximized());
    // Back from maximised, the window has the place the user gave it.
    frameOf(a)->showNormal();
    settle();
    EXPECT_EQ(frameOf(a)->geometry(), placedA);
}

} // namespace window_placement_gui_test
