// The chart engine's steps on store images: when a time point is plotted,
// its x, the traces made of regions, groups and ratios, history, axes,
// event lines and the region filter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "acqmeta/acqmeta.h"
#include "chart_engine.h"
#include "chart_fakes.h"
#include "imagestore/imagestore.h"
#include "platform/region.h"
#include "testsupport/disk_store.h"

namespace {

using charttest::FakeOptions;
using charttest::RegionList;

// Feeds small images from the disk store to the chart engine and checks the traces it builds, with
// no window open. Plane values encode channel and time, so an expected y can be worked out by
// hand. A test makes an image with timeSeries, sets fields of options_ and regions_, calls
// UpdateChart and looks the traces up by number. The engine reads both sources in place, so a
// changed field counts from the next call. SetRegionSource has to come before the first frame, or
// that frame is ignored.
class ChartEngineTest : public testsupport::DiskStoreTest {
protected:
    // Copies of a ChartRegion carry the same region handle, so regions_ is the one list that owns
    // the handles, and they are freed here before the base class takes the store down.
    void TearDown() override {
        for (const auto& r : regions_.regions)
            platform::DeleteRegion(r.region);
        DiskStoreTest::TearDown();
    }

    // 8x6 planes, channels along dimension 2, `times` time points along
    // dimension 3 (named "Time", stamped 10 * t + 0.5), and an "Event"
    // dimension 4 of size 1.
    MM_IMAGE_HANDLE timeSeries(int channels, int times) {
        MM_VECTOR sizes{};
        for (auto& s : sizes.Position)
            s = 1;
        sizes.Position[0] = 8;
        sizes.Position[1] = 6;
        sizes.Position[2] = std::uint32_t(channels);
        sizes.Position[3] = std::uint32_t(times);
        const MM_IMAGE_HANDLE image = create(sizes, MM_8_BIT_GREY);
        EXPECT_NE(image, 0u);
        // A single-channel image gets no channel dimension, so the tests with one channel also
        // cover images where none is set.
        if (channels > 1) {
            EXPECT_NE(MM_SetChannelDim(image, 2), 0);
        }
        // GetTimeDimension is checked further down to answer 3 for this lower-case name.
        MM_SetDimName(image, 3, "time");
        MM_SetDimName(image, 4, "Event");
        for (int t = 0; t < times; ++t) {
            for (int c = 0; c < channels; ++c) {
                const MM_VECTOR p = at(c, t);
                // 48 bytes fill one 8x6 plane with a single value, so the mean over any region
                // inside it is that value: 10 for channel 0 at time 0, 21 for channel 1 at time 1.
                std::vector<std::uint8_t> plane(48, std::uint8_t(10 * (c + 1) + t));
                fill(image, plane, p);
                MM_STAMP stamp{};
                // The half keeps stamps apart from frame numbers: time 1 is 10.5 on a time axis
                // and 1 on a frame axis.
                MM_SetStampPosition(&stamp, 3, 10.0 * t + 0.5);
                MM_SetStamp(image, &stamp, p);
            }
        }
        return image;
    }
    static MM_VECTOR at(int channel, int time) {
        MM_VECTOR p{};
        p.Position[2] = std::uint32_t(channel);
        p.Position[3] = std::uint32_t(time);
        return p;
    }
    // Colours have red in the low byte, so 0x0000FF is red. The right and bottom edges are not
    // part of the region: {0, 0, 2, 1} covers two pixels. The new handle belongs to regions_ until
    // TearDown.
    void addRect(std::uint32_t colour, int uid, RECT r, const char* className = "Cell",
                 const char* label = "1") {
        chart::ChartRegion region;
        region.storedColour = colour;
        region.drawColour = colour;
        region.region = CreateRectRgn(r.left, r.top, r.right, r.bottom);
        region.className = className;
        region.label = label;
        region.uniqueId = uid;
        regions_.regions.push_back(region);
    }
    // Event lines are left out, so the map holds value traces alone. The pointers belong to the
    // engine and must not be used once ClearChart or StartCharting has emptied it, which is why
    // tests call this again afterwards. Indexing a number that has no trace gives a null pointer,
    // so check the size or count first.
    std::map<int, const chart::Series*> byNumber() const {
        std::map<int, const chart::Series*> out;
        for (const auto& s : engine_.series().all())
            if (!s->isEvent())
                out[s->number()] = s.get();
        return out;
    }

