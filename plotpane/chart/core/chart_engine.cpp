/*
 * Turns image planes into points of line-chart series. UpdateChart settles the x value and, while
 * acquiring, waits until the selected channels of a time point are in; AddThisFrame then measures
 * each selected channel and ratio, MeasureRegions splits a measurement into one trace per region,
 * colour group or whole image, and AddPoint stores the result. Clipping, scaling, line styles and
 * the region filter follow, in that order. The steps share the background level, the frame count
 * and the current x, and they report through OnChanged, which can fire several times for one time
 * point.
 */
#include "chart_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <strings.h>

#include "acqmeta/acqmeta.h"
#include "chart_measure.h"
#include "imagestore/imagestore.h"
#include "pixel/pixel_types.h"
#include "pixel/plane_view.h"

namespace chart {
namespace {

MM_VECTOR Sizes(MM_IMAGE_HANDLE image) {
    MM_VECTOR sizes{};
    MM_InitBoundaries(image, &sizes, nullptr);
    return sizes;
}

// Turns a flat leaf index back into a position, the reverse of the MM_CalculateVectorIndex calls
// below, so both must work from the same sizes.
MM_VECTOR PositionOfLeaf(MM_IMAGE_HANDLE image, int leafIndex) {
    MM_VECTOR sizes = Sizes(image);
    MM_VECTOR position{};
    MM_CalculateIndexVector(std::uint32_t(leafIndex), &position, &sizes);
    return position;
}

// A plane locked for reading, or nothing for an image the store does not
// know or a leaf that cannot be locked.
std::optional<pixel::LockedPlane> OpenPlane(MM_IMAGE_HANDLE image, const MM_VECTOR& position) {
    try {
        return std::optional<pixel::LockedPlane>(std::in_place, image, position);
    } catch (const pixel::PlaneError&) {
        return std::nullopt;
    }
}

PlaneSample SampleOf(const pixel::LockedPlane& plane) {
    return {plane.bytes(), plane.type(), plane.width(), plane.height()};
}

// The region's pixels, limited to the plane.
platform::ScanRegion RegionPixels(HRGN region) {
    // A handle without pixels yields an empty region. The callers do the limiting, by intersecting
    // with the plane's rectangle.
    const auto pixels = platform::RegionOf(region);
    return pixels ? *pixels : platform::ScanRegion{};
}

// The first of dimensions 2 to 9 whose name matches, ignoring case, wins. The buffer is cleared on
// each turn so that a name left over from the previous dimension cannot match, and its last byte
// is forced to 0 before the comparison reads it.
int DimensionNamed(MM_IMAGE_HANDLE image, const char* name, int fallback) {
    for (int d = 2; d <= 9; ++d) {
        char text[16] = {};
        MM_GetDimName(image, d, text);
        text[15] = 0;
        if (strcasecmp(text, name) == 0)
            return d;
    }
    return fallback;
}

std::string TitleOf(const ChartRegion& r) {
    return r.className.empty() ? std::string("Background") : r.className;
}

// The channel name the chart's own plotting puts into the caption.
const std::string kChannelName = "Channel Name?";

} // namespace

// Within one time point the first call comes from Rescale, before the legend, the line styles and
// the region filter are brought up to date, so a handler can see intermediate states.
void OnLineChartEngine::Changed() {
    if (OnChanged)
        OnChanged();
}

// Drops what belonged to the previous image, including the acquired frames, which ClearChart alone
// keeps. ClearChart notifies while ChartImage() still returns the old handle.
void OnLineChartEngine::SetChartImage(MM_IMAGE_HANDLE image) {
    ClearChart();
    acquiredFrames_.clear();
    options_.SetImageChannels(image);
    xDimension_ = GetTimeDimension(image);
    eventDimension_ = GetEventDimension(image);
    chartImage_ = image;
}

void OnLineChartEngine::UpdateChart(MM_IMAGE_HANDLE image, const MM_VECTOR& position,
                                    bool acquisition, int stepped) {
    // Without a region source the call does nothing at all; even a new image is not taken over.
    if (regions_ == nullptr)
        return;
    if (image != chartImage_)
        SetChartImage(image);
    channelDimension_ = MM_GetChannelDim(image);
    if (!acquisition && stepped > 1 && stepped <= 9) {
        // Stepping the channels plots against time: the x dimension changes
        // (and the chart restarts) only when the dimension plotted against
        // does.
        const int target = stepped == channelDimension_ ? GetTimeDimension(image) : stepped;
        if (target != xDimension_) {
            xDimension_ = target;
            ClearChart();
        }
        // On a stamp axis a return to the first position starts the curve over. On a frame-count
        // axis the points simply carry on.
        if (position.Position[stepped] == 0 && options_.AnimationAxis() == 0)
            ClearChart();
    }
    MM_VECTOR sizes = Sizes(image);
    MM_VECTOR q = position;
    int c = 1;
    // Only 2 to 9 count as a channel dimension; otherwise the image is treated as having one
    // channel. Setting the channel coordinate to 0 gives all channels of a time point the same
    // base leaf and the same x.
    if (channelDimension_ > 1 && channelDimension_ <= 9) {
        c = int(MM_GetSize(image, channelDimension_));
        q.Position[channelDimension_] = 0;
    }
    c = std::max(c, 1);
    const int base = int(MM_CalculateVectorIndex(q, sizes));
    const bool stamped =
        acquisition ? options_.AcquisitionAxis() == 0 : options_.AnimationAxis() == 0;
    currentX_ = stamped ? GetStampValue(image, q, xDimension_) : double(frameCount_);
    // The frame must be recorded before the check below, which searches this list; otherwise the
    // arrival of the last awaited channel would not complete its time point.
    if (acquisition)
        acquiredFrames_.push_back({image, MM_GetData(image, position), position});
    if (!acquisition || CanFrameBeProcessed(image, position, c, channelDimension_))
        ProcessUpdateChart(image, c, base, currentX_);
    // Event lines come after the point is plotted because they span the left axis range that
    // Rescale has just set. They are drawn only when browsing, and an event dimension or marker of
    // 0 means there is none.
    eventDimension_ = GetEventDimension(image);
    if (!acquisition && eventDimension_ != 0) {
        for (int i = 0; i < c; ++i) {
            MM_VECTOR at = q;
            if (channelDimension_ > 1 && channelDimension_ <= 9)
                at.Position[channelDimension_] = std::uint32_t(i);
            const int marker = MarkerNumber(GetStampValue(image, at, eventDimension_));
            if (marker != 0)
                EventInFrame(GetMarkerName(image, marker));
        }
    }
}

// A time point is ready once every selected channel has arrived. With channels 0 and 2 of three
// selected, it does not wait for channel 1; with none selected it is ready at once.
bool OnLineChartEngine::CanFrameBeProcessed(MM_IMAGE_HANDLE image, const MM_VECTOR& position,
                                            int channelCount, int channelDimension) const {
    bool ready = true;
    for (int i = 0; i < channelCount && ready; ++i) {
        if (!options_.IsChannelSelected(i))
            continue;
        MM_VECTOR at = position;
        if (channelDimension > 1 && channelDimension <= 9)
            at.Position[channelDimension] = std::uint32_t(i);
        ready = IsFrameAcquired(image, at);
    }
    return ready;
}

// Frames are recognised by leaf handle, not by position. The search runs from the newest entry,
// since the list grows until the chart image changes and the frames of the current time point are
// usually near its end.
bool OnLineChartEngine::IsFrameAcquired(MM_IMAGE_HANDLE image, const MM_VECTOR& position) const {
    const MM_HANDLE leaf = MM_GetData(image, position);
    return std::any_of(acquiredFrames_.rbegin(), acquiredFrames_.rend(),
                       [leaf](const TLeafInfo& f) { return f.LeafHandle == leaf; });
}

// AddThisFrame may create series, so line styles and the region filter are applied after it.
void OnLineChartEngine::ProcessUpdateChart(MM_IMAGE_HANDLE image, int channelCount, int baseLeaf,
                                           double x) {
    AddThisFrame(image, channelCount, baseLeaf, x);
    SetChartLineType(channelCount);
    ShowSelectedRegion(channelCount);
    Changed();
}

void OnLineChartEngine::AddThisFrame(MM_IMAGE_HANDLE image, int c, int baseLeaf, double x) {
    AddThisFrame(kChannelName, image, c, baseLeaf, x);
}

void OnLineChartEngine::AddThisFrame(const std::string& name, MM_IMAGE_HANDLE image, int c,
                                     int baseLeaf, double x) {
    // Points already at this x go first, so that plotting a time point again replaces its values
    // instead of doubling them.
    RemovePoint(x);
    const int channelDimension = MM_GetChannelDim(image);
    MM_VECTOR sizes = Sizes(image);
    const MM_VECTOR base = PositionOfLeaf(image, baseLeaf);
    // Moves the base position to another channel. Without a usable channel dimension, every
    // channel maps to the base leaf itself.
    const auto leafOf = [&](int channel) {
        if (channelDimension <= 1 || channelDimension > 9)
            return baseLeaf;
        MM_VECTOR at = base;
        at.Position[channelDimension] = std::uint32_t(channel);
        return int(MM_CalculateVectorIndex(at, sizes));
    };
    for (int k = 0; k < c; ++k)
        if (options_.IsChannelSelected(k))
            DoSingleChannel(name, k, c, image, leafOf(k), x);
    // There are as many ratio rows as channels. Channel k takes series base k and ratio r takes c
    // + r, so with three channels the bases are 0 to 2 and 3 to 5, all below the span of 6 that
    // separates regions.
    for (int r = 0; r < c; ++r) {
        int n = -1;
        int d = -1;
        if (!options_.IsRatioSelected(r) || !options_.GetRatio(r, n, d))
            continue;
        // Rows without a choice, or naming a channel the image lacks, plot
        // nothing.
        if (n < 0 || d < 0 || n >= c || d >= c)
            continue;
        DoRatioChannel(name, c + r, image, c, leafOf(n), leafOf(d), x);
    }
    // Clipping comes before scaling so that the automatic ranges cover only the points that are
    // kept. The frame count goes up last, which puts the first frame at x = 0 on a frame-count
    // axis.
    ClipNumberOfPoints();
    Rescale();
    series_.refreshLegend();
    ++frameCount_;
}

// Runs measure once per trace and hands the result to add. The mask is null for the whole image;
// otherwise it is one colour group or one region, limited to the plane. Whole-image traces use the
// number b itself, and the others add a multiple of span.
template <class Measure>
void OnLineChartEngine::MeasureRegions(MM_IMAGE_HANDLE image, int b, int span, Measure&& measure,
                                       const std::function<void(const Measured&)>& add) {
    const int w = int(MM_GetWidth(image));
    const int h = int(MM_GetHeight(image));
    const platform::ScanRegion rect = PlaneRectangle(std::uint32_t(w), std::uint32_t(h));
    const bool correction = options_.IsBackgroundCorrection();
    const bool grouped = options_.IsGroupRegions();
    const int count = regions_ ? regions_->RegionCount() : 0;
    std::vector<std::string> colours;
    for (int i = count - 1; i >= 0; --i) {
        const auto region = regions_->RegionAt(i);
        const std::uint32_t colour = region ? region->storedColour : kRed;
        // With correction on, red regions supply the background and get no trace of their own. A
        // region that cannot be fetched is treated as red.
        if (!(correction && colour == kRed))
            colours.push_back(std::to_string(colour));
    }
    // The sort works on decimal text, not on numbers: 16711680 comes before 255, and 255 before
    // 65280. This order decides the group numbers, and it puts equal colours side by side, which
    // both unique and the search further down rely on.
    std::sort(colours.begin(), colours.end());
    if (grouped)
        colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    // Reached without regions, and also when correction has set aside red ones only; the whole
    // image is then measured against that background.
    if (colours.empty()) {
        add({b, "Whole Image", kWholeImageColour, measure(nullptr)});
        return;
    }
    if (grouped) {
        for (std::size_t j = 0; j < colours.size(); ++j) {
            const std::uint32_t colour = std::uint32_t(std::stoul(colours[j]));
            std::string title = "Background";
            const platform::ScanRegion mask = *ColourMask(rect, colour, &title);
            // Group j gets b + span * (j + 1): with b = 1 and span = 6 the second group is number
            // 13. The number depends on the place in the sorted colours, so a new colour can shift
            // the groups behind it.
            add({int(b + std::int64_t(span) * std::int64_t(j + 1)), title + " Group",
                 std::int32_t(colour == 0xFFFFFF ? 0 : colour), measure(&mask)});
        }
        return;
    }
    // Each list entry stands for one region, found by walking down from the last. An equal colour
    // continues where the previous search stopped, and a new colour starts again at the end. For
    // regions coloured 255, 65280, 255 the entries 255, 255, 65280 find regions 2, 0 and 1.
    int cursor = count - 1;
    std::string previous;
    for (const std::string& text : colours) {
        if (text != previous)
            cursor = count - 1;
        previous = text;
        const std::uint32_t colour = std::uint32_t(std::stoul(text));
        std::optional<ChartRegion> found;
        while (cursor >= 0) {
            auto region = regions_->RegionAt(cursor--);
            if (!region)
                break;
            if (region->storedColour == colour) {
                found = std::move(region);
                break;
            }
        }
        if (!found)
            continue;
        const platform::ScanRegion mask =
            platform::ScanRegion::Combine(RegionPixels(found->region), rect, RGN_AND);
        // The number comes from the region's unique id, not its index, so a trace keeps its series
        // when other regions come or go. ShowSelectedRegion divides by span to get the id back.
        add({int(b + std::int64_t(span) * (std::int64_t(found->uniqueId) + 1)),
             TitleOf(*found) + ":" + found->label, std::int32_t(found->drawColour),
             measure(&mask)});
    }
}

std::optional<platform::ScanRegion> OnLineChartEngine::ColourMask(const platform::ScanRegion& rect,
                                                                  std::uint32_t colour,
                                                                  std::string* title) const {
    std::optional<platform::ScanRegion> mask;
    for (int i = 0; i < regions_->RegionCount(); ++i) {
        const auto region = regions_->RegionAt(i);
        if (!region || region->storedColour != colour)
            continue;
        // With exclusive or, pixels shared by two regions of the colour drop out of the mask,
        // while pixels shared by three are in it again.
        mask = platform::ScanRegion::Combine(mask ? *mask : rect, RegionPixels(region->region),
                                             mask ? RGN_XOR : RGN_AND);
        if (title)
            *title = TitleOf(*region);
    }
    // Only the first region was cut to rect; those combined later may reach outside it, and the
    // pixel loops do no bounds check of their own.
    if (mask)
        mask = platform::ScanRegion::Combine(*mask, rect, RGN_AND);
    return mask;
}

void OnLineChartEngine::DoSingleChannel(int k, int c, MM_IMAGE_HANDLE image, int leafIndex,
                                        double x) {
    DoSingleChannel(kChannelName, k, c, image, leafIndex, x);
}

void OnLineChartEngine::DoSingleChannel(const std::string& name, int k, int c,
                                        MM_IMAGE_HANDLE image, int leafIndex, double x) {
    MeasureChannel(name, image, PositionOfLeaf(image, leafIndex), k, 2 * c, x);
}

void OnLineChartEngine::DoRatioChannel(int b, MM_IMAGE_HANDLE image, int c, int numeratorLeaf,
                                       int denominatorLeaf, double x) {
    DoRatioChannel(kChannelName, b, image, c, numeratorLeaf, denominatorLeaf, x);
}

void OnLineChartEngine::DoRatioChannel(const std::string& name, int b, MM_IMAGE_HANDLE image, int c,
                                       int numeratorLeaf, int denominatorLeaf, double x) {
    MeasureRatio(name, image, PositionOfLeaf(image, numeratorLeaf),
                 PositionOfLeaf(image, denominatorLeaf), b, 2 * c, x);
}

void OnLineChartEngine::MeasureChannel(const std::string& name, MM_IMAGE_HANDLE image,
                                       const MM_VECTOR& position, int b, int span, double x) {
    // CalculateBackground leaves the level unchanged when it finds no red region or cannot read
    // the plane, so it is reset here to keep the previous channel's level from being applied.
    background_ = 0.0;
    const bool correction = options_.IsBackgroundCorrection();
    if (correction)
        CalculateBackground(image, position);
    const auto plane = OpenPlane(image, position);
    if (!plane || !IsChartedPixelType(plane->type()))
        return;
    // The sample only points into the locked plane, so the plane has to stay alive until the
    // measuring is done.
    const PlaneSample sample = SampleOf(*plane);
    const BackgroundRule rule{background_, correction};
    MeasureRegions(
        image, b, span,
        [&](const platform::ScanRegion* mask) {
            return mask ? RegionMean(sample, *mask, rule) : WholePlaneMean(sample, rule);
        },
        [&](const Measured& m) {
            // The final true puts channel means on the left axis; MeasureRatio passes false for
            // the right one.
            AddPoint(name, "Mean", m.number, m.title, x, m.value, m.colour, true);
        });
}

void OnLineChartEngine::MeasureRatio(const std::string& name, MM_IMAGE_HANDLE image,
                                     const MM_VECTOR& np, const MM_VECTOR& dp, int b, int span,
                                     double x) {
    background_ = 0.0;
    const bool correction = options_.IsBackgroundCorrection();
    double bn = 0.0;
    double bd = 0.0;
    if (correction) {
        // Each plane has its own background. The second call may overwrite background_, so both
        // levels are kept in locals for the rules below.
        bn = CalculateBackground(image, np);
        bd = CalculateBackground(image, dp);
    }
    const auto numerator = OpenPlane(image, np);
    const auto denominator = OpenPlane(image, dp);
    // The denominator's type is not tested here because RatioMean compares the two types and
    // yields 0 when they differ.
    if (!numerator || !denominator || !IsChartedPixelType(numerator->type()))
        return;
    const PlaneSample ns = SampleOf(*numerator);
    const PlaneSample ds = SampleOf(*denominator);
    const platform::ScanRegion whole = PlaneRectangle(ns.width, ns.height);
    MeasureRegions(
        image, b, span,
        [&](const platform::ScanRegion* mask) {
            return RatioMean(ns, ds, mask ? *mask : whole, {bn, correction}, {bd, correction});
        },
        [&](const Measured& m) {
            AddPoint(name, "Mean", m.number, m.title, x, m.value, m.colour, false);
        });
}

// An unreadable plane or an uncharted pixel type also returns 0 and leaves the stored level as it
// was.
double OnLineChartEngine::CalculateBackground(MM_IMAGE_HANDLE image, const MM_VECTOR& position) {
    if (MM_IsValidImageHandle(image) == 0 || regions_ == nullptr || regions_->RegionCount() == 0)
        return 0.0;
    const auto mask =
        ColourMask(PlaneRectangle(MM_GetWidth(image), MM_GetHeight(image)), kRed, nullptr);
    if (!mask)
        return 0.0;
    const auto plane = OpenPlane(image, position);
    if (!plane || !IsChartedPixelType(plane->type()))
        return 0.0;
    background_ = BackgroundLevel(SampleOf(*plane), *mask);
    return background_;
}

void OnLineChartEngine::AdjustValue(float* value) const {
    *value = float(AdjustedValue(*value, background_));
}

void OnLineChartEngine::AddPoint(int number, const std::string& title, double x, double y,
                                 std::int32_t colour, bool channel) {
    AddPoint(kChannelName, "Mean", number, title, x, y, colour, channel);
}

void OnLineChartEngine::AddPoint(const std::string& name, const std::string& name2, int number,
                                 const std::string& title, double x, double y, std::int32_t colour,
                                 bool channel) {
    // Each point rewrites the caption, so it shows the names passed with the latest one.
    caption_ = name2 + " - Channel: " + name;
    series_.addPoint(number, title, colour, channel ? Axis::Left : Axis::Right, {x, y});
}

void OnLineChartEngine::ClipNumberOfPoints() {
    series_.clipHistory(options_.GetHistoryPoints());
}

// The left range has to be settled before the event lines are redrawn, because it is passed on to
// them.
void OnLineChartEngine::Rescale() {
    left_ = options_.IsChannelAutoScale() ? series_.autoRange(Axis::Left)
                                          : AxisRange{options_.ChannelMin(), options_.ChannelMax()};
    series_.redrawEvents(left_, MarkerColour, options_.EventLabelsShown(),
                         options_.IsLegendShown());
    right_ = options_.IsRatioAutoScale() ? series_.autoRange(Axis::Right)
                                         : AxisRange{options_.RatioMin(), options_.RatioMax()};
    Changed();
}

void OnLineChartEngine::SetChartLineType(int c) {
    series_.applyLineStyles(c, {[this](int row) { return options_.GetChannelLineType(row); },
                                [this](int row) { return options_.GetRatioLineType(row); }});
    Changed();
}

void OnLineChartEngine::ShowSelectedRegion(int c) {
    if (series_.size() == 0)
        return;
    // Tab 0 leaves only channels, tab 1 only ratios, and -1 both.
    const bool channels = SelectionTab != 1;
    const bool ratios = SelectionTab != 0;
    const int count = regions_ ? regions_->RegionCount() : 0;
    const auto current = count > 0 ? regions_->CurrentRegion() : std::nullopt;
    // Without a current region the selection shows every region.
    if (count == 0 || options_.IsAllRegionsShown() || !current) {
        series_.showLines(channels, ratios, {});
    } else if (options_.IsGroupRegions()) {
        const std::int32_t colour = std::int32_t(current->storedColour);
        series_.showLines(channels, ratios,
                          [colour](const Series& s) { return s.colour == colour; });
    } else {
        // Undoes the numbering of MeasureRegions. With three channels the span is 6, and the
        // region with unique id 4 has number 31 for channel 1 and 35 for ratio row 2; both divide
        // to 5, which is id + 1. The channel count must be the one used for plotting.
        const int span = 2 * std::max(c, 1);
        const int id = current->uniqueId + 1;
        series_.showLines(channels, ratios,
                          [span, id](const Series& s) { return s.number() / span == id; });
    }
    Changed();
}

// The acquired frames stay, so a time point whose channels are partly in can still be completed
// after a restart.
void OnLineChartEngine::ClearChart() {
    series_.clear();
    frameCount_ = 0;
    Changed();
}

void OnLineChartEngine::EventInFrame() {
    Series& s = series_.addEvent(MarkerColour, "", false);
    s.add({currentX_, left_.minimum});
    s.add({currentX_, left_.maximum});
    Changed();
}

// Draws a vertical line at the current x over the left axis range. Unlike the form without a
// label, it follows the label option and keeps the line out of the legend.
void OnLineChartEngine::EventInFrame(const std::string& label) {
    Series& s = series_.addEvent(MarkerColour, label, options_.EventLabelsShown());
    s.inLegend = false;
    s.add({currentX_, left_.minimum});
    s.add({currentX_, left_.maximum});
    Changed();
}

void OnLineChartEngine::StartCharting(int channel) {
    chartChannel_ = channel;
    ClearChart();
}

// Only the type of the last argument separates this form from the time-point form: a double x
// selects that one, an int selects this one. A frame count passed as int would therefore end up
// here.
void OnLineChartEngine::AddThisFrame(MM_IMAGE_HANDLE image, int leafIndex, int numeratorLeaf,
                                     int denominatorLeaf) {
    AddThisFrame(kChannelName, image, leafIndex, numeratorLeaf, denominatorLeaf);
}

// Series numbers of the single-series form: 0 whole image, group j + 1,
// object u + 1 (one number per trace).
void OnLineChartEngine::DoSingleChannel(const std::string& name, MM_IMAGE_HANDLE image,
                                        int leafIndex) {
    MeasureChannel(name, image, PositionOfLeaf(image, leafIndex), 0, 1, double(frameCount_));
}

void OnLineChartEngine::DoRatioChannel(const std::string& name, MM_IMAGE_HANDLE image,
                                       int numeratorLeaf, int denominatorLeaf) {
    MeasureRatio(name, image, PositionOfLeaf(image, numeratorLeaf),
                 PositionOfLeaf(image, denominatorLeaf), 0, 1, double(frameCount_));
}

void OnLineChartEngine::AddThisFrame(const std::string& name, MM_IMAGE_HANDLE image, int leafIndex,
                                     int numeratorLeaf, int denominatorLeaf) {
    // Channel -1, set by StartCharting, means the ratio. The measurements read frameCount_ as
    // their x, so it must not go up until they are done.
    if (chartChannel_ == -1)
        DoRatioChannel(name, image, numeratorLeaf, denominatorLeaf);
    else
        DoSingleChannel(name, image, leafIndex);
    ClipNumberOfPoints();
    Rescale();
    series_.refreshLegend();
    ++frameCount_;
    Changed();
}

std::string OnLineChartEngine::GetMarkerName(MM_IMAGE_HANDLE image, int marker) {
    char key[32];
    std::snprintf(key, sizeof key, "Marker %d", marker);
    char text[64] = {};
    // A missing key leaves the buffer empty.
    SP_GetInfoString(image, "Event Markers", key, text, sizeof text);
    text[63] = 0;
    const std::string out(text);
    // The text "(null)" is treated like a missing entry, so the event line gets an empty label.
    return out == "(null)" ? std::string() : out;
}

int OnLineChartEngine::MarkerNumber(double stamp) {
    return pixel::SaturateCast<int>(stamp);
}

// An image without a stamp at this position gives 0, which reads as no marker for events and as x
// = 0 on a stamp axis.
double OnLineChartEngine::GetStampValue(MM_IMAGE_HANDLE image, const MM_VECTOR& position,
                                        int dimension) {
    MM_STAMP stamp{};
    if (MM_GetStamp(image, &stamp, position) == 0)
        return 0.0;
    return MM_GetStampPosition(&stamp, dimension);
}

// Time falls back to dimension 2, whereas the event and exposure lookups return 0 for a dimension
// the image lacks.
int OnLineChartEngine::GetTimeDimension(MM_IMAGE_HANDLE image) {
    return DimensionNamed(image, "Time", 2);
}

int OnLineChartEngine::GetEventDimension(MM_IMAGE_HANDLE image) {
    return DimensionNamed(image, "Event", 0);
}

int OnLineChartEngine::GetExposureDimension(MM_IMAGE_HANDLE image) {
    return DimensionNamed(image, "Exposure", 0);
}

} // namespace chart
