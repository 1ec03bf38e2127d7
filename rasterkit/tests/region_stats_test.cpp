// Pixel values, elliptical region statistics, histograms and scatter plots
// of an image's first plane: the worked examples and the edges.
#include "elliptical_region.h"
#include "raster_fixture.h"

#include <cstring>

namespace rastertest {

// Checks measurements over the pixels of an image: ellipse spans, the statistics built on them,
// single pixel values, histograms and scatter plots. A box becomes one span per row, both ends
// included and cut to the plane, and the region calls measure the pixels inside those spans. The
// fixture's helpers preset the outputs to impossible values, so a test can tell a zeroed output
// from an untouched one. For the 5 x 5 box at (10, 10) the centre is 12 and the half-spans 0, 1,
// 2, 1, 0 give 13 pixels, the count the region test expects too.
TEST(EllipticalRegion, BoxOfFiveGivesHalfSpansZeroOneTwoOneZero) {
    const auto spans = rasterkit::EllipseSpans(10, 10, 5, 5, 100, 100);
    ASSERT_EQ(spans.size(), 5u);
    const int half[] = {0, 1, 2, 1, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(spans[i].row, 10u + i);
        EXPECT_EQ(spans[i].first, 12u - half[i]);
        EXPECT_EQ(spans[i].last, 12u + half[i]);
    }
    // Clipped to the plane once: left and top edges, and a box wholly
    // outside.
    const auto clipped = rasterkit::EllipseSpans(-3, -2, 8, 6, 100, 100);
    ASSERT_FALSE(clipped.empty());
    EXPECT_EQ(clipped.front().row, 0u);
    EXPECT_EQ(clipped.front().first, 0u);
    EXPECT_TRUE(rasterkit::EllipseSpans(200, 5, 10, 10, 100, 100).empty());
    EXPECT_TRUE(rasterkit::EllipseSpans(5, -50, 10, 10, 100, 100).empty());
}

class RegionStats : public RasterStoreTest {
protected:
    // Index 0 is red or the single grey value, 1 is green and 2 is blue. The presets of -1 and -7
    // are values these tests do not expect from a measurement, so they survive only where the call
    // wrote nothing.
    struct Means {
        int32_t mean[3] = {-1, -1, -1};
        double deviation[3] = {-1, -1, -1};
        float floatMean = -1;
        int32_t count = -7;
        int32_t result = -1;
    };
    static Means analyse(MM_IMAGE_HANDLE image, int32_t x, int32_t y, int32_t w, int32_t h) {
        Means m;
        m.result =
            ANALYSEROI(image, x, y, w, h, &m.mean[0], &m.mean[1], &m.mean[2], &m.deviation[0],
                       &m.deviation[1], &m.deviation[2], &m.floatMean, &m.count);
        return m;
    }
    struct Extremes {
        double min[3] = {-1, -1, -1};
        double max[3] = {-1, -1, -1};
        int32_t result = -1;
    };
    // The call takes the three minima first and then the three maxima, each in the order red,
    // green, blue.
    static Extremes extremes(MM_IMAGE_HANDLE image, int32_t x, int32_t y, int32_t w, int32_t h) {
        Extremes e;
        e.result = ROI_GETMAXMIN(image, x, y, w, h, &e.min[0], &e.min[1], &e.min[2], &e.max[0],
                                 &e.max[1], &e.max[2]);
        return e;
    }
};

TEST_F(RegionStats, EllipseExampleAndBoxSizes) {
    const MM_IMAGE_HANDLE image = imageOf(MM_8_BIT_GREY, 40, 30, std::vector<uint8_t>(1200, 100));
    const Means m = analyse(image, 10, 10, 5, 5);
    EXPECT_EQ(m.result, 1);
    EXPECT_EQ(m.mean[0], 100);
    EXPECT_EQ(m.deviation[0], 0.0);
    // 1 + 3 + 5 + 3 + 1 pixels over the five rows.
    EXPECT_EQ(m.count, 13);
    // For a grey plane the green and blue means are set to 0, not left at the preset -1.
    EXPECT_EQ(m.mean[1], 0);
    EXPECT_EQ(m.floatMean, 0.0f);

    // Width 1 (and a negative width, sign-extended) is measured as 2; the
    // arguments are 16-bit.
    const int32_t two = analyse(image, 10, 10, 2, 6).count;
    EXPECT_EQ(analyse(image, 10, 10, 1, 6).count, two);
    // 0xFFFF is -1 as a 16-bit number, and 0x1000A on the next line is cut to 10.
    EXPECT_EQ(analyse(image, 10, 10, 0xFFFF, 6).count, two);
    EXPECT_EQ(analyse(image, 0x1000A, 10, 2, 6).count, two);
}

TEST_F(RegionStats, RegionOutsideThePlane) {
    const MM_IMAGE_HANDLE image = imageOf(MM_16_BIT_GREY, 20, 20, std::vector<uint16_t>(400, 9));
    const Means m = analyse(image, 100, 100, 10, 10);
    // A region with no pixels still returns 1, so the count is what tells a caller that the zero
    // mean and deviation measure nothing.
    EXPECT_EQ(m.result, 1);
    EXPECT_EQ(m.count, 0);
    EXPECT_EQ(m.mean[0], 0);
    EXPECT_EQ(m.deviation[0], 0.0);
    const Extremes e = extremes(image, -50, 5, 10, 10);
    EXPECT_EQ(e.result, 1);
    // With no pixel to compare, the starting values come back: 999999 as minimum and 0 as maximum.
    // A minimum above the maximum marks an empty region, as this call returns no count.
    EXPECT_EQ(e.min[0], 999999.0);
    EXPECT_EQ(e.max[0], 0.0);
}

TEST_F(RegionStats, ColourFloatAndUnmeasuredTypes) {
    std::vector<uint8_t> colour(3 * 16);
    for (int i = 0; i < 16; ++i) {
        colour[3 * i] = 10;             // blue
        colour[3 * i + 1] = uint8_t(i); // green
        colour[3 * i + 2] = 200;        // red
    }
    const MM_IMAGE_HANDLE rgb = imageOf(MM_24_BIT_COLOUR, 4, 4, colour);
    const Means m = analyse(rgb, 0, 0, 4, 4);
    EXPECT_EQ(m.result, 1);
    // Pixels are stored blue first but results are given red first, so index 0 is 200 and index 2
    // is 10.
    EXPECT_EQ(m.mean[0], 200);
    EXPECT_EQ(m.mean[2], 10);
    EXPECT_GT(m.deviation[1], 0.0);
    const Extremes e = extremes(rgb, 0, 0, 4, 4);
    EXPECT_EQ(e.min[0], 200.0);
    EXPECT_EQ(e.max[2], 10.0);

    const MM_IMAGE_HANDLE real =
        imageOf(MM_32_BIT_FLOAT, 2, 2, std::vector<float>{0.f, 100.f, 50.f, 200.f});
    MM_SetMapMin(real, 0.0);
    MM_SetMapMax(real, 100.0);
    const Means f = analyse(real, 0, 0, 2, 2);
    EXPECT_EQ(f.result, 1);
    EXPECT_EQ(f.mean[0], 0) << "float planes give floatMean";
    // The 2 x 2 box's ellipse: a = b = 1, centre (1, 1), rows 0 and 1 with
    // half-spans 0 and 1: pixels (1, 0), (0, 1) and (1, 1).
    EXPECT_EQ(f.count, 3);
    // Display levels with the map range 0 to 100: 100 gives 65280, 50 gives half of that, and 200
    // would give 130560 but is capped at 65535. The mean is 163455 / 3 = 54485.
    const double levels[] = {65280, 32640, 65535};
    EXPECT_FLOAT_EQ(f.floatMean, float((levels[0] + levels[1] + levels[2]) / 3));
    const Extremes fe = extremes(real, 0, 0, 2, 2);
    // The smallest level is 32640, not 0, because pixel (0, 0) with value 0 lies outside the
    // ellipse.
    EXPECT_EQ(fe.min[0], 32640.0);
    EXPECT_EQ(fe.max[0], 65535.0);

    const MM_IMAGE_HANDLE wide = imageOf(MM_32_BIT_GREY, 2, 2, std::vector<uint32_t>(4, 5));
    const Means w = analyse(wide, 0, 0, 2, 2);
    // A 32-bit grey plane returns 1 although nothing is measured, so a caller has to preset the
    // count to notice it.
    EXPECT_EQ(w.result, 1);
    EXPECT_EQ(w.count, -7) << "count is not touched for types that are not measured";
    EXPECT_EQ(w.mean[0], 0);

    const Means none = analyse(0, 0, 0, 2, 2);
    EXPECT_EQ(none.result, 0);
    EXPECT_EQ(none.mean[0], 0);
    EXPECT_EQ(none.count, -7);
    EXPECT_EQ(extremes(0, 0, 0, 2, 2).result, 0);
}

TEST_F(RegionStats, ImageIntensityInsideAndOutsideThePlane) {
    const MM_IMAGE_HANDLE twelve =
        imageOf(MM_12_BIT_GREY, 2, 2, std::vector<uint16_t>{1, 2, 3, 0xF456});
    int16_t r = -1, g = -1, b = -1;
    float v = -1;
    EXPECT_EQ(ImageIntensity(twelve, 1, 1, &r, &g, &b, &v), 1);
    // The upper four bits of a 12-bit pixel's word are dropped: 0xF456 reads as 0x456.
    EXPECT_EQ(v, float(0x456));
    EXPECT_EQ(r, 0);
    // One step past the right and bottom edges, then a negative column and a row far outside. The
    // outputs are reset to -1 in each round to show that a miss writes zeros.
    for (auto [x, y] : {std::pair{2, 0}, std::pair{0, 2}, std::pair{-1, 0}, std::pair{0, 0xFFFF}}) {
        v = -1;
        r = g = b = -1;
        EXPECT_EQ(ImageIntensity(twelve, x, y, &r, &g, &b, &v), 0) << x << "," << y;
        EXPECT_EQ(v, 0.0f);
        EXPECT_EQ(r, 0);
    }
    const MM_IMAGE_HANDLE real = imageOf(MM_32_BIT_FLOAT, 1, 1, std::vector<float>{-2.5f});
    EXPECT_EQ(ImageIntensity(real, 0, 0, &r, &g, &b, &v), 1);
    // The stored float comes back as it is, negative values included, without the map range that
    // the region statistics apply.
    EXPECT_EQ(v, -2.5f);
    const MM_IMAGE_HANDLE rgb = imageOf(MM_24_BIT_COLOUR, 1, 1, std::vector<uint8_t>{1, 2, 3});
    EXPECT_EQ(ImageIntensity(rgb, 0, 0, &r, &g, &b, &v), 1);
    EXPECT_EQ(r, 3);
    EXPECT_EQ(g, 2);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(ImageIntensity(0, 0, 0, &r, &g, &b, &v), 0);
}

TEST_F(RegionStats, HistogramBinsPerType) {
    struct Case {
        int32_t type;
        std::vector<uint8_t> bytes;
        std::vector<int> bins;
    };
    // The cases hold plain bytes so that planes of different pixel types fit in one table.
    const auto words = [](std::vector<uint16_t> w) {
        std::vector<uint8_t> b(2 * w.size());
        std::memcpy(b.data(), w.data(), b.size());
        return b;
    };
    const auto floats = [](std::vector<float> f) {
        std::vector<uint8_t> b(4 * f.size());
        std::memcpy(b.data(), f.data(), b.size());
        return b;
    };
    const Case cases[] = {
        {MM_8_BIT_GREY, {0, 7, 255, 7}, {0, 7, 255, 7}},
        {MM_16_BIT_GREY, words({65535, 256, 257, 0}), {255, 0, 1, 0}},
        {MM_12_BIT_GREY, words({4095, 0xF010, 803, 16}), {254, 0, 50, 0}},
        // Float: the display level / 257 (map range 0 to 100), never past
        // the 256 counts.
        {MM_32_BIT_FLOAT, floats({-5.f, 50.f, 100.f, 1e30f}), {0, 127, 254, 255}},
    };
    for (const Case& c : cases) {
        const MM_IMAGE_HANDLE image = imageOf(c.type, 2, 2, c.bytes);
        MM_SetMapMin(image, 0.0);
        MM_SetMapMax(image, 100.0);
        // The eight extra counts lie past the last bin and take part in the comparison, so a write
        // beyond bin 255 is noticed.
        std::vector<int32_t> counts(256 + 8, 0);
        counts[7] = 5; // added to, not replaced
        ASSERT_EQ(IMAGEHISTOGRAM(image, counts.data()), 1) << c.type;
        std::vector<int32_t> expected(256 + 8, 0);
        expected[7] = 5;
        for (int b : c.bins)
            ++expected[b];
        EXPECT_EQ(counts, expected) << c.type;
    }
    const MM_IMAGE_HANDLE rgb = imageOf(MM_24_BIT_COLOUR, 1, 1, std::vector<uint8_t>{1, 2, 3});
    std::vector<int32_t> counts(256, 0);
    // A colour plane returns 1 but adds nothing to any bin.
    EXPECT_EQ(IMAGEHISTOGRAM(rgb, counts.data()), 1);
    EXPECT_EQ(std::count(counts.begin(), counts.end(), 0), 256);
    EXPECT_EQ(IMAGEHISTOGRAM(0, counts.data()), 0);
}

TEST_F(RegionStats, ScatterPlotCountsStopOrWrap) {
    // 300 pixels of green 7, red 9, blue 3 inside the first 256 x 256.
    std::vector<uint8_t> colour(3 * 20 * 20, 0);
    for (int i = 0; i < 300; ++i) {
        colour[3 * i] = 3;
        colour[3 * i + 1] = 7;
        colour[3 * i + 2] = 9;
    }
    const MM_IMAGE_HANDLE image = imageOf(MM_24_BIT_COLOUR, 20, 20, colour);
    const HGLOBAL plot = BiVarPlot(image, 0);
    ASSERT_NE(plot, 0u);
    const BITMAPINFOHEADER h = headerOf(plot);
    EXPECT_EQ(h.biWidth, 256);
    EXPECT_EQ(h.biHeight, 256);
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biClrUsed, 256u);
    EXPECT_EQ(h.biClrImportant, 256u);
    auto bytes = blockBytes(plot);
    // An ASSERT because the cells and palette entries below are read by fixed offsets into this
    // block.
    ASSERT_EQ(bytes.size(), 40u + 1024 + 65536);
    // Points into bytes, so it must not be used after bytes is assigned again below.
    const uint8_t* cells = &bytes[40 + 1024];
    // 300 pixels share this cell, and its 8-bit count stops at 255.
    EXPECT_EQ(cells[9 * 256 + 7], 255); // row red (from the bottom), column green
    EXPECT_EQ(cells[0], 100);           // the 100 black pixels
    EXPECT_EQ(bytes[40 + 4 * 200 + 2], 200) << "pair 0: red ramp";
    EXPECT_EQ(bytes[40 + 4 * 200 + 0], 0) << "pair 0: no blue";
    GlobalFree(plot);