    FakeOptions options_;
    RegionList regions_;
    // Must stay below options_: members are built in order of declaration and destroyed in
    // reverse, so the options exist for as long as the engine refers to them.
    chart::OnLineChartEngine engine_{options_};
};

TEST_F(ChartEngineTest, AcquisitionPlotsWhenTheSelectedChannelsAreIn) {
    const MM_IMAGE_HANDLE image = timeSeries(2, 3);
    options_.channels = 2;
    engine_.SetRegionSource(&regions_);
    // Planes arrive one channel at a time during acquisition. Channel 1 alone completes nothing;
    // channel 0 then completes time 0, and both traces get their first point.
    engine_.UpdateChart(image, at(1, 0), true, 0);
    EXPECT_EQ(engine_.series().size(), 0u);
    engine_.UpdateChart(image, at(0, 0), true, 0);
    auto traces = byNumber();
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(traces[0]->points().back().x, 0.0);
    EXPECT_EQ(traces[1]->points().back().x, 0.0);
    EXPECT_EQ(traces[0]->title, "Whole Image");
    EXPECT_EQ(traces[0]->colour, 0x0000FF);
    EXPECT_EQ(traces[0]->points().back().y, 10.0);
    EXPECT_EQ(traces[1]->points().back().y, 20.0);

    // Only channel 0 selected: each of its planes plots at once, at the
    // next frame number.
    options_.selected[1] = false;
    engine_.UpdateChart(image, at(0, 1), true, 0);
    EXPECT_EQ(byNumber()[0]->points().back().x, 1.0);
    // Planes are counted here, not time points: two at time 0 and one at time 1 make three.
    EXPECT_EQ(engine_.GetAcquiredFrames().size(), 3u);

    // A new image starts at frame 0 again.
    const MM_IMAGE_HANDLE other = timeSeries(2, 1);
    engine_.UpdateChart(other, at(0, 0), true, 0);
    EXPECT_EQ(byNumber()[0]->points().back().x, 0.0);
    EXPECT_EQ(byNumber()[0]->count(), 1u);
}

TEST_F(ChartEngineTest, TimeModeReplacesAResentPlaneAndReadsStamps) {
    const MM_IMAGE_HANDLE image = timeSeries(1, 3);
    options_.acquisitionAxis = 0;
    engine_.SetRegionSource(&regions_);
    engine_.UpdateChart(image, at(0, 1), true, 0);
    // The plane is sent twice on purpose. On the time axis the second point has the same x as the
    // first, 10.5, and takes its place instead of adding one.
    engine_.UpdateChart(image, at(0, 1), true, 0);
    const auto* trace = byNumber()[0];
    ASSERT_EQ(trace->count(), 1u);
    EXPECT_EQ(trace->points().front().x, 10.5);
}

TEST_F(ChartEngineTest, AnimationFollowsTheSteppedDimension) {
    const MM_IMAGE_HANDLE image = timeSeries(2, 3);
    options_.channels = 2;
    options_.animationAxis = 0;
    engine_.SetRegionSource(&regions_);
    // Outside acquisition the whole time point is read from the store, so a call for channel 0
    // plots channel 1 as well. The last argument is the dimension being stepped.
    engine_.UpdateChart(image, at(0, 1), false, 3);
    engine_.UpdateChart(image, at(0, 2), false, 3);
    EXPECT_EQ(byNumber()[0]->count(), 2u);
    EXPECT_EQ(byNumber()[0]->points().back().x, 20.5);
    // Position 0 of the stepped dimension restarts the chart, so the points at 10.5 and 20.5 go
    // and 0.5 is left alone.
    engine_.UpdateChart(image, at(0, 0), false, 3);
    EXPECT_EQ(byNumber()[0]->count(), 1u);
    EXPECT_EQ(byNumber()[0]->points().back().x, 0.5);
    // Stepping the channels plots against time, without restarting the
    // chart at every step (only at channel 0, position 0 of the dimension).
    engine_.UpdateChart(image, at(1, 1), false, 2);
    // Channel 1 is not position 0 of dimension 2, so these two calls add 10.5 and 20.5 to the 0.5
    // already there.
    engine_.UpdateChart(image, at(1, 2), false, 2);
    EXPECT_EQ(engine_.XDimension(), 3);
    EXPECT_EQ(byNumber()[0]->count(), 3u);
    EXPECT_EQ(byNumber()[0]->points().back().x, 20.5);
}

// With one channel a region trace has the number 2 * (k + 1), where k is the group's place in the
// colour order when grouping is on and the region's id when it is off.
TEST_F(ChartEngineTest, RegionTracesGroupsAndTitles) {
    const MM_IMAGE_HANDLE image = timeSeries(1, 1);
    engine_.SetRegionSource(&regions_);
    addRect(0x00FF00, 0, {0, 0, 2, 2});
    addRect(0x00FF00, 1, {1, 1, 4, 4}, "", "3");
    addRect(0xFF0000, 2, {4, 0, 8, 6});
    options_.group = true;
    engine_.UpdateChart(image, at(0, 0), false, 0);
    auto traces = byNumber();
    // Colours in text order: 16711680 before 65280; c = 1.
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(traces[2]->colour, 0xFF0000);
    EXPECT_EQ(traces[4]->colour, 0x00FF00);
    // Two regions are green; the second, with its empty class name, decides the title of the
    // group.
    EXPECT_EQ(traces[4]->title, "Background Group");
    EXPECT_EQ(engine_.series().all().front()->number(), 2);

    options_.group = false;
    engine_.ClearChart();
    engine_.UpdateChart(image, at(0, 0), false, 0);
    traces = byNumber();
    // Objects numbered by their id + 1: id 0 keeps clear of the whole image.
    ASSERT_EQ(traces.size(), 3u);
    // The title joins class name and label, and an empty class name reads as Background. Id 2
    // gives the number 2 * (2 + 1) = 6.
    EXPECT_EQ(traces[2]->title, "Cell:1");
    EXPECT_EQ(traces[4]->title, "Background:3");
    EXPECT_EQ(traces[6]->colour, 0xFF0000);

    // A white group draws black.
    addRect(0xFFFFFF, 3, {0, 4, 2, 6});
    options_.group = true;
    engine_.ClearChart();
    engine_.UpdateChart(image, at(0, 0), false, 0);
    bool black = false;
    // The group is looked up by title and colour because the white one shifts the numbers:
    // 16777215 sorts before 65280, so green moves from 4 to 6.
    for (const auto& [number, s] : byNumber())
        black = black || (s->title == "Cell Group" && s->colour == 0);
    EXPECT_TRUE(black);
}

TEST_F(ChartEngineTest, RedRegionsAreTheBackground) {
    const MM_IMAGE_HANDLE image = timeSeries(1, 1);
    std::vector<std::uint8_t> plane(48);
    for (std::size_t i = 0; i < plane.size(); ++i)
        plane[i] = std::uint8_t(i);
    fill(image, plane, at(0, 0));
    engine_.SetRegionSource(&regions_);
    addRect(0x0000FF, 0, {0, 0, 2, 1});
    addRect(0x0000FF, 1, {0, 1, 2, 2});
    addRect(0x0000FF, 2, {6, 5, 8, 6});
    options_.background = true;
    engine_.UpdateChart(image, at(0, 0), false, 0);
    const auto traces = byNumber();
    // Red regions set the level and get no traces of their own, which leaves the whole image.
    ASSERT_EQ(traces.size(), 1u);
    ASSERT_TRUE(traces.count(0));
    // Background over {0, 1, 8, 9, 46, 47}: 111 / 6 = 18.5; pixels below
    // it are not counted, the others less it: mean of 1..29.5 step 1.
    EXPECT_DOUBLE_EQ(engine_.Background(), 18.5);
    // Pixels 19 to 47 count. Less 18.5 they run from 0.5 to 28.5, and their mean is (0.5 + 28.5) /
    // 2 = 14.5.
    EXPECT_DOUBLE_EQ(traces.at(0)->points().back().y, (47 - 18.5 + 0.5) / 2);
}

TEST_F(ChartEngineTest, RatioRowsFromTheChannelCountOnAreNotPlotted) {
    const MM_IMAGE_HANDLE image = timeSeries(2, 1);
    options_.channels = 2;
    // Ratio row r takes the number channels + r, here 2 and 3. Row 2 would need 4, the first
    // number of the region with id 0, so it is dropped.
    options_.ratios = {{true, 0, 1}, {true, 1, 0}, {true, 0, 1}};
    engine_.SetRegionSource(&regions_);
    engine_.UpdateChart(image, at(0, 0), false, 0);
    auto traces = byNumber();
    ASSERT_EQ(traces.size(), 4u);
    // The channel means are 10 and 20, so row 0 is 10 / 20 and row 1 is 20 / 10.
    EXPECT_DOUBLE_EQ(traces[2]->points().back().y, 0.5);
    EXPECT_DOUBLE_EQ(traces[3]->points().back().y, 2.0);
    EXPECT_EQ(traces[2]->axis(), chart::Axis::Right);
    // Rows without a choice plot nothing.
    options_.ratios = {{true, -1, 1}};
    engine_.ClearChart();
    engine_.UpdateChart(image, at(0, 0), false, 0);
    EXPECT_EQ(byNumber().size(), 2u);
}

TEST_F(ChartEngineTest, HistoryAxesAndLineStyles) {
    const MM_IMAGE_HANDLE image = timeSeries(2, 1);
    options_.channels = 2;
    options_.history = 50;
    options_.channelStyles = {5, 9};
    engine_.SetRegionSource(&regions_);
    // On the frame axis a repeated plane adds a point, unlike on the time axis, so one plane is
    // enough to fill the history.
    for (int i = 0; i < 51; ++i)
        engine_.UpdateChart(image, at(0, 0), false, 0);
    auto traces = byNumber();
    // 51 updates at a limit of 50 leave 49 points: trimming goes below the limit rather than
    // stopping at it.
    EXPECT_EQ(traces[0]->count(), 49u);
    EXPECT_EQ(traces[0]->pen, chart::PenStyle::Dot);
    EXPECT_TRUE(traces[0]->smallDots);
    EXPECT_EQ(traces[1]->pen, chart::PenStyle::Solid);
    EXPECT_FALSE(traces[1]->smallDots);
    // 10 and 20 widened by a tenth of the range each side.
    EXPECT_DOUBLE_EQ(engine_.leftAxis().minimum, 9.0);
    EXPECT_DOUBLE_EQ(engine_.leftAxis().maximum, 21.0);
    // Rescale applies the manual limits without a new frame, and the maximum is then channelMax.
    options_.channelAuto = false;
    engine_.Rescale();
    EXPECT_EQ(engine_.leftAxis().maximum, 256.0);
    EXPECT_TRUE(traces[0]->inLegend);

    // The options form reports this same number when history is switched off, so 300 points must
    // pass untrimmed.
    options_.history = 65535;
    engine_.ClearChart();
    for (int i = 0; i < 300; ++i)
        engine_.UpdateChart(image, at(0, 0), false, 0);
    EXPECT_EQ(byNumber()[0]->count(), 300u);
}

TEST_F(ChartEngineTest, EventLinesFromStampsAndTheHost) {
    const MM_IMAGE_HANDLE image = timeSeries(1, 2);
    MM_STAMP stamp{};
    // The stamp is read first so that its time position is written back together with the new
    // event position.
    MM_GetStamp(image, &stamp, at(0, 1));
    MM_SetStampPosition(&stamp, 4, 2.9);
    MM_SetStamp(image, &stamp, at(0, 1));
    ASSERT_NE(SP_SetInfoString(image, "Event Markers", "Marker 2", "Drug added"), 0);
    options_.events = true;
    engine_.SetRegionSource(&regions_);
    engine_.UpdateChart(image, at(0, 1), false, 0);
    std::vector<const chart::Series*> events;
    for (const auto& s : engine_.series().all())
        if (s->isEvent())
            events.push_back(s.get());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->label, "Drug added");
    EXPECT_TRUE(events[0]->marksVisible);
    EXPECT_FALSE(events[0]->inLegend);
    ASSERT_EQ(events[0]->count(), 2u);
    // An event line is a vertical stroke of two points, from the bottom of the left axis to its
    // top.
    EXPECT_EQ(events[0]->points()[0].y, engine_.leftAxis().minimum);
    EXPECT_EQ(events[0]->points()[1].y, engine_.leftAxis().maximum);
    EXPECT_EQ(events[0]->colour, 0xFF0000);

