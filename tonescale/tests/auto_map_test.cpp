/*
 * Checks AutoMapDataBuffer and the grid and saturation helpers around it in two ways. Random
 * planes go through both the library and a Python model, and the stored range and the histogram of
 * the two must agree exactly. Small hand-made planes then pin single rules whose answer can be
 * worked out on paper. The result is read back from the image in the store, so a range set or left
 * by an earlier call is the present one for the next call on that image.
 */
#include "auto_map.h"
#include "map_curve.h"
#include "pixel/pixel_types.h"
#include "platform/region.h"
#include "tonescale_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>

using namespace tonescale;
using namespace tonescale_test;

namespace auto_map_test {

// One row of the comparison table. The state counts only when marked is true, and presentMin and
// presentMax are stored in the image before the call, where smoothing and the float histogram span
// start from them.
struct ModelCase {
    const char* what;
    int type;
    uint32_t width, height;
    BitState state;
    bool marked;
    int64_t density; // -1: all
    bool contrast, smooth;
    double presentMin, presentMax;
    bool live;
    double level;
    bool region;
    // Every third band of 16 rows holds one value: rows of many near
    // repeats between rows of few, which are counted in different tables.
    bool flatBands = false;
};

struct ModelResult {
    double min = 0, max = 0;
    int64_t saturated = 0, count = 0;
    std::vector<uint32_t> histogram;
};

// The default of four covers the 32-bit colour layouts and float, the other types the table uses.
size_t PixelBytes(int type) {
    switch (type) {
    case MM_8_BIT_GREY:
        return 1;
    case MM_12_BIT_GREY:
    case MM_16_BIT_GREY:
        return 2;
    case MM_24_BIT_COLOUR:
    case MM_24_BIT_REVCOLOUR:
        return 3;
    default:
        return 4;
    }
}

// A plane with a broad body, a few very bright outliers and some dark ones,
// so that the 99:1 walks have something to trim.
std::vector<uint8_t> MakePlane(const ModelCase& c, uint32_t seed) {
    // A fixed seed repeats the same plane on every run, so a failing case can be run again as it
    // was.
    std::mt19937 gen(seed);
    const size_t n = size_t(c.width) * c.height;
    std::vector<uint8_t> bytes(n * PixelBytes(c.type));
    std::normal_distribution<double> body(0.4, 0.1);
    std::uniform_real_distribution<double> u(0, 1);
    // Levels run from 0 to 1. About 0.5 % of the draws land in 0.97 to 1, the rest around 0.4 with
    // a spread of 0.1, clamped; then about 0.3 % of all are replaced by a level below 0.01. Both
    // tails stay under the 1 % that a 99:1 trim may cut.
    auto level = [&]() {
        double x = u(gen) < 0.005 ? 0.97 + 0.03 * u(gen) : std::clamp(body(gen), 0.0, 1.0);
        return u(gen) < 0.003 ? 0.01 * u(gen) : x;
    };
    for (size_t i = 0; i < n; ++i) {
        // i / width is the row, so bands of 16 rows are numbered from 0 and number 1 of each three
        // is flat: rows 16 to 31, 64 to 79 and so on. Each byte is the same, which makes a 16-bit
        // sample 0x5A5A.
        if (c.flatBands && i / c.width / 16 % 3 == 1) {
            std::fill_n(&bytes[i * PixelBytes(c.type)], PixelBytes(c.type), uint8_t(0x5A));
            continue;
        }
        switch (c.type) {
        case MM_8_BIT_GREY:
            bytes[i] = uint8_t(level() * 255);
            break;
        case MM_12_BIT_GREY:
        case MM_16_BIT_GREY: {
            // Full 16-bit words: the masks must do their work.
            uint16_t v = uint16_t(level() * 65535);
            std::memcpy(&bytes[i * 2], &v, 2);
            break;
        }
        case MM_32_BIT_FLOAT: {
            // Spreads the floats over -50 to 150, so samples fall on both sides of the spans 0 to
            // 100 and 20 to 60 that the float cases store.
            float v = float(level() * 200.0 - 50.0);
            std::memcpy(&bytes[i * 4], &v, 4);
            break;
        }
        default:
            // Each byte gets its own draw, so the channels of a colour pixel differ and a mix-up
            // of channels shows in the histogram.
            for (size_t k = 0; k < PixelBytes(c.type); ++k)
                bytes[i * PixelBytes(c.type) + k] = uint8_t(level() * 255);
        }
    }
    return bytes;
}

class AutoMapModel : public TonescaleStore {
protected:
    // Runs the Python model on the same bytes and settings as the library call. The plane goes
    // through a file and the settings as JSON; the answer comes back as plain numbers. The box is
    // null when the case has no region.
    ModelResult model(const ModelCase& c, const std::vector<uint8_t>& plane, float lo, float hi,
                      const RECT* box, int r1, int r2) {
        const auto file = dir_.path() / "plane.raw";
        testsupport::writeFile(file, std::string(plane.begin(), plane.end()));
        std::ostringstream json;
        // Seventeen digits bring a double, and so a float, through the text unchanged; with fewer,
        // the exact comparison of the ranges could fail on rounding alone.
        json.precision(17);
        // At most one of the three depth flags is true, and none for an unmarked case, whose state
        // is only a filler. The smoothing threshold of 0.05 is the 5 % that
        // SmoothKeepsSmallChanges works with.
        json << "{\"type\":" << c.type << ",\"width\":" << c.width << ",\"height\":" << c.height
             << ",\"plane\":\"" << file.string() << "\""
             << ",\"ten\":" << (c.marked && c.state == BitState::Ten ? "true" : "false")
             << ",\"eleven\":" << (c.marked && c.state == BitState::Eleven ? "true" : "false")
             << ",\"fourteen\":" << (c.marked && c.state == BitState::Fourteen ? "true" : "false")
             << ",\"density\":" << c.density << ",\"random\":[" << r1 << "," << r2 << "]"
             << ",\"lo\":" << lo << ",\"hi\":" << hi
             << ",\"contrast\":" << (c.contrast ? "true" : "false")
             << ",\"smooth\":" << (c.smooth ? "true" : "false") << ",\"threshold\":0.05"
             << ",\"presentMin\":" << c.presentMin << ",\"presentMax\":" << c.presentMax
             << ",\"live\":" << (c.live ? "true" : "false") << ",\"level\":" << c.level;
        if (box)
            json << ",\"box\":[" << box->left << "," << box->top << "," << box->right << ","
                 << box->bottom << "]";
        json << "}";
        auto r = testsupport::run(
            {testsupport::python(),
             std::string(TARVINE_SOURCE_DIR) + "/tonescale/tests/oracle/automap_model.py"},
            json.str());
        // A failing script is recorded here without ending the test; the counts it did not print
        // then stop the caller at its size check.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        ModelResult m;
        std::istringstream in(r.out);
        in >> m.min >> m.max >> m.saturated >> m.count;
        // The histogram follows the four leading numbers and runs to the end of the output, so its
        // length tells the caller how many channels the model counted.
        uint32_t v;
        while (in >> v)
            m.histogram.push_back(v);
        return m;
    }
};

// Every sampled pixel type, with and without density thinning, trims and
// smoothing, against the numpy replica. The grid's origin comes from a fixed
// generator.
TEST_F(AutoMapModel, MatchesTheNumpyReplica) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    // Each row is filled by position, in the order of ModelCase. All rows keep live false and
    // level -1, and flatBands is given only in the last two.
    const ModelCase cases[] = {
        {"8-bit all", MM_8_BIT_GREY, 300, 200, BitState::Ten, false, -1, false, false, 0, 0, false,
         -1, false},
        {"8-bit thinned 99:1", MM_8_BIT_GREY, 640, 480, BitState::Ten, false, 16384, true, false, 0,
         0, false, -1, false},
        {"8-bit smooth keeps", MM_8_BIT_GREY, 300, 200, BitState::Ten, false, -1, false, true, 0,
         255, false, -1, false},
        {"12-bit 99:1", MM_12_BIT_GREY, 320, 240, BitState::Ten, false, 16384, true, false, 0, 0,
         false, -1, false},
        {"12-bit as 10-bit", MM_12_BIT_GREY, 320, 240, BitState::Ten, true, -1, true, true, 10, 900,
         false, -1, false},
        {"12-bit as 11-bit", MM_12_BIT_GREY, 320, 240, BitState::Eleven, true, 32768, true, false,
         0, 0, false, -1, false},
        {"16-bit", MM_16_BIT_GREY, 400, 300, BitState::Fourteen, false, 65536, true, true, 1000,
         30000, false, -1, false},
        {"16-bit as 14-bit", MM_16_BIT_GREY, 400, 300, BitState::Fourteen, true, -1, true, false, 0,
         0, false, -1, false},
        {"24-bit colour", MM_24_BIT_COLOUR, 200, 150, BitState::Ten, false, -1, true, true, 0, 0,
         false, -1, false},
        {"32-bit colour thinned", MM_32_BIT_COLOUR, 400, 300, BitState::Ten, false, 16384, false,
         false, 0, 0, false, -1, false},
        {"24-bit reversed", MM_24_BIT_REVCOLOUR, 120, 90, BitState::Ten, false, -1, false, false, 0,
         0, false, -1, false},
        {"32-bit reversed", MM_32_BIT_REVCOLOUR, 120, 90, BitState::Ten, false, -1, false, false, 0,
         0, false, -1, false},
        {"float 99:1", MM_32_BIT_FLOAT, 300, 200, BitState::Ten, false, 16384, true, false, 0, 100,
         false, -1, false},
        {"float all", MM_32_BIT_FLOAT, 100, 80, BitState::Ten, false, -1, false, true, 20, 60,
         false, -1, false},
        {"8-bit region", MM_8_BIT_GREY, 300, 200, BitState::Ten, false, 2048, true, false, 0, 0,
         false, -1, true},
        // Thinned grids whose rows end one, two, three and no samples past
        // a multiple of four.
        {"16-bit thinned, rows of 4n+1", MM_16_BIT_GREY, 401, 300, BitState::Fourteen, false, 20000,
         false, false, 0, 0, false, -1, false},
        {"16-bit thinned, rows of 4n+2", MM_16_BIT_GREY, 403, 301, BitState::Fourteen, false, 20000,
         false, false, 0, 0, false, -1, false},
        {"12-bit thinned, rows of 4n+3", MM_12_BIT_GREY, 404, 300, BitState::Ten, false, 20000,
         false, false, 0, 0, false, -1, false},
        {"8-bit thinned, rows of 4n", MM_8_BIT_GREY, 257, 190, BitState::Ten, false, 5000, false,
         false, 0, 0, false, -1, false},
        // Grids with many samples per counter, counted in eight tables:
        // every pixel, and thinned, with rows ending past a multiple of eight.
        {"8-bit all, many samples per value", MM_8_BIT_GREY, 643, 481, BitState::Ten, false, -1,
         false, false, 0, 0, false, -1, false},
        {"8-bit thinned, many samples per value", MM_8_BIT_GREY, 1001, 700, BitState::Ten, false,
         200000, false, false, 0, 0, false, -1, false},
        {"8-bit all, many samples per value, flat bands", MM_8_BIT_GREY, 643, 481, BitState::Ten,
         false, -1, false, false, 0, 0, false, -1, false, true},
        {"16-bit all, many samples per counter, flat bands", MM_16_BIT_GREY, 1030, 1030,
         BitState::Fourteen, false, -1, false, false, 0, 0, false, -1, false, true},
    };
    uint32_t seed = 1;
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto plane = MakePlane(c, seed++);
        MM_IMAGE_HANDLE im = image(c.width, c.height, c.type);
        ASSERT_NE(im, 0u);
        if (c.marked) {
            ASSERT_TRUE(SetBitState(im, c.state, true));
        }
        // Has to come before the mapping call, which reads the stored range. For float images the
        // same two values give the histogram span below; the other types send the model the
        // unused-looking defaults 0 and 1.
        setRange(im, c.presentMin, c.presentMax);
        float lo = 0, hi = 1;
        if (c.type == MM_32_BIT_FLOAT)
            FloatHistogramSpan(c.presentMin, c.presentMax, &lo, &hi);
        // Reaches past the left and the bottom edge of the 300 x 200 plane. The box handed to the
        // model is not clipped, so both sides have to clip it themselves.
        HRGN region = c.region ? CreateRectRgn(-20, 40, 150, 500) : 0;
        RECT box{};
        if (region)
            GetRgnBox(region, &box);
        // The library draws random numbers through the callback, which alternates r1 and r2
        // starting with r1; the model receives the same pair, so both place the grid alike. The
        // call counter starts at zero for each case.
        const int r1 = 1234567, r2 = 7654321;
        int calls = 0;
        HistogramContainer container;
        AutoMapEnvironment env;
        env.options.saturationLevel = c.level;
        env.switches = {c.contrast, c.smooth, c.region, false};
        env.sampling.density = c.density;
        env.sampling.random = [&]() { return calls++ % 2 == 0 ? r1 : r2; };
        env.container = &container;
        ASSERT_EQ(AutoMapDataBuffer(im, Zero(), plane.data(), region, false, env), 1);
        const ModelResult m = model(c, plane, lo, hi, region ? &box : nullptr, r1, r2);
        // Compared without a tolerance: the replica has to reproduce the rounding of the library
        // as well.
        EXPECT_EQ(range(im), std::make_pair(m.min, m.max));
        const bool colour = pixel::IsColourType(c.type);
        // Colour types are read from one buffer with three histograms of kBins counters in a row,
        // grey and float types from channel 0 alone.
        const uint32_t* ours = colour ? container.ColourBuffer() : container.ChannelBuffer(0);
        // Must hold before the comparison below, which reads as many counters from the library's
        // buffer as the model delivered.
        ASSERT_EQ(m.histogram.size(), (colour ? 3u : 1u) * kBins);
        EXPECT_TRUE(std::equal(m.histogram.begin(), m.histogram.end(), ours));
        if (region)
            platform::DeleteRegion(region);
    }
}

