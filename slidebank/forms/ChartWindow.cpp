/*
 * Holds what the single-dataset chart views share: the narrowed rows, the menu, an empty chart,
 * its titles, and the print, colour and close commands. The constructor sets up the frame but
 * draws no series. A change of colour stores the choice and calls Redraw, while printing hands the
 * chart on screen to ChartPrinter with a header made at that moment.
 */
#include "forms/ChartWindow.h"

#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QLocale>
#include <QSet>
#include <QVBoxLayout>

#include "core/session/identity.h"
#include "core/stats/chart_texts.h"
#include "forms/ChartMenu.h"
#include "forms/ChartPrinter.h"
#include "forms/DatabaseWindowFront.h"
#include "platform/msgbox.h"
#include "platform/window_handles.h"
#include "platform/winmsg.h"
#include "textfile/iso_date_time.h"

ChartWindow::ChartWindow(QWidget* owner, const ChartDataTable& dataTable,
                         const std::string& datasetName,
                         const std::optional<std::vector<std::string>>& values,
                         const std::string& datasetFieldName, const QString& previewTitle)
    : owner_(owner), database_(dataTable.database),
      rows_(slidebank::NarrowToDataset(*dataTable.database, dataTable.name, datasetFieldName,
                                       values)),
      previewTitle_(previewTitle) {
    // The options command is left empty, so the menu built here has no Options entry.
    const ChartMenu menu = BuildChartMenu(this, {.seriesColour = [this] { SeriesColour1Click(); },
                                                 .print = [this] { Print1Click(); },
                                                 .showDatabase = [this] { ShowDatabase1Click(); }});
    MainMenu = menu.bar;
    SeriesColour1 = menu.seriesColour;
    Print1 = menu.print;
    ShowDatabase1 = menu.showDatabase;
    Panel1 = menu.panel;
    chart_ = new QChart;
    chart_->legend()->hide();
    chart_->setBackgroundBrush(Qt::white);
    chartView_ = new QChartView(chart_, this);
    chartView_->setObjectName("DBChart1");
    chartView_->setRenderHint(QPainter::Antialiasing);
    menu.layout->addWidget(chartView_, 1);

    // A view without an owner gets its display name from an empty window title.
    path_ = slidebank::DatabaseDisplayName(owner != nullptr ? owner->windowTitle().toStdString()
                                                            : std::string());
    subTitle_ = slidebank::ChartSubTitle(path_, datasetName);
    resize(500, 380);
}

void ChartWindow::ClearChart() {
    chart_->removeAllSeries();
    // The loop runs over a list returned by value, so axes can be removed meanwhile. removeAxis
    // hands the axis back to the caller, hence the delete, which also takes along objects parented
    // to the axis, such as CategoryLabels.
    for (QAbstractAxis* axis : chart_->axes()) {
        chart_->removeAxis(axis);
        delete axis;
    }
}

void ChartWindow::SetChartTitle(const std::string& title) {
    // The title is HTML, bold above the subtitle, so both texts are escaped to keep a "<" or "&"
    // in a name readable.
    chart_->setTitle("<b>" + QString::fromStdString(title).toHtmlEscaped() + "</b><br>" +
                     QString::fromStdString(subTitle_).toHtmlEscaped());
}

QStringList ChartWindow::DistinctLabels(const std::vector<std::string>& labels) {
    QStringList out;
    QSet<QString> seen;
    for (const auto& label : labels) {
        // Axis labels are drawn as rich text: "<0.5" would read as a tag.
        QString text = QString::fromStdString(label).toHtmlEscaped();
        // Repeated labels get zero-width spaces until they are unique: "A", "A", "A" become "A",
        // "A" with one and "A" with two. They look alike but stay distinct, and the result has one
        // entry per input label, in the same order.
        while (seen.contains(text))
            text += QChar(0x200B);
        seen.insert(text);
        out << text;
    }
    return out;
}

// The callback only posts a message carrying the view's registered handle, so it returns before
// the main window handles it and closeEvent can finish first.
std::function<void(QWidget*)> ChartWindow::PostDeletion(HWND mainWindow) {
    return [mainWindow](QWidget* view) {
        PostMessage(mainWindow, WM_MDIDESTROY, platform::RegisterWindow(view), 0);
    };
}

void ChartWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // Called last: nothing here touches the view after the callback has run.
    if (OnClose)
        OnClose(this);
}

QString ChartWindow::GetPrintHeader() const {
    const char separator = DecimalSeparator();
    // Without an owner the header is made without study details, and the database is not read.
    const auto study =
        owner_ ? slidebank::PrintHeaderStudy(*database_, slidebank::CurrentSetupTable, separator)
               : std::nullopt;
    return QString::fromStdString(slidebank::ChartPrintHeader(
        slidebank::GetDomainUserName(), study, textfile::IsoDateTime(textfile::CurrentDateTime())));
}

void ChartWindow::SeriesColour1Click() {
    // A cancelled dialog gives no colour and leaves the present one; the chart is redrawn either
    // way.
    if (const auto chosen = ChooseColour(seriesColour_, this))
        seriesColour_ = *chosen;
    Redraw();
}

void ChartWindow::Print1Click() {
    ChartPrinter::RunPreview(chartView_, previewTitle_, GetPrintHeader());
}

void ChartWindow::ShowDatabase1Click() {
    if (owner_)
        ShowDatabaseWindow(owner_);
}

void ChartWindow::ShowError(const std::string& text, const std::string& caption) {
    platform::ShowMessageBox(text, caption, MB_TASKMODAL | MB_ICONSTOP | MB_OK);
}

char ChartWindow::DecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    // The result must fit one char: a locale with "," gives ',', while a decimal point outside
    // ASCII or of several characters falls back to '.'.
    return point.size() == 1 && point[0].unicode() < 0x80 ? char(point[0].unicode()) : '.';
}
