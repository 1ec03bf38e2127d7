/*
 * Shows a channel's histogram and lets the user move its minimum and maximum by dragging on the
 * chart, using spinners or typing. MinValue and MaxValue hold the markers in scaled units; two
 * hidden scroll bars hold the committed levels. Dragging and spinner clicks change the values and
 * their text alone; the commit then sets the scroll bars, whose handlers snap to a level, push the
 * other marker along rather than let the two cross, and raise OnChange. While Dragging is set,
 * SetRange, SetMinValue and SetMaxValue do nothing, so a host refresh cannot move a held marker.
 */
#include "TScaledMinMaxGroupHisto.h"

#include "contrast_maths.h"
#include "number_text.h"
#include "platform/winmsg.h"

#include <QMouseEvent>
#include <QPainter>

#include <random>

using namespace tonescale;

namespace {

constexpr int kBorder = 1;

QString NumberText(double value) {
    return QString::fromStdString(HistogramNumberText(value));
}

bool InPlot(int x, int y) {
    return x >= kPlotLeft && x <= kPlotRight && y >= kPlotTop && y <= kPlotBottom;
}

// A vertical line from y0 down to, but not including, y1 (y1 above y0).
void VerticalLine(QPainter& p, int x, int y0, int y1, const QColor& c) {
    // With y0 = 50 and y1 = 47 the rows 48 to 50 are filled. Equal or reversed ends draw nothing.
    if (y0 > y1)
        p.fillRect(x, y1 + 1, 1, y0 - y1, c);
}

} // namespace

TScaledMinMaxGroupHisto::TScaledMinMaxGroupHisto(QWidget* parent)
    : QGroupBox(parent), hsb_Min(new QScrollBar(Qt::Horizontal, this)),
      hsb_Max(new QScrollBar(Qt::Horizontal, this)), txt_Min(new TZQEdit(this)),
      txt_Max(new TZQEdit(this)), txt_Step(new TZQEdit(this)), lbl_Min(new QLabel("Min", this)),
      lbl_Max(new QLabel("Max", this)), lbl_Step(new QLabel("Step", this)),
      spn_Step(new UpDown(this)), spn_Min(new UpDown(this)), spn_Max(new UpDown(this)) {
    hsb_Max->setGeometry(44, 16, 100, 10);
    hsb_Min->setGeometry(44, 40, 100, 10);
    // The bars stay hidden and serve as the store of the committed levels. Qt emits valueChanged
    // just for a value that differs, which is what keeps OnChange from being raised twice for one
    // level. Until SetRange widens them they hold nothing but 0.
    for (QScrollBar* s : {hsb_Min, hsb_Max}) {
        s->setPageStep(10);
        s->setRange(0, 0);
        s->hide();
    }
    txt_Max->setGeometry(292, 8, 60, 20);
    spn_Max->setGeometry(356, 8, 20, 20);
    lbl_Max->setGeometry(384, 13, 20, 10);
    txt_Min->setGeometry(292, 32, 60, 20);
    spn_Min->setGeometry(356, 32, 20, 20);
    lbl_Min->setGeometry(384, 37, 20, 10);
    txt_Step->setGeometry(292, 56, 60, 20);
    spn_Step->setGeometry(356, 56, 20, 20);
    lbl_Step->setGeometry(384, 61, 20, 10);

    connect(hsb_Min, &QScrollBar::valueChanged, this, [this] { hsb_MinChange(); });
    connect(hsb_Max, &QScrollBar::valueChanged, this, [this] { hsb_MaxChange(); });
    txt_Min->OnChange = [this](TZQEdit*) { txt_MinChange(); };
    txt_Max->OnChange = [this](TZQEdit*) { txt_MaxChange(); };
    txt_Step->OnChange = [this](TZQEdit*) { txt_StepChange(); };
    txt_Min->OnReset = [this](TZQEdit*) { txt_MinReset(); };
    txt_Max->OnReset = [this](TZQEdit*) { txt_MaxReset(); };
    txt_Step->OnReset = [this](TZQEdit*) { txt_StepReset(); };
    spn_Min->OnClick = [this](bool up) { spn_MinClick(up); };
    spn_Max->OnClick = [this](bool up) { spn_MaxClick(up); };
    spn_Step->OnClick = [this](bool) { spn_StepClick(); };
    // Dragging is set on the press, so a host refresh during a run of spinner clicks cannot put
    // back the old value. The matching mouse-up handler commits and clears it.
    spn_Min->OnMouseDown = [this] { Dragging = true; };
    spn_Max->OnMouseDown = [this] { Dragging = true; };
    spn_Min->OnMouseUp = [this] { spn_MinMouseUp(); };
    spn_Max->OnMouseUp = [this] { spn_MaxMouseUp(); };

    resize(344 + 2 * kBorder, 64 + 2 * kBorder);
    setTitle("Min Max Control");
    for (int i = 0; i < 256; ++i) {
        Lut[i] = {std::uint8_t(255 - i), std::uint8_t((i + 128) % 256), std::uint8_t(i), 0};
        Profile[i] = std::uint8_t(i);
    }
    // A placeholder picture until the first histogram arrives.
    std::minstd_rand rng(4096);
    // The seed is fixed, so each new control shows the same placeholder.
    for (auto& c : Counts)
        c = std::int32_t(rng() % 256);
    SetScale(1.0);
    SetOffset(0.0);
    spn_Step->setLimits(1, 50);
    spn_Step->setPosition(1);
    showStep();
    setToolTip("Drag with Left and Right Mouse");
}