class AutoMapEdges : public TonescaleStore {
protected:
    // Starts with the switches off and a density of -1, so each pixel of the grid is counted; a
    // test turns on just the rule it is about.
    AutoMapEnvironment env() {
        AutoMapEnvironment e;
        e.switches = {false, false, false, false};
        e.sampling.density = -1;
        return e;
    }
};

TEST_F(AutoMapEdges, UniformPlanes) {
    std::vector<uint8_t> full(64 * 64, 255), mid(64 * 64, 100);
    MM_IMAGE_HANDLE a = image(64, 64, MM_8_BIT_GREY);
    ASSERT_EQ(AutoMapDataBuffer(a, Zero(), full.data(), 0, false, env()), 1);
    // A plane full of the top level is stored as 254 to 255, while one at 100 gives an empty
    // range, 100 to 100.
    EXPECT_EQ(range(a), std::make_pair(254.0, 255.0));
    ASSERT_EQ(AutoMapDataBuffer(a, Zero(), mid.data(), 0, false, env()), 1);
    EXPECT_EQ(range(a), std::make_pair(100.0, 100.0));
    std::vector<uint8_t> colour(16 * 16 * 3, 255);
    for (size_t i = 0; i < colour.size(); i += 3)
        colour[i] = 40; // blue
    MM_IMAGE_HANDLE c = image(16, 16, MM_24_BIT_COLOUR);
    ASSERT_EQ(AutoMapDataBuffer(c, Zero(), colour.data(), 0, false, env()), 1);
    // The channels are mapped one by one and then packed: blue stays 40 at both ends, and the two
    // full channels become 254 to 255 as in the grey case.
    EXPECT_EQ(range(c),
              std::make_pair(double(PackColour(40, 254, 254)), double(PackColour(40, 255, 255))));
}

