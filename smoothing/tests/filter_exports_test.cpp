// FLT_FilterImage through the image store: names, layouts, the filters'
// cases by hand (truncation, clamping, borders, the colour and binary
// stores), progress, and every failure leaving no image.
#include "smoothing/smoothing.h"

#include "export_fixture.h"

#include "pixelfamily/factory.h"
#include "pixelfamily/filter_kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace filtertest {

using exporttest::Planes;

// Runs FLT_FilterImage on small images whose results can be worked out by hand, and checks pixels,
// names, stamps, progress reports and the number of images left. Most checks go through two
// helpers: Plane builds a one-plane source and Filtered filters it, reads the result back and
// deletes it. Tests that need several planes, a layout or a failure call the export directly. The
// progress log is shared state, so a check on a single call either resets it first or is the first
// to filter in its test. One test compares the export with the pixel objects' own filter pass.
class FilterExports : public exporttest::ExportTest {
protected:
    // One plane of the given pixels (row after row).
    template <class T>
    MM_IMAGE_HANDLE Plane(std::uint32_t width, std::uint32_t height, std::int32_t type,
                          const std::vector<T>& pixels) {
        const MM_IMAGE_HANDLE image = Stack(width, height, 1, type);
        Write(image, 0, pixels);
        return image;
    }
    // T is the element type of the result, not of the source: a grey source filtered into float is
    // read as float, and a colour result as three bytes a pixel.
    template <class T>
    std::vector<T> Filtered(MM_IMAGE_HANDLE source, const char* filter, std::int32_t type) {
        MM_NDROI first = Planes(0, 0);
        const MM_IMAGE_HANDLE result = FLT_FilterImage(source, filter, type, &first, "");
        EXPECT_NE(result, 0u) << filter;
        if (result == 0)
            return {};
        // The result is named exactly as the caller spelled the filter, so "aVeRaGe" stays as it
        // is and is not turned into a standard spelling.
        EXPECT_EQ(NameOf(result), filter);
        std::vector<T> pixels = Read<T>(result, 0);
        // Deleting the result here keeps ImageCount unchanged by a call, so tests can count images
        // before and after failures.
        Delete(result);
        return pixels;
    }
};

TEST_F(FilterExports, NamesIgnoreCaseAndUnknownNamesLeaveNoImage) {
    const MM_IMAGE_HANDLE source = Plane<std::uint8_t>(3, 1, MM_8_BIT_GREY, {9, 18, 27});
    // The first and last pixels stand in for their missing neighbours: (9 + 9 + 18) / 3 = 12 on
    // the left and (18 + 27 + 27) / 3 = 24 on the right. The rows above and below repeat the only
    // row and leave the mean as it is.
    EXPECT_EQ(Filtered<std::uint8_t>(source, "aVeRaGe", MM_8_BIT_GREY),
              (std::vector<std::uint8_t>{12, 18, 24}));
    EXPECT_EQ(progresstest::Log().captions.back(), "aVeRaGe");
    // The values rise to the right, so the left column less the right one is negative everywhere
    // (27 - 54 = -27 at the first pixel) and is stored as 0 in 8 bits.
    EXPECT_EQ(Filtered<std::uint8_t>(source, "highpass y", MM_8_BIT_GREY),
              (std::vector<std::uint8_t>{0, 0, 0}));

    // Counted with the source already in the store, so any difference below comes from a refused
    // call.
    const int images = ImageCount();
    MM_NDROI first = Planes(0, 0);
    // Only case is ignored: a trailing space or an underscore in place of the space makes the name
    // unknown.
    for (const char* name : {"Blur", "", "Average ", "Highpass_X"}) {
        progresstest::Reset();
        EXPECT_EQ(FLT_FilterImage(source, name, MM_8_BIT_GREY, &first, ""), 0u) << name;
        EXPECT_EQ(ImageCount(), images) << name;
        // A refused name still ends its progress once and leaves no box open.
        EXPECT_EQ(progresstest::Log().ended, 1) << name;
        EXPECT_EQ(progresstest::Log().openBoxes, 0) << name;
    }
    EXPECT_EQ(FLT_FilterImage(source, nullptr, MM_8_BIT_GREY, &first, ""), 0u);
    EXPECT_EQ(FLT_RegisterProgressFunctions(nullptr, nullptr), 1);
}

