// The multi-database chart views on two small SQLite databases, driven
// offscreen: the response curve's points, whiskers, axes and colours, the
// 3-D histogram's rows, a database closed under a view, the renders (judged
// by Python/PIL) and the printouts (judged by pdftotext).
#include "chart_fixture.h"

#include "core/session/identity.h"
#include "core/stats/histogram_classes.h"
#include "core/stats/ini_defaults_file.h"
#include "core/stats/stat_choice.h"
#include "forms/ChartWindow.h"
#include "forms/Tfrm_3DHistogram.h"
#include "forms/Tfrm_ChartOptions.h"
#include "forms/Tfrm_ResponseCurve.h"
#include "forms/Tfrm_colours.h"
#include "platform/msgbox_script.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSpinBox>
#include <QValueAxis>
#include <QWidget>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>
#include <testsupport/testsupport.h>

#include "testsupport/std_regex.h"

using namespace slidebank;

namespace multi_chart_views_gui_test {

// The order is that of the view's field list: index 0 is shown first, and the tests switch to
// index 1 to force a rebuild.
const std::vector<std::string> kParameters{"Tail_DNA", "Tail_Length"};

// The second measurement, read later as Tail_Length, equals the id, so its means can be worked out
// from the ids alone. An empty value leaves only Tail_DNA missing.
CellRow Cell(int id, const std::string& slide, std::optional<double> value, bool ignored = false) {
    return {id, "cell" + std::to_string(id), slide, value, double(id), ignored};
}

// Database "one": doses D1 {1,2,3} (plus a missing and an ignored cell) and
// D2 {2,4}; database "two": D3 {5} and D4 without cells.
std::vector<CellRow> CellsOne() {
    return {Cell(1, "D1", 1),        Cell(2, "D1", 2), Cell(3, "D1", 3), Cell(4, "D1", {}),
            Cell(5, "D1", 99, true), Cell(6, "D2", 2), Cell(7, "D2", 4)};
}
std::vector<CellRow> CellsTwo() {
    return {Cell(1, "D3", 5)};
}

// Two databases behind plain windows; deleting a window closes its database
// for the views.
class MultiChartTest : public ::testing::Test {
protected:
    // Declared first and so destroyed last, after the fixtures whose files lie in it.
    testsupport::TempDir dir;
    platform::MessageBoxScript boxes;
    std::unique_ptr<ChartFixture> one, two;
    std::unique_ptr<QWidget> windowOne = std::make_unique<QWidget>();
    std::unique_ptr<QWidget> windowTwo = std::make_unique<QWidget>();
    // Taken when the test object is built, before SetUp puts its own lookup in place.
    decltype(MultiChartWindow::DataOf) savedDataOf = MultiChartWindow::DataOf;
    // Holds plain pointers; the fixtures stay owned by one and two.
    std::map<QWidget*, const ChartDatabase*> open;

    void SetUp() override {
        // These two names are what the printed header is expected to show as LAB\jdoe.
        CurrentDomainName = "LAB";
        CurrentUserName = "jdoe";
        one = std::make_unique<ChartFixture>(dir / "one.qdb", FieldLayout::Current, CellsOne());
        two = std::make_unique<ChartFixture>(dir / "two.qdb", FieldLayout::Current, CellsTwo());
        open[windowOne.get()] = one.get();
        open[windowTwo.get()] = two.get();
        // Looks the window up by address without touching it, so a pointer to a window already
        // deleted gives null, which the views take as a closed database.
        MultiChartWindow::DataOf = [this](QWidget* w) -> const ChartDatabase* {
            const auto found = open.find(w);
            return found == open.end() ? nullptr : found->second;
        };
    }
    // The installed lookup captures this test object and must not outlive it.
    void TearDown() override { MultiChartWindow::DataOf = savedDataOf; }

    // The entry has to go first: after the reset the pointer is null and the erase would find
    // nothing, leaving the database open to the views. The fixture itself stays alive.
    void Close(std::unique_ptr<QWidget>& window) {
        open.erase(window.get());
        window.reset();
    }

    // The four doses in launcher order. D4 is asked for although no cell belongs to it, which
    // gives every default view one empty dose. The window pointers are not owned, so a source can
    // outlast its window.
    std::vector<ChartSource> Sources(std::vector<std::string> first = {"D1", "D2"},
                                     std::vector<std::string> second = {"D3", "D4"}) {
        return {{windowOne.get(), "one", "DATA", "Slide", std::move(first)},
                {windowTwo.get(), "two", "DATA", "Slide", std::move(second)}};
    }