// The top of the histogram's range wraps to bin 0, so nothing is trimmed.
TEST_F(AutoMapEdges, MaximumAtTheTopIsNotTrimmed) {
    std::vector<uint16_t> plane(100 * 100, 1000);
    // Thirty pixels in rows 50 to 52 and columns 20 to 29, well inside the margin a whole-plane
    // grid leaves out. They are about 0.3 % of the samples, few enough for a 99:1 trim to drop.
    for (size_t i = 0; i < 30; ++i)
        plane[(50 + i / 10) * 100 + 20 + i % 10] = 4095;
    MM_IMAGE_HANDLE im = image(100, 100, MM_12_BIT_GREY);
    auto e = env();
    e.switches.contrast = true;
    // One dark outlier at the other end; it also survives while the maximum sits at the top and is
    // trimmed in the second run.
    plane[50 * 100 + 50] = 0;
    ASSERT_EQ(AutoMapDataBuffer(im, Zero(), plane.data(), 0, false, e), 1);
    EXPECT_EQ(range(im), std::make_pair(0.0, 4095.0));
    // Below the top the rare bright samples are trimmed.
    for (auto& v : plane)
        if (v == 4095)
            v = 3000;
    ASSERT_EQ(AutoMapDataBuffer(im, Zero(), plane.data(), 0, false, e), 1);
    // Scales a bin number back to a level. Bin 1000 starts at 999.76 and bin 1001 at 1000.76, so
    // the truncated range is 999 to 1000 although the samples hold 1000.
    const double w = 4095.0 / 4096;
    EXPECT_EQ(range(im), std::make_pair(std::trunc(1000 * w), std::trunc(1001 * w)));
}