    // The text "(null)" counts as no name, the same as a key that does not exist, such as Marker
    // 7.
    ASSERT_NE(SP_SetInfoString(image, "Event Markers", "Marker 2", "(null)"), 0);
    EXPECT_EQ(chart::OnLineChartEngine::GetMarkerName(image, 2), "");
    EXPECT_EQ(chart::OnLineChartEngine::GetMarkerName(image, 7), "");
    engine_.EventInFrame();
    EXPECT_EQ(engine_.series().all().back()->label, "");
    EXPECT_EQ(chart::OnLineChartEngine::GetEventDimension(image), 4);
    EXPECT_EQ(chart::OnLineChartEngine::GetTimeDimension(image), 3);
    // 0 is the answer when the image has no such dimension.
    EXPECT_EQ(chart::OnLineChartEngine::GetExposureDimension(image), 0);
}

// Event stamps come from image files: a stamp's whole part names its
// marker, held to the range of int; one that is no number names none.
TEST_F(ChartEngineTest, EventStampsNameMarkersWithinInt) {
    const double inf = HUGE_VAL;
    // The fraction is cut towards zero, so -2.9 gives -2, and 0.7 gives 0, which draws no line.
    // 3e9 lies above 2147483647 and is held there; the infinities end at the same two bounds.
    const struct {
        double stamp;
        const char* key; // null: no event line
    } cases[] = {
        {2.9, "Marker 2"},          {-2.9, "Marker -2"},         {0.7, nullptr},
        {std::nan(""), nullptr},    {3e9, "Marker 2147483647"},  {-3e9, "Marker -2147483648"},
        {inf, "Marker 2147483647"}, {-inf, "Marker -2147483648"}};
    const MM_IMAGE_HANDLE image = timeSeries(1, 1);
    engine_.SetRegionSource(&regions_);
    for (const auto& c : cases) {
        if (c.key != nullptr) {
            // The marker's text is its own key, so the label on the line shows which key was
            // looked up.
            ASSERT_NE(SP_SetInfoString(image, "Event Markers", c.key, c.key), 0);
        }
        MM_STAMP stamp{};
        MM_GetStamp(image, &stamp, at(0, 0));
        MM_SetStampPosition(&stamp, 4, c.stamp);
        MM_SetStamp(image, &stamp, at(0, 0));
        // Without this the event line of the case before would still be in the list.
        engine_.ClearChart();
        engine_.UpdateChart(image, at(0, 0), false, 0);
        std::vector<std::string> labels;
        for (const auto& s : engine_.series().all())
            if (s->isEvent())
                labels.push_back(s->label);
        EXPECT_EQ(labels, c.key ? std::vector<std::string>{c.key} : std::vector<std::string>{})
            << c.stamp;
    }
}

