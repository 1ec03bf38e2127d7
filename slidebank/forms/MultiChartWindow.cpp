/*
 * Keeps the list of databases behind a chart view, reads dataset values from them and prints the
 * chart, while derived classes supply the drawing and the dialogs through virtual methods.
 * Databases are reached through DataOf, because a window can vanish or lose its database while the
 * view lives on. DropClosedSources removes closed ones from the list; DatasetValues and
 * ShowDatabase1Click only pass over them. Print1Click hands title and foot line to RunPreview,
 * whose dialog calls back into PrintChart.
 */
#include "forms/MultiChartWindow.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "core/charts/dataset_rows.h"
#include "core/datasets/bound_sql.h"
#include "core/session/identity.h"
#include "core/stats/chart_texts.h"
#include "forms/ChartMenu.h"
#include "forms/ChartPrinter.h"
#include "forms/DatabaseWindowFront.h"
#include "forms/Tfrm_DatabaseComp.h"
#include "forms/Tfrm_MessageBox.h"
#include "forms/ViewerMessages.h"
#include "textfile/iso_date_time.h"

namespace {

constexpr const char* kAllClosedMessage = "All databases used for the graph have been closed!";
constexpr const char* kShowDatabaseCaption = "Show Database";
// Text height of the printed chart, in its units.
constexpr int kPrintTextPixels = 13;

} // namespace

std::function<const slidebank::ChartDatabase*(QWidget*)> MultiChartWindow::DataOf =
    [](QWidget* window) -> const slidebank::ChartDatabase* {
    auto* database = qobject_cast<Tfrm_DatabaseComp*>(window);
    // The cast also gives null for a window of another class, so that case, too, counts as closed.
    if (database == nullptr || database->Db.EngineDatabase() == nullptr)
        return nullptr;
    return &database->ChartData();
};

std::function<void(MultiChartWindow*, const QString&, const QString&)>
    MultiChartWindow::RunPreview =
        [](MultiChartWindow* view, const QString& title, const QString& foot) {
            QPrinter printer(QPrinter::HighResolution);
            QPrintPreviewDialog preview(&printer, view->window());
            preview.setWindowTitle(title);
            // The dialog asks for painting again whenever it needs fresh pages. Capturing foot by
            // reference holds because exec() blocks until the dialog closes, and the connection
            // ends with the dialog in this same function.
            QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, view,
                             [view, &foot](QPrinter* p) { view->PrintChart(*p, foot); });
            preview.exec();
        };

MultiChartWindow::MultiChartWindow(QWidget* owner, std::vector<ChartSource> sources,
                                   const std::string& caption, const QString& previewTitle)
    : QWidget(owner), sources_(std::move(sources)), caption_(caption), previewTitle_(previewTitle) {
    // The handlers must not run before the derived constructor is done: SeriesColour1Click is pure
    // virtual here, and Options1Click leads to the pure virtual EditOptions.
    const ChartMenu menu = BuildChartMenu(this, {.options = [this] { Options1Click(); },
                                                 .seriesColour = [this] { SeriesColour1Click(); },
                                                 .print = [this] { Print1Click(); },
                                                 .showDatabase = [this] { ShowDatabase1Click(); }});
    MainMenu = menu.bar;
    Options1 = menu.options;
    SeriesColour1 = menu.seriesColour;
    Print1 = menu.print;
    ShowDatabase1 = menu.showDatabase;
    Panel1 = menu.panel;
    resize(500, 380);
}

void MultiChartWindow::DropClosedSources() {
    std::vector<ChartSource> kept;
    std::vector<std::string> closed;
    // With A, B and C in the list and B closed, kept becomes A, C and closed holds the name of B.
    // The name is copied because the old list is gone by the time it is shown.
    for (ChartSource& source : sources_) {
        if (!source.window || DataOf(source.window) == nullptr)
            closed.push_back(source.name);
        else
            kept.push_back(std::move(source));
    }
    // The list is replaced before the first message box. A box lets other events run, and a redraw
    // in that time must find the closed databases already gone, or it would report them again.
    sources_ = std::move(kept);
    for (const std::string& name : closed)
        ShowError("Data no longer available!  Database '" + name + "' closed?", caption_);
}

std::vector<double> MultiChartWindow::DatasetValues(const ChartSource& source,
                                                    const std::string& dataset,
                                                    const std::string& parameter) {
    // Checked anew on each call, since a database found open by DropClosedSources may have closed
    // in the meantime.
    const slidebank::ChartDatabase* data = source.window ? DataOf(source.window) : nullptr;
    if (data == nullptr)
        return {};
    // The dataset's name is first turned into a field and its values, and these then narrow the
    // measurement table to the rows that ParameterValues reads.
    const slidebank::DatasetFilterValues filter =
        slidebank::GetDatasetFilterValues(*data, dataset, source.datasetField, source.table);
    const slidebank::DatasetRows rows =
        slidebank::NarrowToDataset(*data, source.table, filter.fieldName, filter.values);
    if (slidebank::FindField(rows.fields, parameter).empty())
        return {};
    return slidebank::ParameterValues(*data, rows, parameter);
}