TEST_F(AutoMapEdges, SmoothKeepsSmallChanges) {
    std::vector<uint8_t> plane(64 * 64);
    for (size_t i = 0; i < plane.size(); ++i)
        plane[i] = uint8_t(20 + i % 185); // 20..204
    MM_IMAGE_HANDLE im = image(64, 64, MM_8_BIT_GREY);
    // The new range would be 20 to 204. The maximum moves by 2.7 % of the old width and so stays
    // at 200; the minimum moves by 20 % and is taken over.
    setRange(im, 50, 200); // r = 150: max moves 4/150 < 5 %, min 30/150
    auto e = env();
    e.switches.smooth = true;
    ASSERT_EQ(AutoMapDataBuffer(im, Zero(), plane.data(), 0, false, e), 1);
    EXPECT_EQ(range(im), std::make_pair(20.0, 200.0));
}

TEST_F(AutoMapEdges, GridMarginsAndRegions) {
    SamplingSetup all;
    all.density = -1;
    // A 4 x 4 plane is too small for a margin and is sampled whole: right and bottom are
    // exclusive, which gives 16 samples.
    SampleGrid g = MakeSampleGrid(4, 4, 0, all);
    EXPECT_EQ((std::vector<int64_t>{g.left, g.top, g.right, g.bottom, g.count}),
              (std::vector<int64_t>{0, 0, 4, 4, 16}));
    // At 6 x 6 the margin of 3 applies on both sides and leaves nothing between them, so the count
    // is 0.
    g = MakeSampleGrid(6, 6, 0, all);
    EXPECT_EQ((std::vector<int64_t>{g.left, g.right, g.count}), (std::vector<int64_t>{3, 3, 0}));
    // A region replaces the margin: the left edge is clamped to 0 and the right edge to 99, the
    // last column, while the rows 5 to 8 stay as given.
    HRGN r = CreateRectRgn(-10, 5, 500, 8);
    g = MakeSampleGrid(100, 50, r, all);
    EXPECT_EQ((std::vector<int64_t>{g.left, g.top, g.right, g.bottom}),
              (std::vector<int64_t>{0, 5, 99, 8}));
    platform::DeleteRegion(r);
    // A region off the plane leaves an empty rectangle; its centre is sampled.
    r = CreateRectRgn(500, 500, 600, 600);
    g = MakeSampleGrid(100, 50, r, all);
    EXPECT_EQ(g.count, 0);
    MM_IMAGE_HANDLE im = image(100, 50, MM_8_BIT_GREY);
    std::vector<uint8_t> plane(100 * 50, 9);
    // The three values tell the possible sampling places apart: 200 only at the corner, 100 only
    // at the centre of the plane, 9 elsewhere.
    plane[49 * 100 + 99] = 200; // the clamped corner
    plane[25 * 100 + 50] = 100; // the centre of the whole plane
    auto e = env();
    e.switches.useROI = true;
    EXPECT_EQ(AutoMapDataBuffer(im, Zero(), plane.data(), r, false, e), 1);
    // Only the centre of the empty rectangle, the clamped corner, is sampled.
    EXPECT_EQ(range(im), std::make_pair(200.0, 200.0));
    // Without "Use Region of Interest" the region is ignored.
    e.switches.useROI = false;
    EXPECT_EQ(AutoMapDataBuffer(im, Zero(), plane.data(), r, false, e), 1);
    // The whole-plane grid leaves the corner out as margin, so its 200 does not count and the
    // centre's 100 is the maximum.
    EXPECT_EQ(range(im), std::make_pair(9.0, 100.0));
    platform::DeleteRegion(r);
    // A deleted region counts as none.
    g = MakeSampleGrid(100, 50, r, all);
    // A left edge of 3 is the whole-plane margin again; the region's own rectangle would have been
    // clamped to the last column.
    EXPECT_EQ(g.left, 3);
}