// The conversion is built from the current Range, Scale and Offset on each call, so a setter must
// store its new field before converting. With Scale 0.5 and Offset 10, level 20 gives 20 x 0.5 +
// 10 = 20.
double TScaledMinMaxGroupHisto::IndexToScaled(int level) const {
    return levels().valueOf(level);
}

int TScaledMinMaxGroupHisto::ScaledToIndex(double value) const {
    return levels().levelOf(value);
}

double TScaledMinMaxGroupHisto::CheckValueRange(double value) const {
    return levels().checkValueRange(value);
}

// Range and StepUnit are stored before the bars are narrowed, because setRange can clip a bar and
// run its change handler at once, and that handler converts with both. A call during a drag is
// dropped whole, Range included, so a caller comparing Range later sees that it must call again.
void TScaledMinMaxGroupHisto::SetRange(int n) {
    if (Dragging)
        return;
    Range = n;
    const RangeLimits limits = RangeLimitsFor(n);
    StepUnit = limits.stepUnit;
    hsb_Min->setRange(0, std::max(0, n - 1));
    hsb_Max->setRange(0, std::max(0, n - 1));
    spn_Min->setLimits(0, limits.spinnerMax);
    spn_Max->setLimits(0, limits.spinnerMax);
    spn_Step->setLimits(1, limits.stepMax);
    // A marker above the new top is pulled down to it; markers below keep their scaled value.
    const double top = IndexToScaled(n - 1);
    if (top < MinValue)
        SetMinValue(top);
    if (top < MaxValue)
        SetMaxValue(top);
}

// Unlike SetRange, this takes effect during a drag too, but the markers are then left alone
// because their setters refuse. With Range 256 and Offset 0, going to Scale 0.5 lowers the top
// from 255 to 127.5, so a marker at 200 is set to 127.5. The step text is in scaled units and has
// to be rewritten.
void TScaledMinMaxGroupHisto::SetScale(double scale) {
    Scale = scale;
    const double top = IndexToScaled(Range - 1);
    if (top < MinValue)
        SetMinValue(top);
    if (top < MaxValue)
        SetMaxValue(top);
    showStep();
}

// The step text needs no refresh here: a step is a difference between two values, and the offset
// cancels out of it.
void TScaledMinMaxGroupHisto::SetOffset(double offset) {
    Offset = offset;
    const double top = IndexToScaled(Range - 1);
    if (top < MinValue)
        SetMinValue(top);
    if (top < MaxValue)
        SetMaxValue(top);
}