TEST_F(FilterExports, ConstantPlanesKeepTheirValueOrGiveZero) {
    // keeps is true where a constant plane comes out unchanged: the means, the sharpening (5 - 4 =
    // 1 times the value) and the rank filters. It is false where the weights cancel to 0.
    struct Filter {
        const char* name;
        bool keeps;
    };
    const Filter filters[] = {{"Average", true},     {"Lowpass", true},       {"Highpass X", false},
                              {"Highpass Y", false}, {"2D Laplacian", false}, {"Sobel", false},
                              {"Prewitt", false},    {"Sharpen", true},       {"Median", true},
                              {"Dialate", true},     {"Erode", true}};
    const MM_IMAGE_HANDLE grey = Plane(4, 3, MM_8_BIT_GREY, std::vector<std::uint8_t>(12, 7));
    // The top 16-bit value makes intermediate results leave the range: nine of them sum to 589815,
    // and Sharpen takes 262140 from 327675 to come back to 65535. Arithmetic kept in 16 bits would
    // fail here.
    const MM_IMAGE_HANDLE deep = Plane(4, 3, MM_16_BIT_GREY, std::vector<std::uint16_t>(12, 65535));
    // A negative value shows that float results are not clamped at 0. -2.75 is exact in binary, so
    // the comparison can be exact too.
    const MM_IMAGE_HANDLE real = Plane(4, 3, MM_32_BIT_FLOAT, std::vector<float>(12, -2.75f));
    for (const Filter& f : filters) {
        // Nine 7s: the mean is 7 (the product with the double nearest 1/9
        // rounds to 7 exactly), not 6.
        EXPECT_EQ(Filtered<std::uint8_t>(grey, f.name, MM_8_BIT_GREY),
                  std::vector<std::uint8_t>(12, f.keeps ? 7 : 0))
            << f.name;
        EXPECT_EQ(Filtered<std::uint16_t>(deep, f.name, MM_16_BIT_GREY),
                  std::vector<std::uint16_t>(12, f.keeps ? 65535 : 0))
            << f.name;
        EXPECT_EQ(Filtered<float>(real, f.name, MM_32_BIT_FLOAT),
                  std::vector<float>(12, f.keeps ? -2.75f : 0.0f))
            << f.name;
    }
}

