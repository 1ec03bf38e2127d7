/*
 * Checks chain length, area and perimeter against hand-worked figures and against numpy, and the
 * progress calls made on the way. Results are in calibrated units when the x and y unit texts are
 * equal and in pixels otherwise, so some tests give differing texts to get pixel results. The
 * direction of a trace matters for the area, since segments add or subtract by it. Progress
 * callbacks stay registered between calls and write to vectors shared by this namespace, so the
 * test that registers them also removes them.
 */
#include "regionkit/regionkit.h"

#include "chain_test_support.h"
#include "testsupport/testsupport.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace chain_measure_test {

// The struct is zeroed first, so whatever is not set here is 0. strcpy does not check lengths: the
// unit texts must fit their fields.
ROI_CALIBRATION Calibration(double x, double y, const char* xUnits, const char* yUnits) {
    ROI_CALIBRATION c{};
    c.XUnitsPerPixel = x;
    c.YUnitsPerPixel = y;
    std::strcpy(c.XUnits, xUnits);
    std::strcpy(c.YUnits, yUnits);
    return c;
}

// The callbacks are plain functions and ignore their void* argument, so what they receive is kept
// here; a test clears both before use.
std::vector<int> percents;
std::vector<std::string> messages;
int32_t OnPercent(int16_t p, void*) {
    percents.push_back(p);
    return 0;
}
int32_t OnText(const char* t, void*) {
    messages.emplace_back(t);
    return 0;
}

TEST(ChainMeasure, SquareAndDiagonalInPixelsAndCalibratedUnits) {
    POINT square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::uint32_t chain = ROI_CreateChainFromPoints(square, 4, 1);
    ASSERT_NE(chain, 0u);
    // Unit texts compared byte for byte: case counts.
    struct Case {
        ROI_CALIBRATION cal;
        double length, area;
    };
    // With equal units the sides measure 10 x 0.5 and 10 x 2.0, so the length is 2 x (5 + 20) =
    // 50; differing units give the 40 pixel steps. The area is 100 either way because 0.5 x 2.0 =
    // 1. Empty texts count as equal: 4 x 10 x 3 = 120 and 100 x 9 = 900.
    const Case cases[] = {{Calibration(0.5, 2.0, "um", "um"), 50.0, 100.0},
                          {Calibration(0.5, 2.0, "um", "Um"), 40.0, 100.0},
                          {Calibration(0.5, 2.0, "um", "um "), 40.0, 100.0},
                          {Calibration(3.0, 3.0, "", ""), 120.0, 900.0}};
    for (const Case& c : cases) {
        ROI_CALIBRATION cal = c.cal;
        // No expected result is -1, so an output left unwritten fails the checks.
        double length = -1, area = -1, perimeter = -1;
        EXPECT_EQ(ROI_CalculateChainLength(chain, &cal, &length), 1);
        EXPECT_EQ(ROI_CalculateChainArea(chain, &cal, &area, &perimeter), 1);
        EXPECT_DOUBLE_EQ(length, c.length);
        EXPECT_DOUBLE_EQ(perimeter, c.length);
        EXPECT_DOUBLE_EQ(area, c.area);
    }
    GlobalFree(chain);

    POINT diagonal[] = {{0, 0}, {3, 3}};
    const std::uint32_t open = ROI_CreateChainFromPoints(diagonal, 2, 0);
    ROI_CALIBRATION pixels = Calibration(1, 1, "a", "b");
    double length = 0, area = -7, perimeter = -8;
    EXPECT_EQ(ROI_CalculateChainLength(open, &pixels, &length), 1);
    // A diagonal step counts sqrt(2), not 1.
    EXPECT_DOUBLE_EQ(length, 3 * std::sqrt(2.0));
    // An open segment: 0 and the outputs untouched.
    EXPECT_EQ(ROI_CalculateChainArea(open, &pixels, &area, &perimeter), 0);
    EXPECT_EQ(area, -7);
    EXPECT_EQ(perimeter, -8);
    GlobalFree(open);
}