TEST_F(AutoMapEdges, SaturationLevelIsFixedOnce) {
    MM_IMAGE_HANDLE im = image(32, 32, MM_16_BIT_GREY);
    ASSERT_TRUE(SetBitState(im, BitState::Fourteen, true));

    std::vector<uint16_t> plane(32 * 32, 500);
    auto e = env();
    // A level of -1 stands for not set yet, so the call works out the default for the image's
    // depth and reports it.
    e.options.saturationLevel = -1;
    std::vector<double> fixed;
    e.fixSaturationLevel = [&](double level) { fixed.push_back(level); };
    ASSERT_EQ(AutoMapDataBuffer(im, Zero(), plane.data(), 0, false, e), 1);
    // Fourteen-bit data ends at 2^14 - 1 = 16383. Comparing the whole list checks the value and
    // that the callback ran exactly once.
    EXPECT_EQ(fixed, std::vector<double>{16383});
}

TEST_F(AutoMapEdges, LiveSaturatedFramePostsOneNotice) {
    MM_IMAGE_HANDLE im = image(64, 64, MM_8_BIT_GREY);
    std::vector<uint8_t> plane(64 * 64, 30);
    // Forty pixels in rows 20 to 23 and columns 10 to 19, above the level of 250 and more than the
    // count threshold of 10.
    for (size_t i = 0; i < 40; ++i)
        plane[(20 + i / 10) * 64 + 10 + i % 10] = 255;
    auto e = env();
    e.options.saturationLevel = 250;
    e.options.saturationCount = 10;
    std::vector<std::pair<std::string, std::string>> posted;
    e.postSaturation = [&](const std::string& c, const std::string& t) {
        posted.emplace_back(c, t);
    };
    // The same frame runs twice and only the live flag differs: a frame that is not live posts
    // nothing, however saturated it is.
    ASSERT_EQ(AutoMapDataBuffer(im, Zero(), plane.data(), 0, false, e), 1);
    EXPECT_TRUE(posted.empty());
    ASSERT_EQ(AutoMapDataBuffer(im, Zero(), plane.data(), 0, true, e), 1);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].first, "Live Image Status");
    EXPECT_EQ(posted[0].second, "The image is saturated.\n40 pixels were above the threshold "
                                "level.\nAdjust camera settings or light level.\n\n"
                                "Intensity Threshold : 250.0000.\nCount Threshold : 10.\n"
                                "Use mapping options to adjust these values.");
    // Live frames store channel 0's range through the image's own map.
    EXPECT_EQ(MM_GetMapMax(im), 255.0);
}