TEST_F(ChartEngineTest, RegionDisplayAndTabs) {
    const MM_IMAGE_HANDLE image = timeSeries(2, 1);
    options_.channels = 2;
    options_.ratios = {{true, 0, 1}};
    engine_.SetRegionSource(&regions_);
    addRect(0x00FF00, 0, {0, 0, 2, 2});
    addRect(0x00FFFF, 4, {2, 2, 4, 4});
    engine_.UpdateChart(image, at(0, 0), false, 0);
    options_.allRegions = false;
    regions_.current = 1;
    engine_.ShowSelectedRegion(2);
    // With two channels a region owns four numbers from 4 * (id + 1): id 0 has 4 to 7, id 4 has 20
    // to 23. Current index 1 is the region with id 4, so the lines whose number / 4 is 5 stay
    // visible.
    for (const auto& [number, s] : byNumber())
        EXPECT_EQ(s->lineVisible, number / 4 == 5) << number;
    // No current region: every line shows.
    regions_.current = -1;
    engine_.ShowSelectedRegion(2);
    for (const auto& [number, s] : byNumber())
        EXPECT_TRUE(s->lineVisible) << number;
    // No region is current from here on, so what gets hidden is the tab's doing: tab 0 keeps the
    // left axis lines, tab 1 the right axis ones.
    engine_.SelectionTab = 0;
    engine_.ShowSelectedRegion(2);
    for (const auto& [number, s] : byNumber())
        EXPECT_EQ(s->lineVisible, s->axis() == chart::Axis::Left) << number;
    engine_.SelectionTab = 1;
    engine_.ShowSelectedRegion(2);
    for (const auto& [number, s] : byNumber())
        EXPECT_EQ(s->lineVisible, s->axis() == chart::Axis::Right) << number;
}