    // Pair 3 still gives a bitmap, but its palette and cells are all zero.
    const HGLOBAL black = BiVarPlot(image, 3);
    ASSERT_NE(black, 0u);
    bytes = blockBytes(black);
    EXPECT_TRUE(std::all_of(bytes.begin() + 40, bytes.end(), [](uint8_t b) { return b == 0; }));
    GlobalFree(black);

    uint32_t plots[3] = {0, 0, 0};
    // These plots are images in the store, not global blocks, so they are read with planeOf and
    // not passed to GlobalFree.
    ASSERT_EQ(BiVarPlot2(image, &plots[0], &plots[1], &plots[2]), 1);
    // Here the count wraps: 300 - 256 = 44. The three plots put red over green, red over blue and
    // green over blue, with the first colour choosing the row and the second the column.
    EXPECT_EQ(planeOf<uint8_t>(plots[0])[9 * 256 + 7], 44);
    EXPECT_EQ(planeOf<uint8_t>(plots[1])[9 * 256 + 3], 44);
    EXPECT_EQ(planeOf<uint8_t>(plots[2])[7 * 256 + 3], 44);
    EXPECT_EQ(planeOf<uint8_t>(plots[2])[0], 100);
    MM_LUT lut{};
    MM_GetLUT(plots[2], lut.Entry);
    // The green and blue plot has no red in its LUT, and its blue rises with the index.
    EXPECT_EQ(lut.Entry[50].rgbRed, 0);
    EXPECT_EQ(lut.Entry[50].rgbBlue, 50);
}

TEST_F(RegionStats, ScatterPlotsOnlyOfColourPlanes) {
    const MM_IMAGE_HANDLE grey = imageOf(MM_8_BIT_GREY, 4, 4, std::vector<uint8_t>(16, 1));
    // A grey plane has no colour pairs to plot, so it is refused with 0 just like a zero image
    // handle.
    EXPECT_EQ(BiVarPlot(grey, 0), 0u);
    uint32_t plots[3] = {9, 9, 9};
    EXPECT_EQ(BiVarPlot2(grey, &plots[0], &plots[1], &plots[2]), 0);
    EXPECT_EQ(BiVarPlot(0, 0), 0u);
    EXPECT_EQ(BiVarPlot2(0, &plots[0], &plots[1], &plots[2]), 0);
}

} // namespace rastertest
