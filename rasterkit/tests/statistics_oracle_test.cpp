// ANALYSEROI, ROI_GETMAXMIN, IMAGEHISTOGRAM, BiVarPlot and BiVarPlot2 on
// random planes of each measured type, judged by numpy models
// (statistics_oracle.py): the half-span ellipse mask, bincount and
// histogram2d cut at 255 or taken modulo 256.
#include <random>
#include <sstream>

#include "raster_fixture.h"

namespace rastertest {

// Writes the library's statistics for a generated plane to a scratch directory and lets a Python
// script recompute and compare them. Each test fills a plane from the shared generator and hands
// it to judge, which builds the image, stores the raw input, records the box statistics, histogram
// and, for colour, the scatter plots, then runs the script on that directory. The files are the
// only link between the two sides, so they must be complete before the script starts. The script's
// exit code is the verdict.
class StatisticsOracle : public RasterStoreTest {
protected:
    // T has to be the element type that the image type stores, and plane holds width x height
    // elements, three times that for colour. The ASSERT macros return from the enclosing function,
    // so this must stay void; a failed one ends judge before Python runs.
    template <class T>
    void judge(const char* kind, int32_t type, uint32_t width, uint32_t height,
               const std::vector<T>& plane, double low = 0, double high = 0) {
        const MM_IMAGE_HANDLE image = imageOf(type, width, height, plane);
        ASSERT_NE(image, 0u);
        // Only float planes get a mapping range; the integer types keep the default low and high,
        // which go into case.txt as 0 0.
        if (type == MM_32_BIT_FLOAT) {
            MM_SetMapMin(image, low);
            MM_SetMapMax(image, high);
        }
        std::ostringstream caseText;
        caseText << kind << ' ' << width << ' ' << height << ' ' << low << ' ' << high;
        testsupport::writeFile(dir_ / "case.txt", caseText.str());
        testsupport::writeFile(
            dir_ / "plane.raw",
            std::string(reinterpret_cast<const char*>(plane.data()), plane.size() * sizeof(T)));

        // Boxes inside, across every edge, outside, thin and plane-sized.
        std::mt19937 random(3);
        // The fixed boxes hit chosen edge cases for any plane size used here: {2, 2, 0, 7} has no
        // width, and the one at width + 3 lies wholly to the right of the plane.
        std::vector<std::array<int, 4>> boxes = {{0, 0, int(width), int(height)},
                                                 {-7, -5, 20, 14},
                                                 {int(width) - 6, 3, 15, 9},
                                                 {4, int(height) - 3, 9, 12},
                                                 {5, 5, 1, 1},
                                                 {int(width) + 3, 2, 8, 8},
                                                 {2, 2, 0, 7},
                                                 {10, 4, 3, 40}};
        // The cast to int comes before the subtraction, because unsigned arithmetic would wrap
        // below zero. For width 83, x runs from -10 to 92; the sides run from 0 to 59, so empty
        // boxes can also occur here.
        for (int i = 0; i < 40; ++i)
            boxes.push_back({int(random() % (width + 20)) - 10, int(random() % (height + 20)) - 10,
                             int(random() % 60), int(random() % 60)});
        std::ostringstream roi;
        // Seventeen significant digits let a double survive the trip through text unchanged, so
        // the script compares the exact results.
        roi.precision(17);
        for (const auto& [x, y, w, h] : boxes) {
            // No pixel count can be -1, so a count left unwritten stays recognisable in roi.txt.
            int32_t mean[3], count = -1;
            double dev[3], mn[3], mx[3];
            float fmean;
            // Both calls must return 1 even for boxes that are empty or miss the plane.
            ASSERT_EQ(ANALYSEROI(image, x, y, w, h, &mean[0], &mean[1], &mean[2], &dev[0], &dev[1],
                                 &dev[2], &fmean, &count),
                      1);
            ASSERT_EQ(
                ROI_GETMAXMIN(image, x, y, w, h, &mn[0], &mn[1], &mn[2], &mx[0], &mx[1], &mx[2]),
                1);
            // A row is 18 numbers in fixed order: box, count, three means, three deviations, the
            // float mean, three minima, three maxima.
            roi << x << ' ' << y << ' ' << w << ' ' << h << ' ' << count;
            for (int32_t m : mean)
                roi << ' ' << m;
            for (double v : dev)
                roi << ' ' << v;
            roi << ' ' << double(fmean);
            for (double v : mn)
                roi << ' ' << v;
            for (double v : mx)
                roi << ' ' << v;
            roi << '\n';
        }
        testsupport::writeFile(dir_ / "roi.txt", roi.str());

        std::vector<int32_t> counts(256, 0);
        ASSERT_EQ(IMAGEHISTOGRAM(image, counts.data()), 1);
        std::ostringstream histogram;
        for (int32_t c : counts)
            histogram << c << ' ';
        testsupport::writeFile(dir_ / "histogram.txt", histogram.str());

        if (type == MM_24_BIT_COLOUR) {
            std::string plots2;
            uint32_t plots[3] = {0, 0, 0};
            ASSERT_EQ(BiVarPlot2(image, &plots[0], &plots[1], &plots[2]), 1);
            for (int pair = 0; pair < 3; ++pair) {
                // The returned DIB is owned here: it is copied into a file, then freed.
                const HGLOBAL dib = BiVarPlot(image, pair);
                ASSERT_NE(dib, 0u);
                testsupport::writeFile(dir_ / ("plot" + std::to_string(pair) + ".bmp"),
                                       bmpFile(dib));
                GlobalFree(dib);
                const auto cells = planeOf<uint8_t>(plots[pair]);
                plots2.append(cells.begin(), cells.end());
            }
            testsupport::writeFile(dir_ / "plots2.raw", plots2);
        }
        const auto r =
            testsupport::runPython(testsupport::readFile(std::string(TARVINE_SOURCE_DIR) +
                                                         "/rasterkit/tests/statistics_oracle.py"),
                                   {dir_.path().string()});
        EXPECT_EQ(r.exitCode, 0) << kind << ": " << r.out << r.err;
    }