    // Flattens each message box to "caption|text" so that a whole sequence can be compared at
    // once.
    std::vector<std::string> Shown() const {
        std::vector<std::string> out;
        for (const auto& b : boxes.Shown())
            out.push_back(b.caption + "|" + b.text);
        return out;
    }
};

// Tests answer the colour dialog: each listed swatch gets the colour given,
// then OK (or Cancel).
struct ColourAnswers {
    // Each pair is a position among the dialog's swatches and the colour to give it. Positions
    // count the swatches shown, which need not match the running number of the dose.
    std::vector<std::pair<int, QColor>> changes;
    bool ok = true;
    // Filled whenever the dialog runs, whether it is then confirmed or cancelled.
    QStringList titles;
    decltype(Tfrm_colours::Run) savedRun = Tfrm_colours::Run;
    decltype(ChartWindow::ChooseColour) savedChoose = ChartWindow::ChooseColour;
    ColourAnswers(std::vector<std::pair<int, QColor>> c, bool answerOk)
        : changes(std::move(c)), ok(answerOk) {
        // Installed for as long as this object lives; it captures this, so the destructor has to
        // put the saved function back.
        Tfrm_colours::Run = [this](Tfrm_colours& dialog) {
            for (QLabel* label : dialog.Labels)
                titles << label->text();
            for (const auto& [at, colour] : changes) {
                // The chooser is kept in a static function after the loop step ends, so it takes
                // its own copy of the colour.
                const QColor wanted = colour;
                ChartWindow::ChooseColour = [wanted](const QColor&, QWidget*) { return wanted; };
                // A left click on the swatch takes the dialog's own route to the colour chooser,
                // instead of setting the swatch directly.
                dialog.ShapeMouseDown(dialog.Swatches[at], Qt::LeftButton);
            }
            return ok;
        };
    }
    ~ColourAnswers() {
        Tfrm_colours::Run = savedRun;
        ChartWindow::ChooseColour = savedChoose;
    }
};

// Paints on a white image of a fixed size, so the pixel counts depend neither on the window nor on
// the screen.
QImage Render(MultiChartWindow& view, QSize size = {800, 600}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    view.PaintChart(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

// How many pixels of the PNG are within 30 of each colour, by PIL.
std::vector<long> PixelsNear(const QImage& image, const std::filesystem::path& png,
                             const std::vector<QColor>& colours) {
    EXPECT_TRUE(image.save(QString::fromStdString(png.string())));
    // Builds one argument such as "255,0,0;0,0,255;". The script strips the last semicolon, which
    // would otherwise give an empty colour to parse.
    std::ostringstream wanted;
    for (const QColor& c : colours)
        wanted << c.red() << "," << c.green() << "," << c.blue() << ";";
    // The tolerance applies to each channel by itself: for 255,0,0 a pixel of 230,25,10 counts,
    // while 220,0,0 does not. Colours passed together should lie further apart than that, or one
    // pixel may count for both.
    const auto r = testsupport::runPython(R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert('RGB')
px = list(im.getdata())
out = []
for spec in sys.argv[2].strip(';').split(';'):
    c = [int(v) for v in spec.split(',')]
    out.append(sum(1 for p in px if all(abs(p[i] - c[i]) <= 30 for i in range(3))))
print(' '.join(str(n) for n in out))
)",
                                          {png.string(), wanted.str()});
    // A failed script does not stop the test here but leaves the list short, so callers check its
    // size before they index it.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    std::vector<long> counts;
    long n;
    while (in >> n)
        counts.push_back(n);
    return counts;
}

// Prints through the view's Print command into a PDF file.
struct PdfPreview {
    std::filesystem::path file;
    decltype(MultiChartWindow::RunPreview) saved = MultiChartWindow::RunPreview;
    QString title;
    explicit PdfPreview(std::filesystem::path f) : file(std::move(f)) {
        // Takes the place of the preview window: it keeps the title and sends the chart with its
        // footer text straight to the PDF. The object must be alive when Print is clicked, and the
        // file exists only after that.
        MultiChartWindow::RunPreview = [this](MultiChartWindow* view, const QString& t,
                                              const QString& foot) {
            title = t;
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(file.string()));
            view->PrintChart(printer, foot);
        };
    }
    ~PdfPreview() { MultiChartWindow::RunPreview = saved; }
    std::string Text() const {
        // The layout option keeps text that stands side by side on one line, which lets a single
        // pattern match the user name and the time. The final dash sends the text to standard
        // output.
        const auto r = testsupport::run({"pdftotext", "-layout", file.string(), "-"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }
};

// Null when the chart has no axis in that direction or when it is not a value axis.
QValueAxis* Axis(QChart* chart, Qt::Orientation o) {
    return qobject_cast<QValueAxis*>(chart->axes(o).value(0));
}

// Hidden markers remain in the legend's list, so its size alone would not tell what the user sees.
int VisibleLegendEntries(QChart* chart) {
    int n = 0;
    for (QLegendMarker* m : chart->legend()->markers()) {
        n += m->isVisible() ? 1 : 0;
    }
    return n;
}

TEST_F(MultiChartTest, ResponseCurvePlotsOnePointPerDoseAcrossDatabases) {
    // The -1 is the percent argument, which matters for the percentile statistic; the other
    // statistics are passed -1 throughout these tests.
    Tfrm_ResponseCurve view(nullptr, Sources(), kParameters, kStatMean, -1, kStdDevErrorBar);
    view.show();
    EXPECT_TRUE(Shown().empty());
    const auto& points = view.Points();
    ASSERT_EQ(points.size(), 4u);
    const char* labels[] = {"one:D1", "one:D2", "two:D3", "two:D4"};
    for (int i = 0; i < 4; ++i) {
        // Positions run on across the databases: D3 is the first dose of its own database but the
        // third on the axis.
        EXPECT_EQ(points[i].x, i + 1);
        EXPECT_EQ(points[i].label, labels[i]);
    }
    // The missing and the ignored cell of D1 are not values.
    EXPECT_EQ(points[0].value.y, 2.0);
    // The mean is (1 + 2 + 3) / 3 = 2. Had the ignored 99 been let in, it would be 105 / 4 =
    // 26.25.
    EXPECT_EQ(points[0].value.n, 3u);
    EXPECT_EQ(points[1].value.y, 3.0);
    EXPECT_EQ(points[2].value.y, 5.0);
    // A dose without cells plots no point but keeps its place.
    EXPECT_FALSE(points[3].value.y.has_value());
    // One bar for each dose that has a mean, D3 with its single value included. D4 gets neither a
    // bar nor a visible legend entry.
    EXPECT_EQ(view.ErrorBarCount(), 3);
    EXPECT_EQ(VisibleLegendEntries(view.Chart()), 3);

    EXPECT_EQ(view.Chart()->title(), "Mean of Tail_DNA<br>with StdDev");
    const QValueAxis* bottom = Axis(view.Chart(), Qt::Horizontal);
    const QValueAxis* left = Axis(view.Chart(), Qt::Vertical);
    ASSERT_TRUE(bottom && left);
    // A quarter step of margin on either side of positions 1 to 4. The empty D4 still widens the
    // axis, which would otherwise end at 3.25.
    EXPECT_DOUBLE_EQ(bottom->min(), 0.75);
    EXPECT_DOUBLE_EQ(bottom->max(), 4.25);
    EXPECT_DOUBLE_EQ(left->min(), 0);
    // The highest mean is 5, and five percent of headroom makes 5.25. The whisker on D2 reaches
    // only about 3 + 1.41.
    EXPECT_DOUBLE_EQ(left->max(), 1.05 * 5);
    EXPECT_EQ(left->titleText(), "Mean of Tail_DNA");

    // Another parameter rebuilds everything from the same doses.
    view.cbo_fields->setCurrentIndex(1);
    // The cell without Tail_DNA has a Tail_Length; the ignored one stays out.
    EXPECT_EQ(view.Points()[0].value.y, (1 + 2 + 3 + 4) / 4.0);
    EXPECT_EQ(view.Points()[3].value.y, std::nullopt);
}

TEST_F(MultiChartTest, ResponseCurveStatisticsAndNoErrorBars) {
    struct Case {
        int statistic;
        int percent;
        std::vector<std::optional<double>> y;
    };
    // D2 holds 2 and 4 and tells the last case from the first: the median averages them to 3,
    // while the 50th percentile picks an existing value, 4.
    const Case cases[] = {
        {kStatMedian, -1, {2, 3, 5, std::nullopt}},
        {kStatMaximum, -1, {3, 4, 5, std::nullopt}},
        {kStatMinimum, -1, {1, 2, 5, std::nullopt}},
        {kStatPercentile, 50, {2, 4, 5, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statistic);
        Tfrm_ResponseCurve view(nullptr, Sources(), kParameters, c.statistic, c.percent,
                                kNoErrorBar);
        ASSERT_EQ(view.Points().size(), 4u);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(view.Points()[i].value.y, c.y[i]) << i;
        EXPECT_EQ(view.ErrorBarCount(), 0);
    }
}

TEST_F(MultiChartTest, ClosedDatabaseIsReportedOnceAndDroppedFromTheCurve) {
    Tfrm_ResponseCurve view(nullptr, Sources(), kParameters, kStatMean, -1, kNoErrorBar);
    // The view was built while the database was open and finds out at its next rebuild, which the
    // change of field below sets off.
    Close(windowOne);
    view.cbo_fields->setCurrentIndex(1);
    EXPECT_EQ(Shown(), std::vector<std::string>{
                           "Response Curve|Data no longer available!  Database 'one' closed?"});
    // The lost source is removed for good. The remaining doses are numbered again from 1, and the
    // next rebuild has nothing left to report.
    ASSERT_EQ(view.Sources().size(), 1u);
    ASSERT_EQ(view.Points().size(), 2u);
    EXPECT_EQ(view.Points()[0].x, 1);
    EXPECT_EQ(view.Points()[0].label, "two:D3");
    view.cbo_fields->setCurrentIndex(0);
    EXPECT_EQ(Shown().size(), 1u);

    // One database is still open, so no message box appears. Only when the second is closed too
    // does the click end in one.
    view.ShowDatabase1Click();
    EXPECT_EQ(Shown().size(), 1u);
    Close(windowTwo);
    view.ShowDatabase1Click();
    EXPECT_EQ(Shown().back(), "Show Database|All databases used for the graph have been closed!");
}

TEST_F(MultiChartTest, CurveColoursStayByRunningPositionWithTheErrorBarsAfterTheDoses) {
    Tfrm_ResponseCurve view(nullptr, Sources(), kParameters, kStatMean, -1, kStdErrorErrorBar);
    view.show();
    EXPECT_EQ(view.ErrorBarColour(), QColor(Qt::black));
    {
        // Cancel has to discard a colour already given to a swatch; the check on point 0 below
        // relies on it.
        ColourAnswers cancel({{0, Qt::cyan}}, false);
        view.SeriesColour1Click();
        // D4 has no point and so no swatch, which puts the error bars at swatch 3 although they
        // come after four doses in the running order.
        EXPECT_EQ(cancel.titles, (QStringList{"one:D1", "one:D2", "two:D3", "Error Bars"}));
    }
    // Read after the cancelled dialog, as the colour that dose 1 must still have when its
    // neighbours are recoloured.
    const QColor automatic = view.PointColour(1);
    EXPECT_NE(view.PointColour(0), QColor(Qt::cyan));
    {
        ColourAnswers answers({{0, Qt::cyan}, {2, Qt::magenta}, {3, Qt::darkGreen}}, true);
        view.SeriesColour1Click();
    }
    // The rebuild makes the points anew, so the chosen colours have to be applied again from what
    // the view remembers.
    view.cbo_fields->setCurrentIndex(1);
    EXPECT_EQ(view.PointColour(0), QColor(Qt::cyan));
    EXPECT_EQ(view.PointColour(1), automatic);
    // two:D3 is the third dose; the entry after all four doses colours the bars.
    EXPECT_EQ(view.PointColour(2), QColor(Qt::magenta));
    EXPECT_EQ(view.ErrorBarColour(), QColor(Qt::darkGreen));
    // Counts the matches, since the loop would also pass if no entry carried that label.
    int checked = 0;
    for (QLegendMarker* m : view.Chart()->legend()->markers()) {
        if (m->label() == "one:D1") {
            EXPECT_EQ(m->labelBrush().color(), QColor(Qt::cyan));
            ++checked;
        }
    }
    EXPECT_EQ(checked, 1);
}

TEST_F(MultiChartTest, CurveRendersAndPrintsWithAHeaderWithoutStudy) {
    TARVINE_REQUIRE_PYTHON_MODULE("PIL");
    TARVINE_REQUIRE_TOOL("pdftotext");
    Tfrm_ResponseCurve view(nullptr, Sources(), kParameters, kStatMean, -1, kStdDevErrorBar);
    view.resize(800, 600);
    {
        // Swatches 0 to 2 are the doses with values and 3 is the error bars. The colours are far
        // enough apart that no pixel can count for two of them: red and orange, the closest pair,
        // differ by 140 in green.
        ColourAnswers answers({{0, QColor(255, 0, 0)},
                               {1, QColor(0, 0, 255)},
                               {2, QColor(0, 200, 0)},
                               {3, QColor(255, 140, 0)}},
                              true);
        view.SeriesColour1Click();
    }
    const auto counts =
        PixelsNear(Render(view), dir / "curve.png",
                   {QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 200, 0), QColor(255, 140, 0)});
    ASSERT_EQ(counts.size(), 4u);
    for (long n : counts)
        EXPECT_GT(n, 20);

    // Has to be set up before Print is clicked, as it replaces the preview that the command would
    // open.
    PdfPreview preview(dir / "curve.pdf");
    view.Print1Click();
    const std::string text = preview.Text();
    EXPECT_TRUE(std::regex_search(
        text, std::regex(R"(UserName: LAB\\jdoe +\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
        << text;
    EXPECT_EQ(text.find("Study"), std::string::npos) << text;
    EXPECT_NE(text.find("Mean of Tail_DNA"), std::string::npos) << text;
    EXPECT_NE(text.find("one:D1"), std::string::npos) << text;
}

TEST_F(MultiChartTest, ThreeDRowsInLauncherOrderOverOneSharedRange) {
    Tfrm_3DHistogram view(nullptr, Sources({"D1", "D2"}, {"D3", "D4"}), kParameters);
    const auto& rows = view.Rows().rows;
    ASSERT_EQ(rows.size(), 4u);
    const char* titles[] = {"one:D1", "one:D2", "two:D3", "two:D4"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rows[i].title, titles[i]);
    // D4 has no values and brings 0 into the range.
    EXPECT_EQ(view.Minimum(), 0);
    EXPECT_EQ(view.Maximum(), 5);
    const std::vector<std::vector<double>> values{{1, 2, 3}, {2, 4}, {5}, {}};
    for (std::size_t i = 0; i < 4; ++i) {
        HistogramSeries expected;
        // The same 20 classes from 0 to 5 for every row, also for the empty one. A range taken
        // from each row's own values would put equal values into different classes.
        FillHistogramSeries(expected, values[i], 20, 5, 0, false);
        EXPECT_EQ(rows[i].classes, expected) << titles[i];
    }
    EXPECT_EQ(view.LegendEntries(), (QStringList{"one:D1", "one:D2", "two:D3", "two:D4"}));
    // The classes are 0.25 wide, so no two values of a row share one. The highest count is 1, with
    // five percent of headroom.
    EXPECT_DOUBLE_EQ(view.Axes().leftMaximum, 1.05);

    view.cbo_percent->click();
    EXPECT_EQ(view.Axes().leftMaximum, 103);
    // Percentages are per row.
    std::int64_t sum = 0;
    // Row 1 is one:D2, whose two values fall into separate classes of 50 percent each. Measured
    // against all six values, the row would add up to only about 33.
    for (const auto& p : view.Rows().rows[1].classes)
        sum += p.y;
    EXPECT_EQ(sum, 100);
}

TEST_F(MultiChartTest, ThreeDDropsAClosedDatabaseAndKeepsChosenColours) {
    Tfrm_3DHistogram view(nullptr, Sources(), kParameters);
    {
        // Unlike the curve, this view lists the empty D4 as well, so swatch 3 is a row here and
        // not the error bars.
        ColourAnswers answers({{0, Qt::cyan}, {3, Qt::magenta}}, true);
        view.SeriesColour1Click();
        EXPECT_EQ(answers.titles, (QStringList{"one:D1", "one:D2", "two:D3", "two:D4"}));
    }
    view.cbo_fields->setCurrentIndex(1);
    EXPECT_EQ(view.RowColour(0), QColor(Qt::cyan));
    EXPECT_EQ(view.RowColour(3), QColor(Qt::magenta));

    Close(windowOne);
    view.cbo_fields->setCurrentIndex(0);
    EXPECT_EQ(Shown(), std::vector<std::string>{
                           "3D Histogram|Data no longer available!  Database 'one' closed?"});
    ASSERT_EQ(view.Rows().rows.size(), 2u);
    EXPECT_EQ(view.Rows().rows[0].title, "two:D3");
    EXPECT_EQ(view.Minimum(), 0);
    // The range is worked out again from the rows that are left: the 5 of D3 and the 0 that the
    // empty D4 brings in.
    EXPECT_EQ(view.Maximum(), 5);
    // Colours go by position: the rows that moved up take the first colours.
    EXPECT_EQ(view.RowColour(0), QColor(Qt::cyan));
    view.spn_binsClick();
    // The redraw finds just the open database, so the closed one is not reported a second time.
    EXPECT_EQ(Shown().size(), 1u);
}

TEST_F(MultiChartTest, ThreeDRefusesAMinimumAboveTheMaximumAtRedraw) {
    Tfrm_3DHistogram view(nullptr, Sources(), kParameters);
    view.edit_min->setText("4");
    view.edit_max->setText("2");
    // The limits are compared when the chart is redrawn: after both edits and this click exactly
    // one box has appeared.
    view.spn_binsClick();
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0], "Histogram|Minimum value must be less than maximum value");
    // The refused limits do not reach the chart, which keeps a range in the right order and all
    // its rows.
    EXPECT_LE(view.Minimum(), view.Maximum());
    EXPECT_EQ(view.Rows().rows.size(), 4u);
}

TEST_F(MultiChartTest, ThreeDRendersEveryRowAndPrintsWithAHeaderWithoutStudy) {
    TARVINE_REQUIRE_PYTHON_MODULE("PIL");
    TARVINE_REQUIRE_TOOL("pdftotext");
    // D4 is left out so that each of the three rows has bars whose colour can be counted.
    Tfrm_3DHistogram view(nullptr, Sources({"D1", "D2"}, {"D3"}), kParameters);
    {
        ColourAnswers answers(
            {{0, QColor(255, 0, 0)}, {1, QColor(0, 0, 255)}, {2, QColor(0, 200, 0)}}, true);
        view.SeriesColour1Click();
    }
    const auto counts = PixelsNear(
        Render(view), dir / "hist3d.png",
        {QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 200, 0), QColor(255, 255, 255)});
    ASSERT_EQ(counts.size(), 4u);
    // The fourth count is white, the background, and is judged separately.
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(counts[i], 100) << i;
    EXPECT_LT(counts[3], 800 * 600); // not blank

    PdfPreview preview(dir / "hist3d.pdf");
    view.Print1Click();
    EXPECT_EQ(preview.title, "Print Frequency Histogram");
    const std::string text = preview.Text();
    EXPECT_TRUE(std::regex_search(
        text, std::regex(R"(UserName: LAB\\jdoe +\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
        << text;
    EXPECT_EQ(text.find("Study"), std::string::npos) << text;
    EXPECT_NE(text.find("3D Histogram of Tail_DNA"), std::string::npos) << text;
    EXPECT_NE(text.find("two:D3"), std::string::npos) << text;
    EXPECT_NE(text.find("FREQUENCY"), std::string::npos) << text;
}

// The 3-D view keeps its defaults in its own section of the same file.
TEST_F(MultiChartTest, ThreeDDefaultsRoundTripInTheirOwnSection) {
    Tfrm_3DHistogram view(nullptr, Sources(), kParameters);
    // The view takes ownership of the defaults, here kept in a file inside the temporary
    // directory.
    view.Defaults = std::make_unique<IniDefaultsFile>(dir / "Kelvane.def");
    view.edit_min->setText("1.50");
    view.edit_max->setText("4");
    view.spn_bins->setValue(5);
    // Stores the limits and the number of bins for the current parameter; the reset after it
    // brings back the range of the data.
    view.cmd_addClick();
    view.cmd_resetClick();
    // Shows that the reset took effect, so the 1.5 expected below can only have come back from the
    // stored defaults.
    EXPECT_EQ(view.Minimum(), 0);
    view.cmd_defaultsClick();
    EXPECT_EQ(view.Minimum(), 1.5);
    EXPECT_EQ(view.Maximum(), 4);
    EXPECT_EQ(view.spn_bins->value(), 5);
    ASSERT_EQ(view.Rows().rows.size(), 4u);
    // Five bins give seven classes, two more than the number set.
    EXPECT_EQ(view.Rows().rows[0].classes.size(), 7u);
    const std::string text = testsupport::readFile(dir / "Kelvane.def");
    EXPECT_NE(text.find("[3d Histogram]"), std::string::npos) << text;
    // Minimum, maximum and bins in that order. The typed "1.50" is stored as a number and loses
    // its last zero.
    EXPECT_NE(text.find("Tail_DNA=1.5;4;5"), std::string::npos) << text;
    EXPECT_TRUE(Shown().empty());
}

TEST_F(MultiChartTest, DraggingTheMouseTurnsTheThreeDChart) {
    Tfrm_3DHistogram view(nullptr, Sources(), kParameters);
    view.resize(600, 500);
    view.show();
    QWidget* plot = view.DBChart1;
    // The mouse goes 30 to the right and 10 up; y grows downwards, so an upward move lowers it.
    const QPointF start(100, 100), end(130, 90);
    QMouseEvent press(QEvent::MouseButtonPress, start, plot->mapToGlobal(start), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(plot, &press);
    // A move event has no button that changed; the held left button appears in the set of pressed
    // buttons, and that is what makes it a drag.
    QMouseEvent move(QEvent::MouseMove, end, plot->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(plot, &move);
    // One degree for each pixel. The rotation starts at 350 and wraps at 360, so it ends at 20;
    // moving up raises the elevation from 339 to 349.
    EXPECT_EQ(view.View().rotation, (350 + 30) % 360);
    EXPECT_EQ(view.View().elevation, 339 + 10);
}

TEST_F(MultiChartTest, OptionsSetTheCurvesTitleLegendAndAxes) {
    Tfrm_ResponseCurve view(nullptr, Sources(), kParameters, kStatMean, -1, kNoErrorBar);
    view.show();
    EXPECT_TRUE(view.Chart()->legend()->isVisible());
    const auto saved = Tfrm_ChartOptions::Run;
    Tfrm_ChartOptions::Run = [](Tfrm_ChartOptions& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Response Curve Options");
        EXPECT_EQ(dialog.spn_rotation, nullptr); // no 3-D view to set
        // The dialog opens with the automatic maximum, 5 * 1.05.
        EXPECT_DOUBLE_EQ(dialog.edit_leftMax->value(), 5.25);
        dialog.edit_title->setText("Tail DNA by dose");
        dialog.edit_leftMax->setValue(10);
        dialog.chk_legend->setChecked(false);
        return true;
    };
    view.Options1Click();
    Tfrm_ChartOptions::Run = saved;
    EXPECT_EQ(view.Chart()->title(), "Tail DNA by dose");
    EXPECT_FALSE(view.Chart()->legend()->isVisible());
    // A maximum set by hand is used as it is, without the five percent added to an automatic one.
    EXPECT_EQ(Axis(view.Chart(), Qt::Vertical)->max(), 10);
}

// The texts a chart's scene draws, as the user reads them.
std::vector<std::pair<QString, QRectF>> DrawnTexts(QChart* chart) {
    std::vector<std::pair<QString, QRectF>> texts;
    // The scene lists the child items too, so the title, the axis texts and the legend labels all
    // turn up here. Hidden ones are passed over because the user does not see them.
    for (QGraphicsItem* item : chart->scene()->items()) {
        if (!item->isVisible())
            continue;
        // Qt draws text through two unrelated item classes, and both have to be tried. The
        // rectangles are in scene coordinates, whichever item the text belongs to.
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item))
            texts.emplace_back(text->toPlainText(), text->sceneBoundingRect());
        else if (auto* simple = dynamic_cast<QGraphicsSimpleTextItem*>(item))
            texts.emplace_back(simple->text(), simple->sceneBoundingRect());
    }
    return texts;
}

// Two databases with long names at the curve's opening size: the title's
// lines and every legend entry are drawn whole inside the chart, and no
// markup shows, on screen or in the options.
TEST_F(MultiChartTest, CurveTitleAndLegendFitWithTwoDatabases) {
    auto sources = Sources();
    sources[0].name = "/home/lab/assays/2024/study_0415_rat_liver_DECODED.qdb";
    sources[1].name = "/home/lab/assays/2024/study_0416_rat_liver_DECODED.qdb";
    Tfrm_ResponseCurve view(nullptr, sources, kParameters, kStatMean, -1, kStdDevErrorBar);
    view.resize(700, 560);
    view.show();
    // Lets the pending show and layout events run before any positions are read.
    QApplication::processEvents();
    const QRectF chartArea = view.Chart()->sceneBoundingRect();
    const auto texts = DrawnTexts(view.Chart());
    // Whole, inside the chart and off the plot.
    auto drawnWhole = [&](const QString& wanted) {
        // The text must match exactly, so a label shortened with dots counts as missing. One unit
        // of slack around the chart absorbs rounding at its edge.
        for (const auto& [text, box] : texts)
            if (text == wanted)
                return chartArea.adjusted(-1, -1, 1, 1).contains(box) &&
                       !view.Chart()->plotArea().intersects(box);
        return false;
    };
    for (const auto& [text, box] : texts)
        EXPECT_FALSE(text.contains("<br>") || text.contains("&amp;")) << text.toStdString();
    QStringList titleLines;
    // The title is a single item with a line break inside. The pattern accepts a newline as well
    // as the Unicode line and paragraph separators.
    for (const auto& [text, box] : texts)
        if (text.startsWith("Mean of Tail_DNA"))
            titleLines = text.split(QRegularExpression("[\\n\\x{2028}\\x{2029}]"));
    EXPECT_EQ(titleLines, QStringList({"Mean of Tail_DNA", "with StdDev"}));
    for (const auto& point : view.Points()) {
        // A dose without a value has no legend entry to look for.
        if (point.value.y) {
            EXPECT_TRUE(drawnWhole(QString::fromStdString(point.label))) << point.label;
        }
    }

    const auto saved = Tfrm_ChartOptions::Run;
    QString offered;
    Tfrm_ChartOptions::Run = [&offered](Tfrm_ChartOptions& dialog) {
        offered = dialog.edit_title->text();
        return true;
    };
    view.Options1Click();
    Tfrm_ChartOptions::Run = saved;
    // The edit field has one line, so the break is offered as a space.
    EXPECT_EQ(offered, "Mean of Tail_DNA with StdDev");
    // Confirmed unchanged, the title keeps its two lines.
    EXPECT_EQ(view.Chart()->title(), "Mean of Tail_DNA<br>with StdDev");
}

TEST_F(MultiChartTest, OptionsChangeTheViewOfTheThreeDChart) {
    Tfrm_3DHistogram view(nullptr, Sources(), kParameters);
    // No stored or computed angles at the start: the view has the defaults of View3d, which the
    // dialog then shows as 339 and 350.
    EXPECT_EQ(view.View(), View3d{});
    const auto saved = Tfrm_ChartOptions::Run;
    Tfrm_ChartOptions::Run = [](Tfrm_ChartOptions& dialog) {
        EXPECT_EQ(dialog.spn_elevation->value(), 339);
        EXPECT_EQ(dialog.spn_rotation->value(), 350);
        dialog.spn_rotation->setValue(20);
        dialog.chk_legend->setChecked(false);
        return true;
    };
    view.Options1Click();
    Tfrm_ChartOptions::Run = saved;
    EXPECT_EQ(view.View().rotation, 20);
    // Switching the legend off leaves the list of entries empty.
    EXPECT_TRUE(view.LegendEntries().isEmpty());
}

TEST_F(MultiChartTest, TheMenuStartsWithTheOptionsOfTheView) {
    Tfrm_3DHistogram view(nullptr, Sources(), kParameters);
    QStringList names;
    for (const QAction* action : view.MainMenu->actions())
        names << action->objectName() + "=" + action->text();
    EXPECT_EQ(names, QStringList({"Options1=&Options", "SeriesColour1=Series &Colour",
                                  "Print1=&Print", "ShowDatabase1=Show Database"}));
    const auto saved = Tfrm_ChartOptions::Run;
    int shown = 0;
    // Answers with Cancel, as the test is only about the dialog being reached.
    Tfrm_ChartOptions::Run = [&shown](Tfrm_ChartOptions&) {
        ++shown;
        return false;
    };
    // Triggers the action itself and not the handler, which also proves that the two are
    // connected.
    view.findChild<QAction*>("Options1")->trigger();
    Tfrm_ChartOptions::Run = saved;
    EXPECT_EQ(shown, 1);
}

} // namespace multi_chart_views_gui_test