// Ignored during a drag, so a caller that needs the value in force must read MinValue back
// afterwards.
void TScaledMinMaxGroupHisto::SetMinValue(double value) {
    if (Dragging)
        return;
    MinValue = CheckValueRange(value);
    UpdateMinValues();
}

void TScaledMinMaxGroupHisto::SetMaxValue(double value) {
    if (Dragging)
        return;
    MaxValue = CheckValueRange(value);
    UpdateMaxValues();
}

// Has no Dragging guard, since the commit at the end of a drag goes through here with the flag
// still set.
void TScaledMinMaxGroupHisto::UpdateMinValues() {
    const int level = ScaledToIndex(MinValue);
    // A new level runs hsb_MinChange before setValue returns, which snaps MinValue and raises
    // OnChange. A value that maps to the level already held raises nothing and keeps its fraction.
    // The text is written last because the handler may have altered MinValue.
    hsb_Min->setValue(level);
    // The spinner counts in StepUnit levels and drops the remainder: with StepUnit 4, level 10
    // puts it at 2.
    spn_Min->setPosition(static_cast<int>(level / StepUnit));
    txt_Min->setText(NumberText(MinValue));
}

void TScaledMinMaxGroupHisto::UpdateMaxValues() {
    const int level = ScaledToIndex(MaxValue);
    hsb_Max->setValue(level);
    spn_Max->setPosition(static_cast<int>(level / StepUnit));
    txt_Max->setText(NumberText(MaxValue));
}

void TScaledMinMaxGroupHisto::raiseChange() {
    if (OnChange)
        OnChange(this);
}

void TScaledMinMaxGroupHisto::hsb_MinChange() {
    // The minimum pushes the maximum ahead of it: with the maximum at level 200, moving the
    // minimum to 250 takes both to 250. The nested hsb_MaxChange finds the bars equal, so the push
    // ends there, but it raises OnChange once before this handler does.
    if (hsb_Max->value() < hsb_Min->value())
        hsb_Max->setValue(hsb_Min->value());
    const int level = hsb_Min->value();
    MinValue = IndexToScaled(level);
    txt_Min->setText(NumberText(MinValue));
    spn_Min->setPosition(static_cast<int>(level / StepUnit));
    raiseChange();
}

void TScaledMinMaxGroupHisto::hsb_MaxChange() {
    // The mirror case: with the minimum at level 100, a maximum moved to 50 takes the minimum down
    // to 50.
    if (hsb_Min->value() > hsb_Max->value())
        hsb_Min->setValue(hsb_Max->value());
    const int level = hsb_Max->value();
    MaxValue = IndexToScaled(level);
    txt_Max->setText(NumberText(MaxValue));
    spn_Max->setPosition(static_cast<int>(level / StepUnit));
    raiseChange();
}

// Previews the step without touching the hidden bar, so OnChange waits for spn_MinMouseUp. Until
// then the markers may stand in crossed order.
void TScaledMinMaxGroupHisto::spn_MinClick(bool up) {
    spn_Min->setPosition(SpinnerClickPosition(spn_Min->position(), spn_Step->position(), up,
                                              spn_Min->minimum(), spn_Min->maximum()));
    MinValue = IndexToScaled(SpinnerLevel(spn_Min->position(), StepUnit));
    txt_Min->setText(NumberText(MinValue));
    update();
}

void TScaledMinMaxGroupHisto::spn_MaxClick(bool up) {
    spn_Max->setPosition(SpinnerClickPosition(spn_Max->position(), spn_Step->position(), up,
                                              spn_Max->minimum(), spn_Max->maximum()));
    MaxValue = IndexToScaled(SpinnerLevel(spn_Max->position(), StepUnit));
    txt_Max->setText(NumberText(MaxValue));
    update();
}