// Each call breaks one condition and must return 0: no image, a binary type, a position outside
// the image, no data. The deleted handle comes last because the checks before it need the image
// alive.
TEST_F(AutoMapEdges, BadInput) {
    std::vector<uint8_t> plane(16 * 16, 1);
    EXPECT_EQ(AutoMapDataBuffer(0, Zero(), plane.data(), 0, false, env()), 0);
    MM_IMAGE_HANDLE bin = image(16, 16, MM_8_BIT_BINARY);
    EXPECT_EQ(AutoMapDataBuffer(bin, Zero(), plane.data(), 0, false, env()), 0);
    MM_IMAGE_HANDLE im = image(16, 16, MM_8_BIT_GREY);
    MM_VECTOR outside = Zero();
    outside.Position[2] = 1;
    EXPECT_EQ(AutoMapDataBuffer(im, outside, plane.data(), 0, false, env()), 0);
    EXPECT_EQ(AutoMapDataBuffer(im, Zero(), nullptr, 0, false, env()), 0);
    ASSERT_EQ(MM_DeleteImage(im), 1);
    EXPECT_EQ(AutoMapDataBuffer(im, Zero(), plane.data(), 0, false, env()), 0);
}

// The depth flags stand for ten, eleven and fourteen bits. Ten wins over eleven on 12-bit data,
// where fourteen is ignored; 16-bit data heeds only fourteen, so ten and eleven together still
// give 65535. Types without a default level give -1.
TEST(SaturatedSamples, DefaultLevelIsTheTopOfTheDataDepth) {
    struct Case {
        int type;
        DataDepth depth;
        double level;
    } cases[] = {
        {MM_8_BIT_GREY, {}, 255},
        {MM_12_BIT_GREY, {}, 4095},
        {MM_12_BIT_GREY, {true, false, false}, 1023},
        {MM_12_BIT_GREY, {false, true, false}, 2047},
        {MM_12_BIT_GREY, {true, true, false}, 1023},
        {MM_12_BIT_GREY, {false, false, true}, 4095},
        {MM_16_BIT_GREY, {}, 65535},
        {MM_16_BIT_GREY, {false, false, true}, 16383},
        {MM_16_BIT_GREY, {true, true, false}, 65535},
        {MM_24_BIT_COLOUR, {}, 255},
        {MM_32_BIT_REVCOLOUR, {}, 255},
        {MM_8_BIT_BINARY, {}, -1},
        {MM_32_BIT_FLOAT, {}, -1},
        {MM_32_BIT_GREY, {}, -1},
        {MM_48_BIT_COLOUR, {}, -1},
        {MM_64_BIT_COMPLEX, {}, -1},
        {19, {}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultSaturationLevel(c.type, c.depth), c.level) << c.type;
}

TEST(SaturatedSamples, CountsTheTopBins) {
    // One sample in each bin makes the sum equal to the number of bins added up, so the expected
    // values can be read as bin counts.
    std::vector<uint32_t> h(kBins, 1);
    int64_t n = 0;
    EXPECT_TRUE(CountSaturatedSamples(MM_8_BIT_GREY, {}, h.data(), 0, 0, 255, 0, &n));
    EXPECT_EQ(n, 1); // level 255 lands on bin 4096: the last bin
    CountSaturatedSamples(MM_8_BIT_GREY, {}, h.data(), 0, 0, 254, 0, &n);
    // Level 254 lands at 254 / 255 * 4096 = 4079.9, so bins 4079 to 4095 are added up. These 17
    // samples are divided by the 16 bins an 8-bit level spans, which leaves 1.
    EXPECT_EQ(n, (4096 - 4079) / 16);
    CountSaturatedSamples(MM_12_BIT_GREY, {}, h.data(), 0, 0, 0, 0, &n);
    EXPECT_EQ(n, 1);
    // Ten-bit data: the top level 1023 on the last bin; from level 1020 the
    // twelve top bins, four to a level.
    CountSaturatedSamples(MM_12_BIT_GREY, {true, false, false}, h.data(), 0, 0, 1023, 0, &n);
    EXPECT_EQ(n, 1);
    CountSaturatedSamples(MM_12_BIT_GREY, {true, false, false}, h.data(), 0, 0, 1020, 0, &n);
    EXPECT_EQ(n, 3);
    // A level above 65535 lies past the last bin, so no bin is added up.
    CountSaturatedSamples(MM_16_BIT_GREY, {}, h.data(), 0, 0, 70000, 0, &n);
    EXPECT_EQ(n, 0);
    // A float plane of one value has no span to scale the level with.
    EXPECT_FALSE(CountSaturatedSamples(MM_32_BIT_FLOAT, {}, h.data(), 3, 3, 5, 0, &n));
    EXPECT_EQ(n, 0);
}

} // namespace auto_map_test