TEST_F(FilterExports, FormulasTruncateClampAndRepeatBorders) {
    // A window summing to 17 gives 1.
    const MM_IMAGE_HANDLE small =
        Plane<std::uint8_t>(3, 3, MM_8_BIT_GREY, {0, 0, 0, 0, 17, 0, 0, 0, 0});
    // 17 / 9 is 1.88.., so rounding to nearest would give 2. Index 4 is the centre of a 3 x 3
    // plane, the one pixel whose window needs no repeated border.
    EXPECT_EQ(Filtered<std::uint8_t>(small, "Average", MM_8_BIT_GREY)[4], 1);

    // Negative results: 0 in integers, kept in float.
    const MM_IMAGE_HANDLE ramp =
        Plane<std::uint8_t>(3, 3, MM_8_BIT_GREY, {0, 10, 20, 30, 40, 50, 60, 70, 80});
    EXPECT_EQ(Filtered<std::uint8_t>(ramp, "Highpass X", MM_8_BIT_GREY)[4], 0);
    // Top row less bottom row: 30 - 210 = -180. The same window gives 0 in the 8-bit result above.
    EXPECT_EQ(Filtered<float>(ramp, "Highpass X", MM_32_BIT_FLOAT)[4], -180.0f);
    // Left column less right column: 90 - 150 = -60.
    EXPECT_EQ(Filtered<float>(ramp, "Highpass Y", MM_32_BIT_FLOAT)[4], -60.0f);
    EXPECT_EQ(Filtered<std::uint8_t>(ramp, "2D Laplacian", MM_8_BIT_GREY)[1], 0);
    // Index 1 lies on the top border, so the row 0, 10, 20 counts twice. Eight times the centre
    // less its eight neighbours is 80 - 170 = -90.
    EXPECT_EQ(Filtered<float>(ramp, "2D Laplacian", MM_32_BIT_FLOAT)[1], -90.0f);
    // Sharpen: five times the centre less the four edge neighbours.
    EXPECT_EQ(Filtered<float>(ramp, "Sharpen", MM_32_BIT_FLOAT)[4], 40.0f);
    // At the corner the neighbours above and to the left are the pixel itself: 5 * 0 - (0 + 0 + 10
    // + 30) = -40.
    EXPECT_EQ(Filtered<float>(ramp, "Sharpen", MM_32_BIT_FLOAT)[0], -40.0f);

    // A vertical step: Sobel 400, Prewitt 600 (doubled), clamped in 8 bits.
    const MM_IMAGE_HANDLE step =
        Plane<std::uint8_t>(3, 3, MM_8_BIT_GREY, {0, 100, 100, 0, 100, 100, 0, 100, 100});
    // All rows are alike, so only the horizontal difference counts: 100 times the weights 1 + 2 +
    // 1 is 400. Prewitt's 1 + 1 + 1 gives 300 before doubling.
    EXPECT_EQ(Filtered<float>(step, "Sobel", MM_32_BIT_FLOAT)[4], 400.0f);
    EXPECT_EQ(Filtered<float>(step, "Prewitt", MM_32_BIT_FLOAT)[4], 600.0f);
    EXPECT_EQ(Filtered<std::uint8_t>(step, "Sobel", MM_8_BIT_GREY)[4], 255);
    EXPECT_EQ(Filtered<std::uint8_t>(step, "Prewitt", MM_8_BIT_GREY)[4], 255);

    // The median of 1..9 in several arrangements, each value at the centre
    // of its plane once.
    std::vector<std::uint8_t> values = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The order carries over from round to round and the values stay 1 to 9. The centre window
    // covers the whole plane, so its median, maximum and minimum are 5, 9 and 1 in any order.
    for (int shuffle = 0; shuffle < 9; ++shuffle) {
        std::rotate(values.begin(), values.begin() + 1, values.end());
        std::swap(values[shuffle], values[8 - shuffle]);
        const MM_IMAGE_HANDLE nine = Plane(3, 3, MM_8_BIT_GREY, values);
        EXPECT_EQ(Filtered<std::uint8_t>(nine, "Median", MM_8_BIT_GREY)[4], 5);
        // The same 8-bit source into wider result types, so the median is also checked where
        // source and result differ in type.
        EXPECT_EQ(Filtered<std::uint16_t>(nine, "Median", MM_16_BIT_GREY)[4], 5);
        EXPECT_EQ(Filtered<float>(nine, "Median", MM_32_BIT_FLOAT)[4], 5.0f);
        EXPECT_EQ(Filtered<std::uint8_t>(nine, "Dialate", MM_8_BIT_GREY)[4], 9);
        EXPECT_EQ(Filtered<std::uint8_t>(nine, "Erode", MM_8_BIT_GREY)[4], 1);
        Delete(nine);
    }

    // One column, one row: the window repeats them.
    const MM_IMAGE_HANDLE column = Plane<std::uint16_t>(1, 4, MM_16_BIT_GREY, {5, 9, 200, 7});
    EXPECT_EQ(Filtered<std::uint16_t>(column, "Highpass Y", MM_16_BIT_GREY),
              (std::vector<std::uint16_t>{0, 0, 0, 0}));
    // Each value counts three times in its window. For the third pixel these are 7, 9 and 200,
    // whose fifth smallest of nine is 9; for the first, 5 fills six of the nine places.
    EXPECT_EQ(Filtered<std::uint16_t>(column, "Median", MM_16_BIT_GREY),
              (std::vector<std::uint16_t>{5, 9, 9, 7}));
    const MM_IMAGE_HANDLE row = Plane<float>(4, 1, MM_32_BIT_FLOAT, {1.0f, 2.0f, 4.0f, 8.0f});
    EXPECT_EQ(Filtered<float>(row, "Highpass X", MM_32_BIT_FLOAT),
              (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(Filtered<float>(row, "Dialate", MM_32_BIT_FLOAT),
              (std::vector<float>{2.0f, 4.0f, 8.0f, 8.0f}));
}

TEST_F(FilterExports, ColourAndBinaryResultsStoreAsTheirClassStores) {
    // A grey value for a colour result fills all three channels.
    const MM_IMAGE_HANDLE grey = Plane(2, 1, MM_8_BIT_GREY, std::vector<std::uint8_t>{200, 200});
    EXPECT_EQ(Filtered<std::uint8_t>(grey, "Average", MM_24_BIT_COLOUR),
              (std::vector<std::uint8_t>{200, 200, 200, 200, 200, 200}));
    // A binary result is 1 only from 1 up: 0.9 stores 0.
    const MM_IMAGE_HANDLE real = Plane(2, 1, MM_32_BIT_FLOAT, std::vector<float>{0.9f, 1.0f});
    // The plane is two pixels wide, so each window holds both values: the minimum is 0.9 at both
    // pixels, the maximum 1.0.
    EXPECT_EQ(Filtered<std::uint8_t>(real, "Erode", MM_8_BIT_BINARY),
              (std::vector<std::uint8_t>{0, 0}));
    EXPECT_EQ(Filtered<std::uint8_t>(real, "Dialate", MM_8_BIT_BINARY),
              (std::vector<std::uint8_t>{1, 1}));

    // Colour into colour: each channel filtered on its own (blue, green,
    // red); colour into grey: the luminance.
    const MM_IMAGE_HANDLE colour =
        Plane<std::uint8_t>(3, 1, MM_24_BIT_COLOUR, {0, 90, 255, 9, 90, 0, 18, 90, 0});
    EXPECT_EQ(Filtered<std::uint8_t>(colour, "Median", MM_24_BIT_COLOUR),
              (std::vector<std::uint8_t>{0, 90, 255, 9, 90, 0, 18, 90, 0}));
    // Blue at the first pixel is (0 + 0 + 9) / 3 = 3 and red (255 + 255 + 0) / 3 = 170, while the
    // constant green stays 90.
    EXPECT_EQ(Filtered<std::uint8_t>(colour, "Average", MM_24_BIT_COLOUR),
              (std::vector<std::uint8_t>{3, 90, 170, 9, 90, 85, 15, 90, 0}));
    // The second pixel becomes 0, 90, 0, which is no pixel of the source: the minimum is taken per
    // channel and not by choosing a whole pixel.
    EXPECT_EQ(Filtered<std::uint8_t>(colour, "Erode", MM_24_BIT_COLOUR),
              (std::vector<std::uint8_t>{0, 90, 0, 0, 90, 0, 9, 90, 0}));
    // Luminances 129.0495.., 53.856.., 54.882..
    EXPECT_EQ(Filtered<std::uint8_t>(colour, "Erode", MM_8_BIT_GREY),
              (std::vector<std::uint8_t>{53, 53, 53}));
}

// The median of a plane into a plane of its own integer class, through the
// export, equals the class's filter pass on the same planes: every such
// class, planes of one pixel, one row and one column, odd sizes, and two
// planes of a stack.
TEST_F(FilterExports, SameClassMedianEqualsTheClassFilterPass) {
    const struct {
        std::int32_t type;
        int channels;
        std::uint32_t top; // values from 0 to top
    } classes[] = {{MM_8_BIT_BINARY, 1, 1},
                   {MM_8_BIT_GREY, 1, 255},
                   {MM_12_BIT_GREY, 1, 5000}, // words above 4095 too: the median is clamped
                   {MM_16_BIT_GREY, 1, 65535},
                   {MM_24_BIT_COLOUR, 3, 255}};
    // A width of 67 goes past 64 byte lanes and leaves a tail, and in colour it makes 201 lanes a
    // row.
    const struct {
        std::uint32_t width, height;
    } shapes[] = {{1, 1}, {1, 7}, {9, 1}, {2, 2}, {67, 9}, {45, 18}};
    std::mt19937 random(23);
    for (const auto& c : classes)
        for (const auto& shape : shapes) {
            const std::string what = std::to_string(c.type) + ": " + std::to_string(shape.width) +
                                     " x " + std::to_string(shape.height);
            const std::size_t lanes = std::size_t(shape.width) * shape.height * c.channels;
            const MM_IMAGE_HANDLE source = Stack(shape.width, shape.height, 2, c.type);
            for (std::uint32_t z = 0; z < 2; ++z) {
                std::vector<std::uint16_t> words(lanes);
                for (auto& v : words)
                    v = std::uint16_t(random() % (c.top + 1));
                // Values are drawn as 16-bit words for every class. Where the top is 255 or less
                // the pixels are single bytes, so the words are narrowed before writing.
                if (c.top > 255) {
                    Write(source, z, words);
                } else {
                    Write(source, z, std::vector<std::uint8_t>(words.begin(), words.end()));
                }
            }
            MM_NDROI planes = Planes(0, 1);
            const MM_IMAGE_HANDLE result = FLT_FilterImage(source, "Median", c.type, &planes, "");
            ASSERT_NE(result, 0u) << what;
            const MM_IMAGE_HANDLE expected = Stack(shape.width, shape.height, 2, c.type);
            auto pass = pixelfamily::CreatePolymorphicImage(expected);
            auto from = pixelfamily::CreatePolymorphicImage(source);
            ASSERT_TRUE(pass && from) << what;
            ASSERT_EQ(pass->SetFilterType(pixelfamily::Median), 1);
            for (std::uint32_t z = 0; z < 2; ++z) {
                MM_VECTOR at{};
                at.Position[2] = z;
                from->SetVector(at, 1);
                pass->SetVector(at, 1);
                ASSERT_EQ(pass->Filter(from.get()), 1) << what;
                // Must follow Filter and come before Read, which takes the plane from the image's
                // handle and not from the pixel object.
                pass->StorePlane();
                if (c.top > 255)
                    EXPECT_EQ(Read<std::uint16_t>(result, z), Read<std::uint16_t>(expected, z))
                        << what << ", plane " << z;
                else
                    EXPECT_EQ(Read<std::uint8_t>(result, z), Read<std::uint8_t>(expected, z))
                        << what << ", plane " << z;
            }
            // The pixel objects were made on these images, so they go before the images are
            // deleted.
            pass.reset();
            from.reset();
            Delete(result);
            Delete(expected);
            Delete(source);
        }
}

TEST_F(FilterExports, LayoutsChooseThePlanesFilteredAndCopied) {
    const MM_IMAGE_HANDLE five = Stack(3, 1, 5, MM_8_BIT_GREY);
    for (std::uint32_t z = 0; z < 5; ++z)
        Write<std::uint8_t>(five, z, {0, std::uint8_t(9 * z), 0});
    StampPlanes(five, 50.0);
    // Both ends are included and planes count from 0, so planes 2 and 3 are filtered.
    MM_NDROI middle = Planes(2, 3);

    const MM_IMAGE_HANDLE copy = FLT_FilterImage(five, "Dialate", MM_8_BIT_GREY, &middle, "Copy");
    ASSERT_NE(copy, 0u);
    ASSERT_EQ(MM_GetSize(copy, 2), 5u);
    for (std::uint32_t z = 0; z < 5; ++z) {
        const auto v = std::uint8_t(9 * z);
        const bool filtered = z == 2 || z == 3;
        const std::vector<std::uint8_t> expected =
            filtered ? std::vector<std::uint8_t>{v, v, v} : std::vector<std::uint8_t>{0, v, 0};
        EXPECT_EQ(Read<std::uint8_t>(copy, z), expected) << z;
        EXPECT_EQ(StampOf(copy, z), 50.0 + z);
    }

    // The layout's case matters, unlike the filter's: "Copy" gives all five planes, with those
    // outside the region copied, while "copy" gives just the two of the region.
    const MM_IMAGE_HANDLE part = FLT_FilterImage(five, "Dialate", MM_8_BIT_GREY, &middle, "copy");
    ASSERT_NE(part, 0u);
    ASSERT_EQ(MM_GetSize(part, 2), 2u);
    EXPECT_EQ(MM_GetWidth(part), 3u);
    EXPECT_EQ(Read<std::uint8_t>(part, 1), (std::vector<std::uint8_t>{27, 27, 27}));
    // Plane 1 of the result is plane 3 of the source, hence 9 * 3 = 27 above and the stamp 50 + 3.
    EXPECT_EQ(StampOf(part, 1), 53.0);

    // With the end before the start, the plain layout filters the start plane alone, and "Copy"
    // filters none and returns the source's planes as they were.
    MM_NDROI backwards = Planes(3, 1);
    const MM_IMAGE_HANDLE start = FLT_FilterImage(five, "Dialate", MM_8_BIT_GREY, &backwards, "");
    ASSERT_NE(start, 0u);
    EXPECT_EQ(MM_GetSize(start, 2), 1u);
    EXPECT_EQ(Read<std::uint8_t>(start, 0), (std::vector<std::uint8_t>{27, 27, 27}));
    const MM_IMAGE_HANDLE copied =
        FLT_FilterImage(five, "Dialate", MM_8_BIT_GREY, &backwards, "Copy");
    ASSERT_NE(copied, 0u);
    for (std::uint32_t z = 0; z < 5; ++z)
        EXPECT_EQ(Read<std::uint8_t>(copied, z), Read<std::uint8_t>(five, z));

    // Copied planes of another result type are converted value by value.
    const MM_IMAGE_HANDLE real = FLT_FilterImage(five, "Dialate", MM_32_BIT_FLOAT, &middle, "Copy");
    ASSERT_NE(real, 0u);
    // Plane 4 lies outside the region, so its 9 * 4 = 36 is converted without spreading to its
    // neighbours.
    EXPECT_EQ(Read<float>(real, 4), (std::vector<float>{0.0f, 36.0f, 0.0f}));
}

TEST_F(FilterExports, ProgressAndFailures) {
    const MM_IMAGE_HANDLE four = Stack(4, 4, 4, MM_16_BIT_GREY);
    MM_NDROI all = Planes(0, 3);
    ASSERT_NE(FLT_FilterImage(four, "Sobel", MM_16_BIT_GREY, &all, ""), 0u);
    // The whole log is compared, so nothing may be filtered earlier in this test.
    EXPECT_EQ(progresstest::Log().percents, (std::vector<int>{0, 20, 20, 40, 60, 80, 100, 100}));
    EXPECT_EQ(progresstest::Log().captions, std::vector<std::string>{"Sobel"});
    EXPECT_EQ(progresstest::Log().ended, 1);

    const MM_IMAGE_HANDLE grey32 = Stack(4, 4, 1, MM_32_BIT_GREY);
    MM_NDROI one = Planes(0, 0);
    // Starts on the last plane and ends one past it: the call is refused, not cut to the planes
    // that exist.
    MM_NDROI beyond = Planes(3, 4);
    // The call is kept as a function so that it runs only after the log is reset and its cancel is
    // set. A cancelAtCall of 0 means no cancel.
    struct Case {
        const char* what;
        std::function<MM_IMAGE_HANDLE()> call;
        int cancelAtCall;
    };
    const Case cases[] = {
        {"32-bit grey source", [&] { return FLT_FilterImage(grey32, "Median", 3, &one, ""); }, 0},
        {"32-bit grey result", [&] { return FLT_FilterImage(four, "Median", 6, &all, ""); }, 0},
        {"64-bit float result", [&] { return FLT_FilterImage(four, "Median", 10, &all, ""); }, 0},
        {"region beyond the planes",
         [&] { return FLT_FilterImage(four, "Median", 5, &beyond, ""); }, 0},
        {"no region", [&] { return FLT_FilterImage(four, "Median", 5, nullptr, ""); }, 0},
        {"cancel once the result exists",
         [&] { return FLT_FilterImage(four, "Median", 5, &all, ""); }, 1},
        {"cancel before the third plane",
         [&] { return FLT_FilterImage(four, "Median", 5, &all, "Copy"); }, 4},
    };
    // The Sobel result from above is still in the store and is part of this count.
    const int images = ImageCount();
    for (const Case& c : cases) {
        progresstest::Reset();
        progresstest::Log().cancelAtCall = c.cancelAtCall;
        EXPECT_EQ(c.call(), 0u) << c.what;
        EXPECT_EQ(ImageCount(), images) << c.what;
        EXPECT_EQ(progresstest::Log().openBoxes, 0) << c.what;
        // A cancelled call leaves ended at 0, any other failure at 1; in both cases no box stays
        // open.
        EXPECT_EQ(progresstest::Log().ended, c.cancelAtCall ? 0 : 1) << c.what;
    }
}

TEST_F(FilterExports, FilterNumbersAndTheUnusedPass) {
    const MM_IMAGE_HANDLE image = Stack(2, 2, 1, MM_8_BIT_GREY);
    auto object = pixelfamily::CreatePolymorphicImage(image);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->SetFilterType(10), 1);
    EXPECT_EQ(object->SetFilterType(-1), 0);
    EXPECT_EQ(object->SetFilterType(11), 0);
    // The refused numbers -1 and 11 leave the last accepted one, 10, in place.
    EXPECT_EQ(object->FilterType, 10);
    // Without a source image the pass does nothing and reports 0, even with a valid filter set.
    EXPECT_EQ(object->Filter(), 0);
}

} // namespace filtertest