void TScaledMinMaxGroupHisto::spn_MinMouseUp() {
    MinValue = CheckValueRange(MinValue);
    // Raises OnChange while Dragging is still set, so a host that answers by setting this
    // control's values does not override the user's choice. The flag is cleared after that.
    UpdateMinValues();
    Dragging = false;
    update();
}

void TScaledMinMaxGroupHisto::spn_MaxMouseUp() {
    MaxValue = CheckValueRange(MaxValue);
    UpdateMaxValues();
    Dragging = false;
    update();
}

void TScaledMinMaxGroupHisto::showStep() {
    txt_Step->setText(NumberText(spn_Step->position() * StepUnit * Scale));
}

void TScaledMinMaxGroupHisto::spn_StepClick() {
    showStep();
}

void TScaledMinMaxGroupHisto::txt_MinChange() {
    if (const auto v = ParseTypedNumber(txt_Min->text().toStdString())) {
        // The field is rewritten with the accepted value on the way, so a number changed by the
        // range check shows as changed.
        SetMinValue(*v);
        update();
    } else {
        txt_MinReset();
    }
}

void TScaledMinMaxGroupHisto::txt_MaxChange() {
    if (const auto v = ParseTypedNumber(txt_Max->text().toStdString())) {
        SetMaxValue(*v);
        update();
    } else {
        txt_MaxReset();
    }
}

void TScaledMinMaxGroupHisto::txt_StepChange() {
    if (const auto v = ParseTypedNumber(txt_Step->text().toStdString())) {
        // Converts the typed step to whole spinner units, rounding towards zero. With an effective
        // scale of 0.5 and StepUnit 1, typing 2.7 gives 5 units, shown again as 2.5.
        const double units = std::trunc(*v / (levels().effectiveScale() * StepUnit));
        // Converting a double outside the int range is undefined in C++, so huge entries are
        // limited first; the spinner's own limits are far narrower.
        spn_Step->setPosition(static_cast<int>(std::clamp(units, -1e9, 1e9)));
    }
    // Runs for unreadable text as well, which puts the step in force back in the field.
    showStep();
}

// Takes the committed level from the hidden bar rather than MinValue, so a rejected entry falls
// back to the last level that was raised.
void TScaledMinMaxGroupHisto::txt_MinReset() {
    txt_Min->setText(NumberText(IndexToScaled(hsb_Min->value())));
}

void TScaledMinMaxGroupHisto::txt_MaxReset() {
    txt_Max->setText(NumberText(IndexToScaled(hsb_Max->value())));
}

void TScaledMinMaxGroupHisto::txt_StepReset() {
    showStep();
}

// Reads exactly kHistogramBins counts and copies them, so the caller may free its buffer at once.
// low and high are the scaled values at the two ends of the bins. No repaint is requested; the
// caller calls update().
void TScaledMinMaxGroupHisto::SetHistogram(const std::int32_t* counts, double low, double high) {
    std::copy(counts, counts + kHistogramBins, Counts.begin());
    HistoLow = low;
    HistoHigh = high;
}

// Needs 256 entries. Each is both a height for the curve and an index into Lut.
void TScaledMinMaxGroupHisto::SetProfile(const std::uint8_t* curve) {
    std::copy(curve, curve + 256, Profile.begin());
}

void TScaledMinMaxGroupHisto::SetLUT(const RGBQuad* table) {
    std::copy(table, table + 256, Lut.begin());
}

void TScaledMinMaxGroupHisto::SetAutoMapState(bool on) {
    AutoMapOn = on;
    // A drag left open would make the setters refuse the values that automatic mapping brings.
    if (on)
        Dragging = false;
    setToolTip(on ? "AutoMap Selected" : "Drag with Left and Right Mouse");
    // The group box itself is not in the list, so clicks on the chart still arrive at MouseDown
    // and can be passed to the host.
    for (QWidget* w :
         std::initializer_list<QWidget*>{hsb_Min, hsb_Max, txt_Min, txt_Max, txt_Step, lbl_Min,
                                         lbl_Max, lbl_Step, spn_Min, spn_Max, spn_Step})
        w->setEnabled(!on);
    update();
}

