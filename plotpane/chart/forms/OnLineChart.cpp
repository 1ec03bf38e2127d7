/*
 * Wraps a chart engine in a Qt window: the host's calls go to the engine, which holds the traces,
 * and the window draws them as line series. A change does not draw at once but asks for a refresh,
 * and requests made before that refresh runs share it. The refresh pairs traces with chart lines
 * by address, through a map carried from one drawing to the next. Placement is read from one
 * settings folder, with a second as fallback, and then corrected to lie on a screen.
 */
#include "plotpane/OnLineChart.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include <exception>

#include "KeepOnScreen.h"
#include "chart_engine.h"
#include "chart_placement.h"
#include "plotpane/ChartOptions.h"
#include "plotpane/OverlayObjectRegions.h"
#include "plotpane/ZQImageViewWithOverlay.h"
#include "plotpane/plotpane.h"

namespace {

// Stored colours with the top bit name system colours: the chart knows the
// button face among them.
QColor ColourOf(std::int32_t stored) {
    // The unsigned copy keeps the top-bit test and the shifts free of sign effects: a stored -1
    // has the top bit set and takes the button colour.
    const auto value = std::uint32_t(stored);
    if (value & 0x80000000u)
        return QApplication::palette().color(QPalette::Button);
    // Red is the lowest byte: 0x000080FF gives red 255, green 128, blue 0.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

Qt::PenStyle QtPen(chart::PenStyle style) {
    switch (style) {
    case chart::PenStyle::Dash:
        return Qt::DashLine;
    case chart::PenStyle::Dot:
        return Qt::DotLine;
    case chart::PenStyle::DashDot:
        return Qt::DashDotLine;
    case chart::PenStyle::DashDotDot:
        return Qt::DashDotDotLine;
    case chart::PenStyle::Solid:
        // Solid leaves the switch for the return below, which also serves a value outside the
        // enumerators.
        break;
    }
    return Qt::SolidLine;
}

} // namespace

Tfrm_OnLineChart::Tfrm_OnLineChart(QWidget* owner) : QMainWindow(owner) {
    setObjectName("frm_OnLineChart");
    setWindowTitle("On-Line Chart");
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setGeometry(185, 526, 964, 369);
    auto* file = menuBar()->addMenu("&File");
    Print1 = file->addAction("&Print");
    file->addSeparator();
    Close1 = file->addAction("&Close");
    Channel1 = menuBar()->addAction("Channel Selection");

    auto* panel = new QWidget(this);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    tab_Selection = new QTabBar(panel);
    tab_Selection->setShape(QTabBar::RoundedWest);
    // The bar stays hidden and empty until SetSeparateTabs fills it; ShowSelectedRegion reports an
    // empty bar as -1.
    tab_Selection->setVisible(false);
    Chart1 = new QChart;
    Chart1->setTitle("");
    Chart1->legend()->setVisible(false);
    ChartView = new QChartView(Chart1, panel);
    layout->addWidget(tab_Selection);
    layout->addWidget(ChartView, 1);
    setCentralWidget(panel);
    BottomAxis = new QValueAxis;
    LeftAxis = new QValueAxis;
    RightAxis = new QValueAxis;
    // The chart takes ownership of these axes, and Refresh can attach lines only to axes the chart
    // already has.
    Chart1->addAxis(BottomAxis, Qt::AlignBottom);
    Chart1->addAxis(LeftAxis, Qt::AlignLeft);
    Chart1->addAxis(RightAxis, Qt::AlignRight);

    // The engine is constructed from the options form, so the form has to exist first.
    Options = new Tfrm_ChartOptions(this, this);
    Engine_ = std::make_unique<chart::OnLineChartEngine>(*Options);
    // The callback may capture this because the window owns the engine. The redraw it asks for
    // runs later from the event loop, not inside the engine's own call.
    Engine_->OnChanged = [this] { ScheduleRefresh(); };
    SetBackgroundColour(BackgroundColour_);

    connect(Print1, &QAction::triggered, this, &Tfrm_OnLineChart::cmd_printClick);
    connect(Close1, &QAction::triggered, this, [this] { close(); });
    connect(Channel1, &QAction::triggered, this, [this] { Options->show(); });
    connect(tab_Selection, &QTabBar::currentChanged, this,
            [this] { ShowSelectedRegion(Options->ChannelCount()); });
}

Tfrm_OnLineChart::~Tfrm_OnLineChart() {
    // The options form writes the last session while the chart it reads
    // colours from still stands.
    delete Options;
    // A QObject deleted by hand leaves its parent's child list, so the base destructor does not
    // delete the form again.
    Options = nullptr;
    // The host frees the chart; the exports must not reach the freed forms.
    if (frm_OnLineChart == this) {
        // Both pointers are cleared together: PLOTPANE_CloseDialogue tests only the options
        // pointer, the other exports test the chart's.
        frm_OnLineChart = nullptr;
        frm_ChartOptions = nullptr;
    }
}

void Tfrm_OnLineChart::SetTarvineImage(TZQImageViewWithOverlay* view) {
    OverlayView_ = view;
    if (view == nullptr) {
        // The engine holds a bare pointer to the adapter, so it must let go before the adapter is
        // destroyed.
        Engine_->SetRegionSource(nullptr);
        Regions_.reset();
        return;
    }
    // The handler is asked for on every read; a view the host has freed
    // since has no regions.
    const QPointer<TZQImageViewWithOverlay> watched(view);
    auto handler = [watched]() -> const TTarvineOverlayHandler* {
        return watched ? watched->GetOverlayHandler() : nullptr;
    };
    // Once the view is gone the count reads 0 and both object callbacks give null, which the
    // adapter turns into an empty optional.
    Regions_ = std::make_unique<plotpane::OverlayObjectRegions>(
        [handler] { return handler() ? handler()->RegionCount : 0; },
        [handler](int index) { return handler() ? handler()->GetOverlayObject(index) : nullptr; },
        [handler] { return handler() ? handler()->CurrentRegion : nullptr; });
    // The assignment above destroyed any previous adapter, so the engine needs the new pointer
    // before it next reads regions.
    Engine_->SetRegionSource(Regions_.get());
}

void Tfrm_OnLineChart::SetChartImage(MM_IMAGE_HANDLE image) {
    Engine_->SetChartImage(image);
}

void Tfrm_OnLineChart::UpdateChart(MM_IMAGE_HANDLE image, const MM_VECTOR& position,
                                   bool acquisition, int steppedDimension) {
    Engine_->UpdateChart(image, position, acquisition, steppedDimension);
}

void Tfrm_OnLineChart::EventInFrame() {
    Engine_->EventInFrame();
}

void Tfrm_OnLineChart::EventInFrame(const std::string& label) {
    Engine_->EventInFrame(label);
}

void Tfrm_OnLineChart::ClearChart() {
    Engine_->ClearChart();
}

void Tfrm_OnLineChart::chk_autoClick() {
    Engine_->Rescale();
}

void Tfrm_OnLineChart::SetChartLineType(int channelCount) {
    Engine_->SetChartLineType(channelCount);
}

// Copies the tab choice into the engine before asking it to show the region: -1 without tabs, 0
// for Channel, 1 for Ratio.
void Tfrm_OnLineChart::ShowSelectedRegion(int channelCount) {
    Engine_->SelectionTab = tab_Selection->count() == 0 ? -1 : tab_Selection->currentIndex();
    Engine_->ShowSelectedRegion(channelCount);
}

void Tfrm_OnLineChart::StartCharting(int channel, int, int) {
    Engine_->StartCharting(channel);
    show();
}

void Tfrm_OnLineChart::ProcessUpdateChart(MM_IMAGE_HANDLE image, int channelCount,
                                          int firstChannelLeaf, double x) {
    Engine_->ProcessUpdateChart(image, channelCount, firstChannelLeaf, x);
}

bool Tfrm_OnLineChart::CanFrameBeProcessed(MM_IMAGE_HANDLE image, const MM_VECTOR& position,
                                           int channelCount, int channelDimension) const {
    return Engine_->CanFrameBeProcessed(image, position, channelCount, channelDimension);
}

bool Tfrm_OnLineChart::IsFrameAcquired(MM_IMAGE_HANDLE image, const MM_VECTOR& position) const {
    return Engine_->IsFrameAcquired(image, position);
}

const std::vector<TLeafInfo>& Tfrm_OnLineChart::GetAcquiredFrames() const {
    return Engine_->GetAcquiredFrames();
}

// This and the other direct edits below ask for a redraw themselves instead of relying on
// OnChanged. If the engine reports the change too, RefreshPending_ merges the requests.
void Tfrm_OnLineChart::AddThisFrame(const std::string& name, MM_IMAGE_HANDLE image,
                                    int channelCount, int firstChannelLeaf, double x) {
    Engine_->AddThisFrame(name, image, channelCount, firstChannelLeaf, x);
    ScheduleRefresh();
}

void Tfrm_OnLineChart::DoSingleChannel(const std::string& name, int channel, int channelCount,
                                       MM_IMAGE_HANDLE image, int leaf, double x) {
    Engine_->DoSingleChannel(name, channel, channelCount, image, leaf, x);
    ScheduleRefresh();
}

void Tfrm_OnLineChart::DoRatioChannel(const std::string& name, int seriesBase,
                                      MM_IMAGE_HANDLE image, int channelCount, int numeratorLeaf,
                                      int denominatorLeaf, double x) {
    Engine_->DoRatioChannel(name, seriesBase, image, channelCount, numeratorLeaf, denominatorLeaf,
                            x);
    ScheduleRefresh();
}

void Tfrm_OnLineChart::AddThisFrame(const std::string& name, MM_IMAGE_HANDLE image, int leaf,
                                    int numeratorLeaf, int denominatorLeaf) {
    Engine_->AddThisFrame(name, image, leaf, numeratorLeaf, denominatorLeaf);
    ScheduleRefresh();
}

void Tfrm_OnLineChart::DoSingleChannel(const std::string& name, MM_IMAGE_HANDLE image, int leaf) {
    Engine_->DoSingleChannel(name, image, leaf);
    ScheduleRefresh();
}

void Tfrm_OnLineChart::DoRatioChannel(const std::string& name, MM_IMAGE_HANDLE image,
                                      int numeratorLeaf, int denominatorLeaf) {
    Engine_->DoRatioChannel(name, image, numeratorLeaf, denominatorLeaf);
    ScheduleRefresh();
}

void Tfrm_OnLineChart::AddPoint(const std::string& name, const std::string& name2, int seriesNumber,
                                const std::string& title, double x, double y, std::int32_t colour,
                                bool channel) {
    Engine_->AddPoint(name, name2, seriesNumber, title, x, y, colour, channel);
    ScheduleRefresh();
}

void Tfrm_OnLineChart::RemovePoint(double x) {
    Engine_->RemovePoint(x);
    ScheduleRefresh();
}

void Tfrm_OnLineChart::ShowCurrentPosition(double) {}

double Tfrm_OnLineChart::CalculateBackground(MM_IMAGE_HANDLE image, const MM_VECTOR& position) {
    return Engine_->CalculateBackground(image, position);
}

void Tfrm_OnLineChart::AdjustValue(float* value) const {
    Engine_->AdjustValue(value);
}

void Tfrm_OnLineChart::ClipNumberOfPoints() {
    Engine_->ClipNumberOfPoints();
    ScheduleRefresh();
}

// This lookup and the four after it call static engine functions, so they use no state of this
// chart.
std::string Tfrm_OnLineChart::GetMarkerName(MM_IMAGE_HANDLE image, int marker) {
    return chart::OnLineChartEngine::GetMarkerName(image, marker);
}

double Tfrm_OnLineChart::GetStampValue(MM_IMAGE_HANDLE image, const MM_VECTOR& position,
                                       int dimension) {
    return chart::OnLineChartEngine::GetStampValue(image, position, dimension);
}

int Tfrm_OnLineChart::GetTimeDimension(MM_IMAGE_HANDLE image) {
    return chart::OnLineChartEngine::GetTimeDimension(image);
}

int Tfrm_OnLineChart::GetEventDimension(MM_IMAGE_HANDLE image) {
    return chart::OnLineChartEngine::GetEventDimension(image);
}

int Tfrm_OnLineChart::GetExposureDimension(MM_IMAGE_HANDLE image) {
    return chart::OnLineChartEngine::GetExposureDimension(image);
}

// Rebuilds the bar from empty, so repeated calls do not pile up tabs. The order of the addTab
// calls matters, because the index is what the engine receives as SelectionTab.
void Tfrm_OnLineChart::SetSeparateTabs(bool separate) {
    while (tab_Selection->count() > 0)
        tab_Selection->removeTab(0);
    if (separate) {
        tab_Selection->addTab("Channel");
        tab_Selection->addTab("Ratio");
        tab_Selection->setCurrentIndex(0);
    }
    tab_Selection->setVisible(separate);
    // Adding and removing tabs can already trigger this through currentChanged, but an empty bar
    // that stays empty sends no signal. The call also runs once the set of tabs is final.
    ShowSelectedRegion(Options->ChannelCount());
}

void Tfrm_OnLineChart::SetLegendVisible(bool visible) {
    Chart1->legend()->setVisible(visible);
}

bool Tfrm_OnLineChart::LegendVisible() const {
    return Chart1->legend()->isVisible();
}

// The stored number is kept beside the brush because a system colour, once resolved through the
// palette, cannot be turned back into it.
void Tfrm_OnLineChart::SetBackgroundColour(std::int32_t colour) {
    BackgroundColour_ = colour;
    Chart1->setBackgroundBrush(ColourOf(colour));
}

void Tfrm_OnLineChart::SetGridColour(std::int32_t colour) {
    GridColour_ = colour;
    LeftAxis->setGridLineColor(ColourOf(colour));
    BottomAxis->setGridLineColor(ColourOf(colour));
}

void Tfrm_OnLineChart::SetLabelColour(std::int32_t colour) {
    LabelColour_ = colour;
    Chart1->setTitleBrush(ColourOf(colour));
    LeftAxis->setLabelsColor(ColourOf(colour));
    BottomAxis->setLabelsColor(ColourOf(colour));
}

// A zero timer runs when control returns to the event loop, so a loop of 500 AddPoint calls costs
// one Refresh. With this as context object, the timer does nothing if the window is destroyed
// first.
void Tfrm_OnLineChart::ScheduleRefresh() {
    if (RefreshPending_)
        return;
    RefreshPending_ = true;
    QTimer::singleShot(0, this, [this] { Refresh(); });
}

// Gives null for a trace added since the last Refresh, as lines are made only there.
QLineSeries* Tfrm_OnLineChart::LineSeriesOf(const chart::Series& series) const {
    const auto it = Drawn_.find(&series);
    return it == Drawn_.end() ? nullptr : it->second;
}

// Works in three passes: pair traces with lines, drop the lines whose trace is gone, then refill
// the lines and set the axes.
void Tfrm_OnLineChart::Refresh() {
    // Cleared first, so that a change reported during the drawing can queue another refresh.
    RefreshPending_ = false;
    const chart::OnLineChartEngine& engine = *Engine_;
    setWindowTitle(engine.caption().empty() ? QStringLiteral("On-Line Chart")
                                            : QString::fromStdString(engine.caption()));
    std::unordered_map<const chart::Series*, QLineSeries*> kept;
    for (const auto& s : engine.series().all()) {
        QLineSeries* line = nullptr;
        // Matched entries are taken out of Drawn_, so what remains has lost its trace. With lines
        // for A and B and traces B and C, B's line is kept, C gets a new one and A's is left for
        // removal.
        if (const auto it = Drawn_.find(s.get()); it != Drawn_.end()) {
            line = it->second;
            Drawn_.erase(it);
        } else {
            line = new QLineSeries;
            // The line must belong to the chart before an axis can be attached to it.
            Chart1->addSeries(line);
            line->attachAxis(BottomAxis);
        }
        // A trace made since the last drawing may stand at the address of one
        // freed meanwhile (the chart cleared and filled in one turn), whose
        // line is kept: it takes this trace's axis.
        QValueAxis* vertical = s->axis() == chart::Axis::Left ? LeftAxis : RightAxis;
        // A new line has only the bottom axis and so comes through here too; for it there is
        // nothing to detach.
        if (!line->attachedAxes().contains(vertical)) {
            line->detachAxis(vertical == LeftAxis ? RightAxis : LeftAxis);
            line->attachAxis(vertical);
        }
        kept[s.get()] = line;
    }
    for (const auto& [series, line] : Drawn_) {
        // removeSeries hands ownership back to the caller, so the line has to be deleted here.
        Chart1->removeSeries(line);
        delete line;
    }
    Drawn_ = std::move(kept);

    double low = 0.0;
    double high = 1.0;
    if (!engine.series().xRange(low, high)) {
        // Restores the defaults, whatever the failed xRange left in its two arguments.
        low = 0.0;
        high = 1.0;
    }
    // A single x value has no width to draw: points only at x = 5 are shown on an axis from 5 to
    // 6.
    if (high <= low)
        high = low + 1.0;
    // One column for each pixel of plot width, and at least one while the plot area has no width
    // yet.
    const int columns = std::max(1, int(Chart1->plotArea().width()));
    for (const auto& s : engine.series().all()) {
        // The first pass stored a line for each trace, so this lookup never inserts a null entry.
        QLineSeries* line = Drawn_[s.get()];
        line->setName(QString::fromStdString(s->title));
        QPen pen(ColourOf(s->colour));
        pen.setStyle(QtPen(s->pen));
        pen.setWidth(s->smallDots ? 1 : 2);
        line->setPen(pen);
        QList<QPointF> points;
        for (const chart::ChartPoint& p : chart::ReducedPoints(*s, low, high, columns))
            points.append(QPointF(p.x, p.y));
        // replace() swaps the whole list in one step, which avoids an update for every point as
        // append() would cause.
        line->replace(points);
        // The legend shows a marker again whenever its series is shown.
        if (line->isVisible() != s->lineVisible)
            line->setVisible(s->lineVisible);
        // Only event lines show labels (the line may have been an event's).
        line->setPointLabelsFormat(QString::fromStdString(s->label));
        line->setPointLabelsVisible(s->isEvent() && s->marksVisible && !s->label.empty());
        // Has to follow setVisible above, or a marker hidden here would come back.
        for (QLegendMarker* marker : Chart1->legend()->markers(line))
            marker->setVisible(s->inLegend);
    }
    BottomAxis->setRange(low, high);
    // An axis of one value (a flat trace) is drawn one unit high.
    const auto drawnRange = [](QValueAxis* axis, const chart::AxisRange& range) {
        // The floor holds for any span below one, not just a flat trace: 0.2 to 0.5 is drawn as
        // 0.2 to 1.2.
        axis->setRange(range.minimum, std::max(range.maximum, range.minimum + 1.0));
    };
    drawnRange(LeftAxis, engine.leftAxis());
    drawnRange(RightAxis, engine.rightAxis());
}

// Refreshes directly instead of scheduling, so the page shows the engine's present data even if a
// redraw is still pending.
void Tfrm_OnLineChart::PrintTo(QPrinter* printer) {
    Refresh();
    QPainter painter(printer);
    const QRectF page = painter.viewport();
    const QRectF chart = Chart1->sceneBoundingRect();
    // The smaller ratio fits both directions: a 960 by 360 chart on a 4800 by 6000 page has ratios
    // 5 and 16.7, and is printed at 5 times, 4800 by 1800.
    const double scale = std::min(page.width() / chart.width(), page.height() / chart.height());
    Chart1->scene()->render(
        &painter, QRectF(page.topLeft(), QSizeF(chart.width(), chart.height()) * scale), chart);
}

void Tfrm_OnLineChart::cmd_printClick() {
    QPrintPreviewDialog preview(this);
    preview.setWindowTitle("On Line Chart Print Preview");
    // The preview emits this each time it needs its pages, so PrintTo may run several times before
    // exec() returns.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* printer) { PrintTo(printer); });
    preview.exec();
}

// The second folder is tried only when the first yields no placement. By then the window has the
// default placement, which remains if both fail.
void Tfrm_OnLineChart::LoadDefaults() {
    if (!LoadFromRegistry(SettingsFolder + "LastSession"))
        LoadFromRegistry(SecondSettingsFolder + "LastSession");
}

// An exception while reading counts as no stored placement. The window is placed either way; the
// result only says whether the values came from storage.
bool Tfrm_OnLineChart::LoadFromRegistry(const std::string& path) {
    std::optional<chart::Placement> placement;
    try {
        placement = chart::ReadPlacement(path);
    } catch (const std::exception&) {
        placement.reset();
    }
    const chart::Placement p = placement.value_or(chart::Placement{});
    setGeometry(p.left, p.top, p.width, p.height);
    SetLegendVisible(Options->IsLegendShown());
    // Comes after setGeometry, because the check moves the window only if the given position needs
    // correcting.
    CheckDialoguePosition(p.top, p.left);
    return placement.has_value();
}

void Tfrm_OnLineChart::SaveToRegistry(const std::string& path) {
    chart::WritePlacement(path, {y(), x(), height(), width()});
}

void Tfrm_OnLineChart::CheckDialoguePosition(int top, int left) {
    plotpane::KeepWindowOnScreen(this, top, left);
}
