// The histogram and bar chart views on a small SQLite database, driven
// offscreen: what they draw (judged from the PNG by Python/PIL), what they
// print (judged from the PDF by pdftotext), their range rules and their
// close protocol.
#include "chart_fixture.h"

#include "core/session/identity.h"
#include "core/stats/histogram_classes.h"
#include "core/stats/histogram_range.h"
#include "core/stats/ini_defaults_file.h"
#include "forms/ChartPrinter.h"
#include "forms/Tfrm_Bar.h"
#include "forms/Tfrm_Histogram.h"
#include "platform/msgbox_script.h"
#include "platform/window_handles.h"

#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QSpinBox>
#include <QValueAxis>
#include <QWidget>
#include <gtest/gtest.h>
#include <testsupport/testsupport.h>

#include "testsupport/std_regex.h"
#include <cmath>

#include "forms/CategoryLabels.h"

using namespace slidebank;

namespace chart_views_gui_test {

// The database window as the views see it: an owner whose caption names the
// file.
struct Owner {
    QWidget window;
    explicit Owner(const std::string& path) {
        window.setWindowTitle(QString::fromStdString("Database Open: " + path));
    }
};

QBarCategoryAxis* BottomAxis(QChart* chart) {
    const auto axes = chart->axes(Qt::Horizontal);
    return axes.isEmpty() ? nullptr : qobject_cast<QBarCategoryAxis*>(axes.front());
}

QValueAxis* LeftAxis(QChart* chart) {
    const auto axes = chart->axes(Qt::Vertical);
    return axes.isEmpty() ? nullptr : qobject_cast<QValueAxis*>(axes.front());
}

std::vector<double> Heights(QBarSet* set) {
    std::vector<double> out;
    for (int i = 0; i < set->count(); ++i)
        out.push_back(set->at(i));
    return out;
}

// Renders the chart as a PNG of a fixed size and returns the file and the
// row just above the bottom of the plot area.
int RenderPng(ChartWindow& view, const std::filesystem::path& png) {
    view.resize(1000, 700);
    view.show();
    QApplication::processEvents();
    const QImage image = view.ChartView()->grab().toImage();
    EXPECT_TRUE(image.save(QString::fromStdString(png.string()), "PNG"));
    return int(view.Chart()->plotArea().bottom()) - 3;
}

// Python's view of the PNG: share of pixels that are not white, and the
// number of separate runs of red-ish pixels on one row (one per bar).
struct PngVerdict {
    double inked = 0;
    int redRuns = 0;
};
PngVerdict JudgePng(const std::filesystem::path& png, int row) {
    const auto r = testsupport::runPython(R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert('RGB')
w, h = im.size
px = im.load()
inked = sum(1 for y in range(h) for x in range(w) if px[x, y] != (255, 255, 255)) / (w * h)
y = int(sys.argv[2])
runs, inside = 0, False
for x in range(w):
    r, g, b = px[x, y]
    red = r > 180 and g < 90 and b < 90
    if red and not inside:
        runs += 1
    inside = red
print(inked, runs)
)",
                                          {png.string(), std::to_string(row)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    PngVerdict v;
    std::istringstream(r.out) >> v.inked >> v.redRuns;
    return v;
}

std::string PdfText(const std::filesystem::path& pdf) {
    const auto r = testsupport::run({"pdftotext", "-layout", pdf.string(), "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

// Prints through the view's Print command into a PDF file.
struct PdfPreview {
    std::filesystem::path file;
    decltype(ChartPrinter::RunPreview) saved = ChartPrinter::RunPreview;
    QString title;
    explicit PdfPreview(std::filesystem::path f) : file(std::move(f)) {
        ChartPrinter::RunPreview = [this](QChartView* view, const QString& t, const QString& foot) {
            title = t;
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(file.string()));
            ChartPrinter::Print(view, printer, foot);
        };
    }
    ~PdfPreview() { ChartPrinter::RunPreview = saved; }
};

class ChartViewsTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::filesystem::path file = dir / "run1.qdb";
    platform::MessageBoxScript boxes;

    void SetUp() override {
        CurrentDomainName = "LAB";
        CurrentUserName = "jdoe";
    }
    std::vector<std::string> Shown() const {
        std::vector<std::string> out;
        for (const auto& b : boxes.Shown())
            out.push_back(b.caption + "|" + b.text);
        return out;
    }
};

const std::vector<std::string> kParameters{"Tail_DNA", "Tail_Length"};

TEST_F(ChartViewsTest, HistogramDrawsBinsPlusTwoClassesOfTheDatasetAndRendersThem) {
    TARVINE_REQUIRE_PYTHON_MODULE("PIL");
    ChartFixture db(file, FieldLayout::Current, FortyAndTenCells());
    Owner owner(file.string());
    Tfrm_Histogram view(&owner.window, {&db, "DATA"}, kParameters, "Slide 3",
                        std::vector<std::string>{"A"}, "Slide");

    EXPECT_EQ(view.windowTitle().toStdString(), "Frequency Histogram of DATA : run1.qdb;Slide 3");
    EXPECT_EQ(view.cbo_fields->currentText(), "Tail_DNA");
    EXPECT_EQ(view.spn_bins->value(), 20);
    EXPECT_FALSE(view.cbo_percent->isChecked());
    // The data's full range in both fields: (id mod 17) + 0.5 over ids 1..40.
    EXPECT_EQ(view.edit_min->text(), "0.5");
    EXPECT_EQ(view.edit_max->text(), "16.5");
    EXPECT_EQ(view.lbl_min->text(), "0.5");
    EXPECT_EQ(view.lbl_width->text(), "Bin Width: 0.80");

    QBarSet* set = view.HistogramSet();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->count(), 22);
    const auto heights = Heights(set);
    EXPECT_EQ(std::accumulate(heights.begin(), heights.end(), 0.0), 40.0);
    EXPECT_EQ(heights.front(), 0.0);
    EXPECT_EQ(heights.back(), 0.0);
    QBarCategoryAxis* bottom = BottomAxis(view.Chart());
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(bottom->count(), 22);
    EXPECT_EQ(bottom->titleText(), "Tail_DNA");
    EXPECT_EQ(bottom->at(0), "&lt;0.5");
    EXPECT_EQ(bottom->at(21), "&gt;16.5");
    QValueAxis* left = LeftAxis(view.Chart());
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->titleText(), "FREQUENCY");
    EXPECT_DOUBLE_EQ(left->max(), 1.05 * *std::max_element(heights.begin(), heights.end()));

    const auto png = dir / "histogram.png";
    const int row = RenderPng(view, png);
    const PngVerdict v = JudgePng(png, row);
    EXPECT_GT(v.inked, 0.05);
    // Adjacent bars touch but keep their black edges: one red run per class
    // that holds a value.
    EXPECT_EQ(v.redRuns,
              std::count_if(heights.begin(), heights.end(), [](double h) { return h > 0; }));
    EXPECT_TRUE(Shown().empty());
}

TEST_F(ChartViewsTest, HistogramRangeRules) {
    ChartFixture db(file, FieldLayout::Current, FortyAndTenCells());
    Owner owner(file.string());
    Tfrm_Histogram view(&owner.window, {&db, "DATA"}, kParameters, "", std::nullopt, "Slide");
    EXPECT_EQ(view.windowTitle().toStdString(), "Frequency Histogram of DATA : run1.qdb");

    // A typed range survives a redraw for any other reason, with percentages
    // on a left axis that ends at 103.
    view.edit_min->setText("2");
    view.edit_max->setText("10");
    view.cbo_percent->click();
    EXPECT_EQ(view.Minimum(), 2.0);
    EXPECT_EQ(view.Maximum(), 10.0);
    EXPECT_EQ(LeftAxis(view.Chart())->max(), 103.0);
    EXPECT_EQ(LeftAxis(view.Chart())->titleText(), "FREQUENCY (%)");

    // A typed minimum above the maximum is refused when confirmed ...
    view.edit_min->setText("12");
    view.ConfirmMinimumField(false);
    EXPECT_EQ(view.edit_min->text(), "2");
    // ... and an equal one is accepted: one bin of zero width.
    view.edit_min->setText("10");
    view.ConfirmMinimumField(false);
    EXPECT_EQ(view.Minimum(), 10.0);
    EXPECT_EQ(view.Maximum(), 10.0);
    ASSERT_NE(view.HistogramSet(), nullptr);

    // A redraw that meets an inverted range never counts over it: refused
    // with the message, and the data's range is drawn.
    view.edit_min->setText("15");
    view.edit_max->setText("3");
    view.cbo_percent->click();
    EXPECT_EQ(view.Minimum(), 0.5);
    EXPECT_EQ(view.Maximum(), 16.5);
    ASSERT_NE(view.HistogramSet(), nullptr);
    EXPECT_EQ(view.HistogramSet()->count(), 22);

    // A field that is no number is reported and takes the data's value.
    view.edit_max->setText("abc");
    view.cmd_resetClick();
    view.edit_max->setText("abc");
    view.cbo_fieldsChange(&view);
    EXPECT_EQ(view.edit_max->text(), "16.5");

    // Another parameter starts from its own range.
    view.edit_min->setText("5");
    view.cbo_fields->setCurrentIndex(1);
    EXPECT_EQ(view.edit_min->text(), "1");
    EXPECT_EQ(view.edit_max->text(), "50");

    EXPECT_EQ(Shown(),
              (std::vector<std::string>{std::string("Histogram|") + kMinimumAboveMaximumMessage,
                                        std::string("Histogram|") + kMinimumAboveMaximumMessage,
                                        std::string("Histogram|") + kInvalidMaximumMessage}));
    for (const auto& b : boxes.Shown())
        EXPECT_EQ(b.flags, 0x2010u);
}

TEST_F(ChartViewsTest, ATypedMinimumAndTheSpinnerApplyInOneRedraw) {
    ChartFixture db(file, FieldLayout::Current, FortyAndTenCells());
    Owner owner(file.string());
    Tfrm_Histogram view(&owner.window, {&db, "DATA"}, kParameters, "", std::nullopt, "Slide");
    view.edit_min->setFocus();
    view.edit_min->setText("4.");
    QKeyEvent key(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5");
    QApplication::sendEvent(view.edit_min, &key);
    view.spn_bins->setValue(8);
    EXPECT_EQ(view.Minimum(), 4.5);
    EXPECT_EQ(view.HistogramSet()->count(), 10);
    EXPECT_EQ(view.lbl_width->text(), "Bin Width: 1.50");
}

TEST_F(ChartViewsTest, DefaultsRoundTripThroughTheDefaultsFile) {
    ChartFixture db(file, FieldLayout::Current, FortyAndTenCells());
    Owner owner(file.string());
    Tfrm_Histogram view(&owner.window, {&db, "DATA"}, kParameters, "", std::nullopt, "Slide");
    view.Defaults = std::make_unique<IniDefaultsFile>(dir / "Kelvane.def");
    view.cmd_defaultsClick();
    view.edit_min->setText("2.50");
    view.edit_max->setText(" 12 ");
    view.spn_bins->setValue(25);
    view.cmd_addClick();
    view.cmd_resetClick();
    view.cmd_defaultsClick();
    EXPECT_EQ(view.Minimum(), 2.5);
    EXPECT_EQ(view.Maximum(), 12.0);
    EXPECT_EQ(view.spn_bins->value(), 25);
    EXPECT_EQ(view.HistogramSet()->count(), 27);
    EXPECT_NE(testsupport::readFile(dir / "Kelvane.def").find("Tail_DNA=2.5;12;25"),
              std::string::npos);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Use default|No default for this parameter!"}));
}

TEST_F(ChartViewsTest, PrintPutsTheHeaderInTheFootOfThePrintedChartOnly) {
    TARVINE_REQUIRE_TOOL("pdftotext");
    ChartFixture db(file, FieldLayout::Current, FortyAndTenCells(), "S1");
    Owner owner(file.string());
    Tfrm_Histogram view(&owner.window, {&db, "DATA"}, kParameters, "Slide 3",
                        std::vector<std::string>{"A"}, "Slide");
    view.resize(800, 600);
    PdfPreview preview(dir / "histogram.pdf");
    view.Print1Click();
    EXPECT_EQ(preview.title, "Print Frequency Histogram");

    const std::string text = PdfText(preview.file);
    EXPECT_TRUE(std::regex_search(
        text, std::regex(R"(UserName: LAB\\jdoe +Study: S1 +\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
        << text;
    EXPECT_NE(text.find("Frequency Histogram of Tail_DNA"), std::string::npos) << text;
    EXPECT_NE(text.find("run1.qdb;Slide 3"), std::string::npos) << text;
    EXPECT_NE(text.find("FREQUENCY"), std::string::npos) << text;
    EXPECT_NE(text.find(">16.5"), std::string::npos) << text;
    EXPECT_NE(text.find("<0.5"), std::string::npos) << text;
    // Nothing of the header stands on the chart on screen.
    EXPECT_EQ(view.Chart()->title().indexOf("UserName"), -1);
}

TEST_F(ChartViewsTest, BarChartShowsOneBarPerCellInKeyOrder) {
    TARVINE_REQUIRE_PYTHON_MODULE("PIL");
    ChartFixture db(file, FieldLayout::Current, FortyAndTenCells());
    Owner owner(file.string());
    Tfrm_Bar view(&owner.window, {&db, "DATA"}, kParameters, "A", std::vector<std::string>{"A"},
                  "Slide");
    EXPECT_EQ(view.windowTitle().toStdString(), "Bar Chart of DATA : run1.qdb;A");
    ASSERT_NE(view.BarSet(), nullptr);
    ASSERT_EQ(view.BarSet()->count(), 40);
    QBarCategoryAxis* bottom = BottomAxis(view.Chart());
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(bottom->at(0), "1");
    EXPECT_EQ(bottom->at(39), "40");
    EXPECT_EQ(bottom->titleText(), "ID");
    EXPECT_EQ(bottom->labelsAngle(), 0);
    EXPECT_EQ(view.BarSet()->at(0), 1.5);
    EXPECT_EQ(LeftAxis(view.Chart())->titleText(), "Tail_DNA");
    EXPECT_DOUBLE_EQ(LeftAxis(view.Chart())->max(), 1.05 * 16.5);

    const auto png = dir / "bars.png";
    const int row = RenderPng(view, png);
    const PngVerdict v = JudgePng(png, row);
    EXPECT_GT(v.inked, 0.05);
    EXPECT_EQ(v.redRuns, 40);

    view.cbo_name->click();
    bottom = BottomAxis(view.Chart());
    EXPECT_EQ(bottom->at(0), "cell1");
    EXPECT_EQ(bottom->titleText(), "Name");
    EXPECT_EQ(bottom->labelsAngle(), -90);
    view.cbo_fields->setCurrentIndex(1);
    EXPECT_EQ(LeftAxis(view.Chart())->titleText(), "Tail_Length");
    EXPECT_DOUBLE_EQ(LeftAxis(view.Chart())->max(), 1.05 * 40);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(ChartViewsTest, BarChartOfTheOlderLayoutAndItsPrintout) {
    TARVINE_REQUIRE_TOOL("pdftotext");
    std::vector<CellRow> cells = FortyAndTenCells();
    cells[0].ignored = true;
    cells[1].name = cells[2].name = "twin";
    ChartFixture db(file, FieldLayout::Older, cells, "OLD-7");
    Owner owner(file.string());
    Tfrm_Bar view(&owner.window, {&db, "DATA"}, {"TAIL_DNA"}, "", std::vector<std::string>{"A"},
                  "SLIDE");
    ASSERT_EQ(view.BarSet()->count(), 39);
    EXPECT_EQ(BottomAxis(view.Chart())->titleText(), "IDENTIFIER");
    view.cbo_name->click();
    EXPECT_EQ(BottomAxis(view.Chart())->titleText(), "NAME");
    // Two cells of one name keep a bar each.
    EXPECT_EQ(view.BarSet()->count(), 39);
    EXPECT_EQ(BottomAxis(view.Chart())->count(), 39);

    view.resize(800, 600);
    PdfPreview preview(dir / "bars.pdf");
    view.Print1Click();
    EXPECT_EQ(preview.title, "Print Bar Chart");
    const std::string text = PdfText(preview.file);
    EXPECT_NE(text.find("Bar Chart of TAIL_DNA"), std::string::npos) << text;
    // The header line is read from the foot of the page alone: the record
    // names, turned upright, outnumber the level texts and make pdftotext
    // read the whole page as turned.
    const auto info = testsupport::run({"pdfinfo", preview.file.string()});
    std::smatch size;
    ASSERT_TRUE(std::regex_search(info.out, size, std::regex(R"(Page size: +([\d.]+) x ([\d.]+))")))
        << info.out;
    const int width = int(std::stod(size[1])) + 1;
    const int height = int(std::stod(size[2]));
    // The chart fills the middle half of the page; the foot line ends it.
    const auto foot =
        testsupport::run({"pdftotext", "-layout", "-x", "0", "-y",
                          std::to_string(height * 71 / 100), "-W", std::to_string(width), "-H",
                          std::to_string(height * 8 / 100), preview.file.string(), "-"});
    EXPECT_TRUE(
        std::regex_search(foot.out, std::regex(R"(UserName: LAB\\jdoe +Study: OLD-7 +\d{4}-)")))
        << foot.out;
}

TEST_F(ChartViewsTest, SeriesColourIsKeptAcrossRedrawsAndACancelKeepsIt) {
    ChartFixture db(file, FieldLayout::Current, FortyAndTenCells());
    Owner owner(file.string());
    Tfrm_Bar view(&owner.window, {&db, "DATA"}, kParameters, "", std::nullopt, "Slide");
    EXPECT_EQ(view.BarSet()->color(), QColor(255, 0, 0));
    const auto saved = ChartWindow::ChooseColour;
    std::optional<QColor> answer = QColor(Qt::blue);
    ChartWindow::ChooseColour = [&answer](const QColor&, QWidget*) { return answer; };
    view.SeriesColour1Click();
    EXPECT_EQ(view.BarSet()->color(), QColor(Qt::blue));
    answer.reset();
    view.SeriesColour1Click();
    view.cbo_fields->setCurrentIndex(1);
    EXPECT_EQ(view.BarSet()->color(), QColor(Qt::blue));
    ChartWindow::ChooseColour = saved;
}

TEST_F(ChartViewsTest, AClosingViewAsksTheMainWindowToDeleteIt) {
    ChartFixture db(file, FieldLayout::Current, FortyAndTenCells());
    Owner owner(file.string());
    QWidget mainWindow;
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool viewAlive;
    };
    std::vector<Message> received;
    auto* view =
        new Tfrm_Histogram(&owner.window, {&db, "DATA"}, kParameters, "", std::nullopt, "Slide");
    QPointer<QWidget> alive(view);
    const HWND main = platform::RegisterWindow(
        &mainWindow, [&](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            received.push_back({message, wParam, lParam, !alive.isNull()});
            if (message == WM_MDIDESTROY)
                delete platform::ObjectOf(HWND(wParam));
            return 0;
        });
    view->OnClose = ChartWindow::PostDeletion(main);
    view->show();
    EXPECT_TRUE(view->close());
    // Still there after its own close handling ...
    ASSERT_FALSE(alive.isNull());
    const HWND handle = platform::HandleOf(view);
    EXPECT_NE(handle, HWND(0));
    QApplication::processEvents();
    // ... and deleted by the main window afterwards.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].message, WM_MDIDESTROY);
    EXPECT_EQ(received[0].wParam, WPARAM(handle));
    EXPECT_EQ(received[0].lParam, 0);
    EXPECT_TRUE(received[0].viewAlive);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(ChartViewsTest, ShowDatabaseBringsTheOwnerBack) {
    ChartFixture db(file, FieldLayout::Current, FortyAndTenCells());
    Owner owner(file.string());
    owner.window.showMinimized();
    Tfrm_Bar view(&owner.window, {&db, "DATA"}, kParameters, "", std::nullopt, "Slide");
    view.ShowDatabase1Click();
    EXPECT_FALSE(owner.window.isMinimized());
}

// The single-database views have no chart options: their menu starts with
// the series colour, and its commands reach the view.
TEST_F(ChartViewsTest, TheMenuHoldsTheViewsCommandsWithoutOptions) {
    ChartFixture db(file, FieldLayout::Current, FortyAndTenCells());
    Owner owner(file.string());
    Tfrm_Bar view(&owner.window, {&db, "DATA"}, kParameters, "", std::nullopt, "Slide");
    QStringList names;
    for (const QAction* action : view.MainMenu->actions())
        names << action->objectName() + "=" + action->text();
    EXPECT_EQ(names, QStringList({"SeriesColour1=Series &Colour", "Print1=&Print",
                                  "ShowDatabase1=Show Database"}));
    owner.window.showMinimized();
    view.findChild<QAction*>("ShowDatabase1")->trigger();
    EXPECT_FALSE(owner.window.isMinimized());
}

// The chart of a view rendered alone at a given size (as printing lays it
// out), and the category labels it shows with their boxes in the render's
// pixels.
struct ShownLabel {
    QString text;
    QRect box;
    int index; // of its category
};
std::vector<ShownLabel> RenderChartAt(ChartWindow& view, QSize size,
                                      const std::filesystem::path& png,
                                      const CategoryLabels*& labels) {
    QChart* chart = view.Chart();
    chart->resize(QSizeF(size));
    ChartPrinter::LayOut(chart);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        view.ChartView()->scene()->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)),
                                          QRectF(chart->pos(), QSizeF(size)));
    }
    EXPECT_TRUE(image.save(QString::fromStdString(png.string()), "PNG"));
    labels = BottomAxis(chart)->findChild<CategoryLabels*>();
    std::vector<ShownLabel> out;
    if (labels == nullptr)
        return out;
    for (std::size_t i = 0; i < labels->Items().size(); ++i) {
        QGraphicsSimpleTextItem* item = labels->Items()[i];
        if (item->isVisible())
            out.push_back({item->text(),
                           item->sceneBoundingRect().translated(-chart->pos()).toAlignedRect(),
                           int(i)});
    }
    return out;
}

// Python judges the render: every label box holds ink, and the strip
// between two neighbouring boxes is blank paper.
std::string JudgeLabels(const std::filesystem::path& png, const std::vector<ShownLabel>& shown,
                        bool turned) {
    std::string boxes;
    for (const auto& l : shown)
        boxes += std::to_string(l.box.left()) + "," + std::to_string(l.box.top()) + "," +
                 std::to_string(l.box.right()) + "," + std::to_string(l.box.bottom()) + ";";
    const auto r = testsupport::runPython(R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert('L')
px = im.load()
boxes = [tuple(map(int, b.split(','))) for b in sys.argv[2].split(';') if b]
turned = sys.argv[3] == '1'
bad = []
for i, (l, t, r, b) in enumerate(boxes):
    if not any(px[x, y] < 128 for x in range(l, r + 1) for y in range(t, b + 1)):
        bad.append('label %d has no ink' % i)
for i in range(len(boxes) - 1):
    l1, t1, r1, b1 = boxes[i]
    l2, t2, r2, b2 = boxes[i + 1]
    if l2 <= r1 + 1:
        bad.append('labels %d and %d overlap' % (i, i + 1))
        continue
    for x in range(r1 + 2, l2 - 1):
        for y in range(max(t1, t2), min(b1, b2) + 1):
            if px[x, y] < 200:
                bad.append('ink between labels %d and %d' % (i, i + 1))
                break
print(';'.join(bad) if bad else 'ok')
)",
                                          {png.string(), boxes, turned ? "1" : "0"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out.substr(0, r.out.find('\n'));
}

// A histogram in a small window: its class labels are whole (never "⋮"),
// thinned so that they keep apart, and its count axis ticks whole numbers.
TEST_F(ChartViewsTest, HistogramAt400x300KeepsLabelsReadableAndCountsWhole) {
    TARVINE_REQUIRE_PYTHON_MODULE("PIL");
    ChartFixture db(file, FieldLayout::Current, FortyAndTenCells());
    Owner owner(file.string());
    Tfrm_Histogram view(&owner.window, {&db, "DATA"}, kParameters, "Slide 3",
                        std::vector<std::string>{"A"}, "Slide");
    for (const int bins : {20, 5, 60}) {
        SCOPED_TRACE(bins);
        view.spn_bins->setValue(bins);
        const CategoryLabels* labels = nullptr;
        const auto png = dir / ("histogram_" + std::to_string(bins) + ".png");
        const auto shown = RenderChartAt(view, QSize(400, 300), png, labels);
        ASSERT_NE(labels, nullptr);
        QBarCategoryAxis* bottom = BottomAxis(view.Chart());
        EXPECT_FALSE(bottom->labelsVisible()) << "the axis's own labels would be cut";
        ASSERT_GE(shown.size(), 2u);
        EXPECT_LE(shown.size(), std::size_t(bins + 2));
        // Shown labels are the class labels as they are, the first and the
        // last among them.
        for (const auto& label : shown)
            EXPECT_EQ(label.text.toHtmlEscaped(), bottom->at(label.index));
        EXPECT_EQ(shown.front().index, 0);
        EXPECT_EQ(shown.back().index, bins + 1);
        EXPECT_EQ(JudgeLabels(png, shown, false), "ok");
        // The labels' band leaves the plot most of the chart.
        EXPECT_GT(view.Chart()->plotArea().height(), 120);

        QValueAxis* left = LeftAxis(view.Chart());
        ASSERT_NE(left, nullptr);
        EXPECT_EQ(left->tickType(), QValueAxis::TicksDynamic);
        EXPECT_EQ(left->tickAnchor(), 0);
        EXPECT_GE(left->tickInterval(), 1);
        EXPECT_EQ(left->tickInterval(), std::floor(left->tickInterval()));
        EXPECT_EQ(left->labelFormat(), "%d");
    }
    // Percentages keep their axis of 0 to 103.
    view.cbo_percent->click();
    QValueAxis* left = LeftAxis(view.Chart());
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->max(), 103);
    EXPECT_EQ(left->tickType(), QValueAxis::TicksFixed);
    EXPECT_TRUE(Shown().empty());
}

// Forty bars with horizontal IDs at 400 pixels: every k-th ID is shown whole
// and apart; the record names stay upright text turned by 270 degrees.
TEST_F(ChartViewsTest, BarChartLabelsThinInsteadOfTrailingOff) {
    TARVINE_REQUIRE_PYTHON_MODULE("PIL");
    ChartFixture db(file, FieldLayout::Current, FortyAndTenCells());
    Owner owner(file.string());
    Tfrm_Bar view(&owner.window, {&db, "DATA"}, kParameters, "A", std::vector<std::string>{"A"},
                  "Slide");
    for (const bool names : {false, true}) {
        SCOPED_TRACE(names);
        if (names)
            view.cbo_name->click();
        const CategoryLabels* labels = nullptr;
        const auto png = dir / (names ? "bar_names.png" : "bar_ids.png");
        const auto shown = RenderChartAt(view, QSize(400, 300), png, labels);
        ASSERT_NE(labels, nullptr);
        EXPECT_EQ(BottomAxis(view.Chart())->labelsAngle(), names ? -90 : 0);
        ASSERT_GE(shown.size(), 2u);
        for (const auto& label : shown)
            EXPECT_EQ(label.text.toStdString(),
                      (names ? "cell" : "") + std::to_string(1 + label.index));
        EXPECT_EQ(shown.back().index, 39);
        EXPECT_EQ(JudgeLabels(png, shown, names), "ok");
    }
    // Wide enough, every label is shown.
    const CategoryLabels* labels = nullptr;
    EXPECT_EQ(RenderChartAt(view, QSize(1600, 700), dir / "bar_wide.png", labels).size(), 40u);
}

// Range ends with many digits: the Min and Max boxes grow to show each
// number whole, from its first digit, and keep their designed width for
// short ones.
TEST_F(ChartViewsTest, MinAndMaxBoxesShowWholeNumbers) {
    std::vector<CellRow> cells;
    const double values[] = {0.000123456789012345, 12345.6789012345, 3.5, 77.25};
    for (int i = 0; i < 4; ++i)
        cells.push_back({i + 1, "cell" + std::to_string(i + 1), "A", values[i], 1.0 + i});
    ChartFixture db(file, FieldLayout::Current, cells);
    Owner owner(file.string());
    Tfrm_Histogram view(&owner.window, {&db, "DATA"}, kParameters, "", std::nullopt, "Slide");
    view.show();
    QApplication::processEvents();
    for (QLineEdit* box : {view.edit_min, view.edit_max}) {
        SCOPED_TRACE(box->objectName().toStdString());
        const QString text = box->text();
        ASSERT_GE(text.size(), 10) << text.toStdString();
        EXPECT_EQ(box->cursorPosition(), 0);
        EXPECT_GE(box->contentsRect().width(), box->fontMetrics().horizontalAdvance(text) + 4)
            << text.toStdString();
    }
    view.cbo_fields->setCurrentIndex(1); // Tail_Length: 1 to 4
    for (QLineEdit* box : {view.edit_min, view.edit_max}) {
        EXPECT_EQ(box->width(), 81);
        EXPECT_GE(box->contentsRect().width(), box->fontMetrics().horizontalAdvance(box->text()));
    }
}

} // namespace chart_views_gui_test