ChartWindow TScaledMinMaxGroupHisto::chartWindow() const {
    return ChartWindowFor(levels(), MinValue, MaxValue, Zoom);
}

// bin must lie within Counts and count must point to storage; neither is checked.
int TScaledMinMaxGroupHisto::GetHistoValue(int bin, double low, double width,
                                           std::int32_t* count) const {
    *count = Counts[bin];
    // Gives the x of the bin's lower edge. With 4096 bins from 0 to 256, bin 2048 stands for 2048
    // x 256 / 4096 = 128.
    return CalculateChartPosition(bin * (HistoHigh - HistoLow) / kHistogramBins + HistoLow, low,
                                  width);
}

void TScaledMinMaxGroupHisto::commit() {
    // The maximum goes first so that a pair moved up together survives. Going from 100 and 200 to
    // 250 and 350, a minimum sent first would find the bar still at 200, push it to 250 and
    // overwrite the 350.
    UpdateMaxValues();
    UpdateMinValues();
}

void TScaledMinMaxGroupHisto::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x,
                                        int y) {
    // Checked before the plot area, so under automatic mapping a click anywhere on the box counts.
    // The message is posted, not sent, so the host acts on it after this handler has returned.
    if (AutoMapOn) {
        ::PostMessage(ApplicationWindow, WM_AUTOMAP_CLICK, 0, 0);
        return;
    }
    if (!InPlot(x, y))
        return;
    Dragging = true;
    // Marker 2, for other buttons, matches neither branch in MouseMove, so such a drag moves
    // nothing.
    DraggedMarker = button == Qt::LeftButton ? 0 : button == Qt::RightButton ? 1 : 2;
    // Drags are relative: the marker moves by the distance travelled and does not jump to the
    // point clicked.
    LastX = x;
    update();
}

void TScaledMinMaxGroupHisto::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift,
                                        int x, int y) {
    // Leaving the plot commits and ends the drag, even with the button held.
    if (!InPlot(x, y)) {
        if (Dragging)
            commit();
        Dragging = false;
        return;
    }
    if (AutoMapOn)
        return;
    const bool pressed = buttons & (Qt::LeftButton | Qt::RightButton);
    // Coming back into the plot with a button held starts a fresh drag from the present x, so the
    // way travelled outside is not added. With both buttons down the maximum is taken.
    if (!Dragging && pressed) {
        Dragging = true;
        DraggedMarker = (buttons & Qt::RightButton) ? 1 : 0;
        LastX = x;
    } else if (Dragging && !pressed) {
        // The button went up without the drag being ended, so it is committed on the first move
        // that shows this.
        commit();
        Dragging = false;
        update();
    } else if (Dragging) {
        // The window spans 256 columns: at a width of 4096, ten pixels make 160 units. The width
        // is asked for on every move because the window is worked out from the markers being
        // moved.
        const double delta = (x - LastX) * chartWindow().width / 256.0;
        const bool both = shift & Qt::ControlModifier;
        if (DraggedMarker == 0) {
            MinValue += delta;
            if (both)
                MaxValue += delta;
        } else if (DraggedMarker == 1) {
            MaxValue += delta;
            if (both)
                MinValue += delta;
        }
        txt_Min->setText(NumberText(MinValue));
        txt_Max->setText(NumberText(MaxValue));
        LastX = x;
        update();
    }
}

void TScaledMinMaxGroupHisto::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
    // Commits before clearing Dragging, for the same reason as the spinners.
    commit();
    Dragging = false;
    if (InPlot(x, y))
        update();
}

void TScaledMinMaxGroupHisto::mousePressEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    MouseDown(e->button(), e->modifiers(), p.x(), p.y());
}

void TScaledMinMaxGroupHisto::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    MouseMove(e->buttons(), e->modifiers(), p.x(), p.y());
}

void TScaledMinMaxGroupHisto::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    MouseUp(e->button(), e->modifiers(), p.x(), p.y());
}