TEST(ChainMeasure, OppositeTracesSubtractAndEqualTracesAdd) {
    POINT outer[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    POINT innerReversed[] = {{2, 2}, {2, 6}, {6, 6}, {6, 2}};
    POINT innerSame[] = {{2, 2}, {6, 2}, {6, 6}, {2, 6}};
    ROI_CALIBRATION pixels = Calibration(1, 1, "", "");
    // The inner square covers 4 x 4 = 16 pixels: traced the other way it leaves 100 - 16 = 84, the
    // same way it gives 100 + 16 = 116. The perimeter is 40 + 16 = 56 in both cases.
    for (auto [inner, expected] : {std::pair{innerReversed, 84.0}, std::pair{innerSame, 116.0}}) {
        std::uint32_t chain = ROI_CreateChainFromPoints(outer, 4, 1);
        chain = ROI_AppendChainFromPoints(chain, inner, 4, 1);
        ASSERT_NE(chain, 0u);
        double area = 0, perimeter = 0;
        EXPECT_EQ(ROI_CalculateChainArea(chain, &pixels, &area, &perimeter), 1);
        EXPECT_DOUBLE_EQ(area, expected);
        EXPECT_DOUBLE_EQ(perimeter, 56.0);
        GlobalFree(chain);
    }
}

TEST(ChainMeasure, HostileChainsAndNullHandlesAreRefused) {
    ROI_CALIBRATION pixels = Calibration(1, 1, "", "");
    const auto make = [](const std::vector<std::uint8_t>& bytes) {
        const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
        GlobalUnlock(h);
        return h;
    };
    // A closed segment, but without the 255 pair that ends a chain.
    auto noEnd = regiontest::Segment(0, 0, {0, 6, 4, 2});
    // 9 lies outside the codes 0 to 7; the end mark is added below, so only the code can cause the
    // refusal.
    auto badCode = regiontest::Segment(0, 0, {0, 6, 9, 2});
    badCode.insert(badCode.end(), {255, 255});
    // Five bytes, fewer than the 12 of a segment header.
    auto truncatedHeader = std::vector<std::uint8_t>{0, 0, 0, 0, 1};
    for (const auto& bytes : {noEnd, badCode, truncatedHeader}) {
        const HGLOBAL h = make(bytes);
        double length = -1, area = -1, perimeter = -1;
        EXPECT_EQ(ROI_CalculateChainLength(h, &pixels, &length), 0);
        EXPECT_EQ(ROI_CalculateChainArea(h, &pixels, &area, &perimeter), 0);
        EXPECT_EQ(length, -1);
        EXPECT_EQ(area, -1);
        GlobalFree(h);
    }
    double length = 0;
    EXPECT_EQ(ROI_CalculateChainLength(0, &pixels, &length), 0);
}

TEST(ChainMeasure, RandomPolygonsEqualNumpySegmentSumsAndShoelace) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    // The seed is fixed so that a failure can be repeated. numpy works from the bytes of the
    // finished chains, so the check does not depend on which polygons the distributions yield.
    std::mt19937 rng(3939);
    std::uniform_int_distribution<int> coord(-60, 60);
    std::uniform_int_distribution<int> corners(1, 9);
    std::vector<std::uint32_t> chains;
    std::string blocks;
    for (int i = 0; i < 200; ++i) {
        std::uint32_t chain = 0;
        // Chains get 1, 2 and 3 segments in turn, closed throughout because the area of an open
        // one is refused.
        const int segments = 1 + i % 3;
        for (int s = 0; s < segments; ++s) {
            std::vector<POINT> pts(static_cast<std::size_t>(corners(rng)));
            for (POINT& p : pts)
                p = {coord(rng), coord(rng)};
            const int n = static_cast<int>(pts.size());
            chain = s == 0 ? ROI_CreateChainFromPoints(pts.data(), n, 1)
                           : ROI_AppendChainFromPoints(chain, pts.data(), n, 1);
            ASSERT_NE(chain, 0u);
        }
        chains.push_back(chain);
        const auto bytes = regiontest::Bytes(chain);
        // Each block is written behind its size in 4 bytes, by which the script finds the next
        // block.
        const std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
        blocks.append(reinterpret_cast<const char*>(&size), 4);
        blocks.append(bytes.begin(), bytes.end());
    }
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "chains.bin", blocks);
    // The script rebuilds each segment's points by adding up its steps, then sums the step lengths
    // and applies the shoelace formula. It takes the absolute value only after adding the
    // segments, so opposite traces cancel. Each chain gives one line of four numbers: length and
    // area at scale 1 x 1, then at 0.25 x 1.75.
    const auto r = testsupport::runPython(R"(
import numpy as np, struct, sys
data = open(sys.argv[1], 'rb').read()
steps = np.array([(1,0),(1,-1),(0,-1),(-1,-1),(-1,0),(-1,1),(0,1),(1,1)])
i = 0
while i < len(data):
    size, = struct.unpack_from('<I', data, i); block = data[i+4:i+4+size]; i += 4 + size
    segs = []; j = 0
    while not (block[j] == 255 and block[j+1] == 255):
        x, y = struct.unpack_from('<ii', block, j + 4); k = block.index(13, j + 12)
        codes = np.frombuffer(block[j+12:k], dtype=np.uint8); j = k + 1
        pts = np.vstack([[x, y], [x, y] + np.cumsum(steps[codes], axis=0)]).astype(float)
        segs.append(pts)
    out = []
    for X, Y in ((1.0, 1.0), (0.25, 1.75)):
        length = sum(np.hypot(np.diff(p[:,0]) * X, np.diff(p[:,1]) * Y).sum() for p in segs)
        s = sum(0.5 * np.sum(p[:-1,0] * p[1:,1] - p[1:,0] * p[:-1,1]) for p in segs)
        out += [length, abs(s) * X * Y]
    print(' '.join(repr(float(v)) for v in out))
)",
                                          {(dir / "chains.bin").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(r.out);
    // Differing unit texts make this one measure in pixels despite its scales, so it is compared
    // with the first pair of numbers.
    ROI_CALIBRATION pixels = Calibration(0.25, 1.75, "mm", "nm");
    ROI_CALIBRATION calibrated = Calibration(0.25, 1.75, "mm", "mm");
    for (std::size_t i = 0; i < chains.size(); ++i) {
        double expected[4];
        ASSERT_TRUE(lines >> expected[0] >> expected[1] >> expected[2] >> expected[3]);
        int k = 0;
        for (ROI_CALIBRATION* cal : {&pixels, &calibrated}) {
            double length = 0, area = 0, perimeter = 0;
            ASSERT_EQ(ROI_CalculateChainLength(chains[i], cal, &length), 1);
            ASSERT_EQ(ROI_CalculateChainArea(chains[i], cal, &area, &perimeter), 1);
            EXPECT_NEAR(length, expected[k], 1e-6 * expected[k]) << "polygon " << i;
            EXPECT_NEAR(perimeter, expected[k], 1e-6 * expected[k]) << "polygon " << i;
            // The extra 1e-9 allows for an expected area of 0, where the relative tolerance would
            // be 0 as well.
            EXPECT_NEAR(area, expected[k + 1], 1e-6 * expected[k + 1] + 1e-9) << "polygon " << i;
            k += 2;
        }
        GlobalFree(chains[i]);
    }
}