TEST_F(ChartEngineTest, SingleSeriesFormCountsFrames) {
    const MM_IMAGE_HANDLE image = timeSeries(2, 1);
    engine_.SetRegionSource(&regions_);
    addRect(0x00FF00, 4, {0, 0, 4, 4});
    engine_.StartCharting(0);
    // This form numbers its trace id + 1, so id 4 gives 5, and x counts the calls from 0.
    engine_.AddThisFrame(image, 1, 0, 0);
    engine_.AddThisFrame(image, 1, 0, 0);
    auto traces = byNumber();
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[5]->count(), 2u);
    EXPECT_EQ(traces[5]->points().back().x, 1.0);
    EXPECT_EQ(traces[5]->points().back().y, 20.0);
    // StartCharting empties the chart. The next frame then gives channel 1 over channel 0, 20 / 10
    // = 2, on the right axis under the same number.
    engine_.StartCharting(-1);
    EXPECT_EQ(engine_.series().size(), 0u);
    engine_.AddThisFrame(image, 0, 1, 0);
    traces = byNumber();
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[5]->axis(), chart::Axis::Right);
    EXPECT_DOUBLE_EQ(traces[5]->points().back().y, 2.0);
}

TEST_F(ChartEngineTest, UnknownImagesAndEmptyBackgroundsGiveNoGarbage) {
    engine_.SetRegionSource(&regions_);
    engine_.UpdateChart(0xDEAD, at(0, 0), false, 0);
    EXPECT_EQ(engine_.series().size(), 0u);
    // A red region wholly outside the plane: no background pixel, level 0.
    const MM_IMAGE_HANDLE image = timeSeries(1, 1);
    addRect(0x0000FF, 0, {100, 100, 120, 120});
    options_.background = true;
    engine_.UpdateChart(image, at(0, 0), false, 0);
    EXPECT_EQ(engine_.Background(), 0.0);
    ASSERT_EQ(byNumber().size(), 1u);
    // A level of 0 takes nothing off, so the plane's value comes through unchanged.
    EXPECT_EQ(byNumber()[0]->points().back().y, 10.0);
}

TEST_F(ChartEngineTest, NoRegionSourceTakesNoFrame) {
    const MM_IMAGE_HANDLE image = timeSeries(1, 1);
    engine_.UpdateChart(image, at(0, 0), false, 0);
    EXPECT_EQ(engine_.series().size(), 0u);
    // The image is not taken over either, so the call leaves no trace of itself in the engine.
    EXPECT_EQ(engine_.ChartImage(), 0u);
}

} // namespace