// A double click raises nothing.
void TScaledMinMaxGroupHisto::mouseDoubleClickEvent(QMouseEvent*) {}

void TScaledMinMaxGroupHisto::paintEvent(QPaintEvent* event) {
    QGroupBox::paintEvent(event);
    QPainter canvas(this);
    DrawHisto(canvas);
}

void TScaledMinMaxGroupHisto::DrawHisto(QPainter& canvas) const {
    const QColor grey(128, 128, 128);
    const ChartWindow w = chartWindow();
    auto xOf = [&](double value) { return CalculateChartPosition(value, w.low, w.width); };

    // A QRect made from two corner points includes both, so this field is 260 by 50 pixels.
    canvas.fillRect(QRect(QPoint(6, 7), QPoint(265, 56)),
                    AutoMapOn ? QColor(192, 192, 192) : QColor(Qt::white));
    canvas.fillRect(QRect(QPoint(272, 12), QPoint(283, 23)), QColor(0, 128, 0));
    canvas.fillRect(QRect(QPoint(272, 36), QPoint(283, 47)), QColor(0, 0, 255));
    canvas.setPen(grey);
    canvas.drawLine(6, 57, 6, 7);
    canvas.drawLine(6, 7, 266, 7);
    canvas.setPen(Qt::black);
    canvas.drawLine(266, 7, 266, 57);
    canvas.drawLine(266, 57, 6, 57);

    const ColumnTops tops = ColumnBarTops(Counts.data(), HistoLow, HistoHigh, w, LogScale);
    for (std::size_t i = 0; i < tops.size(); ++i)
        VerticalLine(canvas, kPlotLeft + int(i), kPlotBottom, tops[i], Qt::black);

    const int xMin = xOf(MinValue);
    const int xMax = xOf(MaxValue);
    for (int dx = 0; dx < 2; ++dx) {
        VerticalLine(canvas, xMin + dx, kPlotBottom, kPlotTop, QColor(0, 0, 255));
        VerticalLine(canvas, xMax + dx, kPlotBottom, kPlotTop, QColor(0, 128, 0));
    }

    std::array<int, 256> columns;
    // Spreads the 256 curve entries evenly between the markers. With markers at 0 and 512, entry
    // 128 stands at 256 and entry 255 at 510, just short of the maximum.
    for (int i = 0; i < 256; ++i)
        columns[i] = xOf(MinValue + i * (MaxValue - MinValue) / 256);
    QPolygon curve;
    // The end points carry the curve flat to both edges of the plot, since values outside the
    // markers take the first or last entry.
    curve << QPoint(kPlotLeft, CurveHeight(Profile[0]));
    for (int i = 0; i < 256; ++i)
        curve << QPoint(columns[i], CurveHeight(Profile[i]));
    curve << QPoint(kPlotRight, CurveHeight(Profile[255]));
    canvas.setPen(QColor(255, 0, 0));
    canvas.drawPolyline(curve);

    auto lutColour = [&](int i) {
        // The level goes through the curve first and then the LUT, so the strip shows the colours
        // as mapped.
        const RGBQuad q = Lut[Profile[i]];
        return QColor(q.red, q.green, q.blue);
    };
    for (int x = kPlotLeft; x < xMin; ++x)
        canvas.fillRect(x, 60, 1, 8, lutColour(0));
    for (int i = 0; i < 256; ++i)
        canvas.fillRect(columns[i], 60, 1, 8, lutColour(i));
    // Painted after the entries, so from the maximum onwards the colour of entry 255 wins.
    for (int x = xMax; x <= 263; ++x)
        canvas.fillRect(x, 60, 1, 8, lutColour(255));
    canvas.setPen(grey);
    canvas.drawLine(7, 59, 7, 68);
    canvas.drawLine(7, 68, 264, 68);
    canvas.setPen(Qt::black);
    canvas.drawLine(264, 68, 264, 59);
    canvas.drawLine(264, 59, 7, 59);
}