TEST(ChainMeasure, ProgressReachesOnlyRegisteredCallbacks) {
    POINT pts[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    percents.clear();
    messages.clear();
    std::uint32_t chain = ROI_CreateChainFromPoints(pts, 4, 1);
    EXPECT_TRUE(percents.empty() && messages.empty());
    GlobalFree(chain);

    ROI_RegisterProgressFunctions(nullptr, OnPercent);
    chain = ROI_CreateChainFromPoints(pts, 4, 1);
    EXPECT_EQ(percents, (std::vector<int>{0, 0, 25, 50, 100}));
    EXPECT_TRUE(messages.empty());

    // The chain already exists, so the messages expected below come from the two measurements
    // alone.
    ROI_RegisterProgressFunctions(OnText, OnPercent);
    ROI_CALIBRATION cal = Calibration(1, 1, "", "");
    double area = 0, perimeter = 0, length = 0;
    ROI_CalculateChainArea(chain, &cal, &area, &perimeter);
    ROI_CalculateChainLength(chain, &cal, &length);
    EXPECT_EQ(messages, (std::vector<std::string>{"Calculating Area", "Calculating Chain Length"}));

    // Two nulls turn the calls off, which also keeps later tests from writing to these vectors.
    ROI_RegisterProgressFunctions(nullptr, nullptr);
    percents.clear();
    ROI_CalculateChainLength(chain, &cal, &length);
    EXPECT_TRUE(percents.empty());
    GlobalFree(chain);
}

} // namespace chain_measure_test