QColor MultiChartWindow::AutomaticColour(int position) {
    static const QColor kPalette[] = {
        {255, 0, 0},   {0, 128, 0},   {255, 215, 0}, {0, 0, 255},   {128, 128, 128},
        {255, 0, 255}, {0, 128, 128}, {0, 0, 128},   {128, 0, 0},   {50, 205, 50},
        {128, 128, 0}, {128, 0, 128}, {0, 191, 255}, {255, 140, 0}, {70, 70, 70},
    };
    // The count is made a signed int so that a negative position keeps its sign in the remainder
    // below.
    const int count = int(std::size(kPalette));
    // The 15 colours repeat in both directions: position 17 gives index 2, and position -1 gives a
    // remainder of -1, then 14, the last colour.
    return kPalette[((position % count) + count) % count];
}

int MultiChartWindow::DatasetCount() const {
    int count = 0;
    for (const ChartSource& source : sources_)
        count += int(source.datasets.size());
    return count;
}

QString MultiChartWindow::GetPrintHeader() const {
    return QString::fromStdString(
        slidebank::ChartPrintHeader(slidebank::GetDomainUserName(), std::nullopt,
                                    textfile::IsoDateTime(textfile::CurrentDateTime())));
}

void MultiChartWindow::Options1Click() {
    EditOptions();
}

void MultiChartWindow::Print1Click() {
    RunPreview(this, previewTitle_, GetPrintHeader());
}

void MultiChartWindow::PrintChart(QPrinter& printer, const QString& foot) {
    QPainter painter(&printer);
    // The painter stays inactive when the printer cannot start a job; nothing is drawn then.
    if (!painter.isActive())
        return;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // The margins are percentages of the printable area: a margin of 10 on a width of 5000 pixels
    // starts the chart at 500. Only width and height of the page are used, because the painter's
    // origin already lies at the corner of the printable area. Multiplying before dividing keeps
    // the whole-number result exact to the pixel.
    const QRect area(
        page.width() * ChartPrinter::kMarginLeft / 100,
        page.height() * ChartPrinter::kMarginTop / 100,
        page.width() * (100 - ChartPrinter::kMarginLeft - ChartPrinter::kMarginRight) / 100,
        page.height() * (100 - ChartPrinter::kMarginTop - ChartPrinter::kMarginBottom) / 100);
    QFont font = this->font();
    font.setPointSizeF(9);
    painter.setFont(font);
    // Two line heights leave space above and below the centred foot line. Measuring against the
    // printer gives the height in its own pixels.
    const int footHeight = foot.isEmpty() ? 0 : QFontMetrics(font, &printer).height() * 2;
    const QRectF chartArea(area.left(), area.top(), area.width(), area.height() - footHeight);
    // The chart is drawn in screen-like units scaled onto the page, so its
    // texts keep their proportions.
    const double scale = chartArea.width() / ChartPrinter::kPrintLogicalWidth;
    // The shift, the scale and the chart's font are undone by restore(), since the foot line is
    // placed in printer pixels and uses the 9-point font.
    painter.save();
    painter.translate(chartArea.topLeft());
    painter.scale(scale, scale);
    // Texts sized in the chart's own units, whatever the printer's resolution.
    QFont chartFont = this->font();
    chartFont.setPixelSize(kPrintTextPixels);
    painter.setFont(chartFont);
    // The height is divided by the scale to stay in chart units: with a logical width of 800, an
    // area of 4000 by 3000 pixels has scale 5 and is painted as 800 by 600.
    PaintChart(painter, QRectF(0, 0, ChartPrinter::kPrintLogicalWidth, chartArea.height() / scale));
    painter.restore();
    if (!foot.isEmpty()) {
        painter.setPen(Qt::black);
        painter.drawText(QRectF(area.left(), chartArea.bottom(), area.width(), footHeight),
                         Qt::AlignCenter, foot);
    }
}

void MultiChartWindow::ShowDatabase1Click() {
    // The first database still open is shown. Closed ones stay in the list, so the next
    // DropClosedSources can still report them.
    for (const ChartSource& source : sources_) {
        if (!source.window || DataOf(source.window) == nullptr)
            continue;
        ShowDatabaseWindow(source.window);
        return;
    }
    ShowError(kAllClosedMessage, kShowDatabaseCaption);
}

void MultiChartWindow::ShowError(const std::string& text, const std::string& caption) {
    GetMessageBox()->Execute(text, caption, viewer_messages::kStopBox);
}

char MultiChartWindow::DecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    // The result is a single char, so a decimal point that is longer or not ASCII, such as the
    // Arabic U+066B, falls back to '.'; a comma is kept.
    return point.size() == 1 && point[0].unicode() < 0x80 ? char(point[0].unicode()) : '.';
}

void MultiChartWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // Called last, so that nothing here touches the view after the launcher's handler has run.
    if (OnClose)
        OnClose(this);
}
