/*
 * Feeds randomly damaged profile, trace and isometric records to the plot and save functions and
 * compares each result with a verdict worked out here. In each round a block is made with a known
 * amount of data, while the record's counts are drawn separately and so may claim more than is
 * there. The drawing calls run between the start and stop of a GDI recording, so a refused record
 * must leave the recording empty. Saves are judged by their return value, and for profiles and
 * isometric grids also by whether the file exists.
 */
#include "plot_test_support.h"

#include "regionkit/regionkit.h"

#include "testsupport/testsupport.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>

namespace plottest {

using regionkit::TracePoint;

// Records with lying counts, too many regions, hostile limits and values:
// a record whose block does not hold what it claims is refused with
// nothing drawn or written; the others draw and write without reading
// past their blocks (the sanitizers watch).
class HostilePlots : public PlotTest {
protected:
    // About half the draws are ordinary numbers from -1000/7 to 1000/7. The rest come from the
    // table, which has infinities, NaN, a subnormal and 2147483648, one more than a 32-bit int can
    // hold.
    double Hostile() {
        static const double kValues[] = {0,
                                         1,
                                         -1,
                                         1e300,
                                         -1e300,
                                         std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity(),
                                         std::nan(""),
                                         4e-320,
                                         2147483648.0};
        if (random_() % 2)
            return double(int(random_() % 2001) - 1000) / 7;
        return kValues[random_() % std::size(kValues)];
    }
    std::vector<TracePoint> Points(std::size_t n) {
        std::vector<TracePoint> out(n);
        // Braces evaluate left to right, so x is drawn before y.
        for (auto& p : out)
            p = {Hostile(), Hostile()};
        return out;
    }
    // The fixed seed makes a failing round come back on the next run; an added or removed draw
    // changes all the rounds after it.
    std::mt19937 random_{4545};
    testsupport::TempDir dir_;
};

TEST_F(HostilePlots, RefusedRecordsDrawNothing) {
    ROI_CALIBRATION c = Calibration();
    std::memset(c.ZName, 'Z', sizeof c.ZName); // no terminator
    std::string path = (dir_ / "out.txt").string();
    for (int round = 0; round < 200; ++round) {
        // Profiles: the block holds `held` points, the record claims
        // NoPoints.
        const std::uint32_t held = random_() % 6;
        ROI_PROFILE p{}, q{};
        p.hProfile = Block(Points(held));
        // One time in three the claim is any 32-bit number, otherwise 0 to 7 against 0 to 5 points
        // held, so true and false claims both occur.
        p.NoPoints = random_() % 3 == 0 ? std::uint32_t(random_()) : random_() % 8;
        p.xMin = Hostile();
        p.xMax = Hostile();
        p.yMin = Hostile();
        p.yMax = Hostile();
        // In the other rounds q stays all zero, which stands for no second profile.
        if (random_() % 2) {
            q = p;
            q.hProfile = Block(Points(random_() % 4));
            q.NoPoints = random_() % 5;
        }
        // A point is two doubles, 16 bytes. p is compared by count because its claim can be so
        // large that a 32-bit product with 16 would wrap; q claims at most 4 points, so its
        // product is exact. A claim of 0 points holds for any block.
        const bool profileOk =
            p.NoPoints <= held && (q.hProfile == 0 || q.NoPoints * 16 <= GlobalSize(q.hProfile));
        platform::StartGdiRecording();
        const int small = regionkit::ROI_PlotProfile(window_, dc_, &p, &q, &c);
        const int large = regionkit::ROI_PlotLargeProfile(window_, dc_, &p, &q, &c);
        const auto calls = platform::StopGdiRecording();
        // Without this, a file from an earlier round would pass for one written now.
        std::filesystem::remove(path);
        const int saved = regionkit::ROI_SaveProfile(path.data(), &p, &q, &c);
        EXPECT_EQ(small, profileOk ? 1 : 0);
        EXPECT_EQ(large, profileOk ? 1 : 0);
        EXPECT_EQ(saved, profileOk ? 1 : 0);
        EXPECT_EQ(std::filesystem::exists(path), profileOk);
        if (!profileOk) {
            EXPECT_TRUE(calls.empty());
        }

        // Traces: NoProfiles up to 12, NoPoints lying or not.
        const std::uint32_t regions = random_() % 13;
        const std::uint32_t points = random_() % 4;
        ROI_TRACE t{}, none{};
        t.NoProfiles = regions;
        // With 3 regions of 2 points the block has 96 bytes, and a claim of 3 points needs 144.
        // With no regions the higher claim still needs 0 bytes, so the record stays valid.
        t.NoPoints = random_() % 4 == 0 ? points + 1 : points;
        for (auto& colour : t.TraceColour)
            colour = random_();
        t.xMin = Hostile();
        t.xMax = Hostile();
        t.yMin = Hostile();
        t.yMax = Hostile();
        t.hProfile = Block(Points(std::size_t(regions) * points));
        // More than 8 regions are refused even when the block holds all their points.
        const bool traceOk =
            regions <= 8 && std::uint64_t(regions) * t.NoPoints * 16 <= GlobalSize(t.hProfile);
        platform::StartGdiRecording();
        const int average = regionkit::ROI_PlotLargeAverageIntensity(window_, dc_, &t, &none, &c);
        const int integrated = regionkit::ROI_PlotIntegratedIntensity(window_, dc_, &t, &t, &c);
        const auto traceCalls = platform::StopGdiRecording();
        EXPECT_EQ(average, traceOk ? 1 : 0);
        EXPECT_EQ(integrated, traceOk ? 1 : 0);
        EXPECT_EQ(regionkit::ROI_SaveIntegratedIntensity(path.data(), &t, &none, &c),
                  traceOk ? 1 : 0);
        if (!traceOk) {
            EXPECT_TRUE(traceCalls.empty());
        }

        // Isometric grids: sizes from -1 to 4, blocks short or not, zMax
        // hostile.
        ROI_ISOPLOT iso{};
        for (ROI_ISODATA* g : {&iso.Small, &iso.Large}) {
            g->x = int(random_() % 6) - 1;
            g->y = int(random_() % 6) - 1;
            g->zMax = random_() % 3 == 0 ? Hostile() : double(random_() % 100 + 1);
            g->xMin = Hostile();
            g->zMin = Hostile();
            const std::size_t n = random_() % 20;
            std::vector<std::uint16_t> values(n);
            for (auto& v : values)
                v = std::uint16_t(random_());
            // Up to 19 values against grids of up to 16 cells: a 4 x 4 grid needs 32 bytes, so it
            // passes from 16 values on.
            g->hData = Block(values);
        }
        for (bool isLarge : {false, true}) {
            const ROI_ISODATA& g = isLarge ? iso.Large : iso.Small;
            // The signs are tested before the casts: as unsigned sizes, -1 times -1 wraps to 1 and
            // would look like a grid of one cell.
            const bool gridOk = g.x >= 1 && g.y >= 1 &&
                                std::size_t(g.x) * std::size_t(g.y) * 2 <= GlobalSize(g.hData);
            platform::StartGdiRecording();
            const int drawn =
                isLarge ? ROI_LargeIsometric(window_, dc_, &iso, &c, int(random_() % 1000) - 500,
                                             int(random_() % 200) - 50)
                        : ROI_Isometric(window_, dc_, &iso, &c, int(random_() % 1000) - 500,
                                        int(random_() % 200) - 50);
            const auto isoCalls = platform::StopGdiRecording();
            // Drawing also needs a positive zMax. NaN fails that comparison and must be refused,
            // while infinity passes it. Saving, below, depends on the grid alone.
            EXPECT_EQ(drawn, gridOk && g.zMax > 0 ? 1 : 0);
            if (drawn == 0) {
                EXPECT_TRUE(isoCalls.empty());
            }
            // The save is expected to follow the large grid, whatever state the small one is in.
            if (isLarge) {
                std::filesystem::remove(path);
                EXPECT_EQ(ROI_SaveIsometric(path.data(), &iso, &c), gridOk ? 1 : 0);
                EXPECT_EQ(std::filesystem::exists(path), gridOk);
            }
        }
        // Freed every round so that 200 rounds do not pile up; the list is then emptied, or
        // TearDown would free the same handles again.
        for (std::uint32_t h : blocks_)
            GlobalFree(h);
        blocks_.clear();
    }
}

} // namespace plottest