    // GoogleTest builds a new fixture per test, so each plane starts from this seed whatever tests
    // ran before.
    std::mt19937 random_{17};
};

TEST_F(StatisticsOracle, EightBit) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    std::vector<uint8_t> plane(83 * 61);
    for (auto& v : plane)
        v = uint8_t(random_());
    judge("8", MM_8_BIT_GREY, 83, 61, plane);
}

TEST_F(StatisticsOracle, TwelveBit) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    std::vector<uint16_t> plane(71 * 53);
    for (auto& v : plane)
        v = uint16_t(random_()); // high bits set: masked off
    judge("12", MM_12_BIT_GREY, 71, 53, plane);
}

TEST_F(StatisticsOracle, SixteenBit) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    std::vector<uint16_t> plane(97 * 64);
    for (auto& v : plane)
        v = uint16_t(random_());
    judge("16", MM_16_BIT_GREY, 97, 64, plane);
}

// Values from -20 to 140 overrun the 0 to 100 mapping at both ends, and one NaN sits in the first
// row.
TEST_F(StatisticsOracle, Float) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    std::uniform_real_distribution<float> value(-20.f, 140.f);
    std::vector<float> plane(64 * 47);
    for (auto& v : plane)
        v = value(random_);
    plane[5] = std::numeric_limits<float>::quiet_NaN();
    judge("float", MM_32_BIT_FLOAT, 64, 47, plane, 0.0, 100.0);
}

TEST_F(StatisticsOracle, Colour) {
    TARVINE_REQUIRE_PYTHON_MODULE("PIL");
    // 300 x 280 pixels of few distinct colours: many scatter cells pass 255,
    // and the rows and columns past 256 are left out of BiVarPlot2.
    std::vector<uint8_t> plane(3 * 300 * 280);
    // Twelve levels give 144 pairs per plot, so 84000 pixels average about 583 a cell; the 256 x
    // 256 part still averages about 455.
    for (auto& v : plane)
        v = uint8_t(random_() % 12 * 20);
    judge("colour", MM_24_BIT_COLOUR, 300, 280, plane);
}

} // namespace rastertest
