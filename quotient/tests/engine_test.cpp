// The ratio operations on a disk store with the progress boxes' stand-in:
// size and position rules, stamps, names, header and comment, the progress
// percentages, and the failures that leave the store's image list as it was
// with no box open.
#include "engine/ratio_engine.h"
#include "source/image_listing.h"
#include "source/ratio_source.h"

#include "export_fixture.h"
#include "nd_sizes.h"

#include "platform/msgbox_script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace quotient {
namespace {

using exporttest::Plane;

// Adds to the export fixture a maker for images of up to five dimensions, a reader for one float
// plane and a snapshot of the store's image list. Tests compute their expected pixels from small
// values written beforehand; the failure test compares two snapshots to see that no image was
// added or lost.
class RatioEngine : public exporttest::ExportTest {
protected:
    // An image with the given sizes of dimensions 2..4 whose planes exist.
    MM_IMAGE_HANDLE Nd(std::uint32_t w, std::uint32_t h, std::uint32_t d2, std::uint32_t d3,
                       std::uint32_t d4, std::int32_t type) {
        return create(NdSizes(w, h, d2, d3, d4), type);
    }
    // The image must hold 32-bit floats, since the read asks for four bytes per pixel. Without a
    // position it reads the first plane. A failed read is reported as a test failure and the
    // returned plane may still be zeros.
    static std::vector<float> Floats(MM_IMAGE_HANDLE image, MM_VECTOR at = {}) {
        std::vector<float> plane(std::size_t(MM_GetWidth(image)) * MM_GetHeight(image));
        EXPECT_EQ(MM_ReadBufferFromLeaf(image, at, plane.data(),
                                        std::uint32_t(plane.size() * sizeof(float))),
                  1);
        return plane;
    }
    // The handles in store order up to the first 0, so two equal lists mean the same images in the
    // same order.
    static std::vector<MM_IMAGE_HANDLE> ImageList() {
        std::vector<MM_IMAGE_HANDLE> list;
        for (std::uint32_t i = 0; MM_GetImageHandle(i) != 0; ++i)
            list.push_back(MM_GetImageHandle(i));
        return list;
    }
};

TEST_F(RatioEngine, DiadicDividesPlaneByPlaneAndReusesASinglePlane) {
    const MM_IMAGE_HANDLE series = Stack(2, 1, 5, MM_16_BIT_GREY);
    // Plane z holds 3 (z + 1) and 0, so the first pixels run 3, 6, 9, 12, 15.
    for (std::uint32_t z = 0; z < 5; ++z)
        Write(series, z, std::vector<std::uint16_t>{std::uint16_t(3 * (z + 1)), 0});
    StampPlanes(series, 10.0);
    const MM_IMAGE_HANDLE single = Stack(2, 1, 1, MM_8_BIT_GREY);
    // The second pixel divides 0 by 0, which has to come out as 0 and not as NaN.
    Write(single, 0, std::vector<std::uint8_t>{2, 0});
    const MM_IMAGE_HANDLE three = Stack(2, 1, 3, MM_32_BIT_FLOAT);
    for (std::uint32_t z = 0; z < 3; ++z)
        Write(three, z, std::vector<float>{float(z + 1), 4.0f});

    const MM_IMAGE_HANDLE byOne = RatioDiadic(series, single);
    ASSERT_NE(byOne, 0u);
    EXPECT_EQ(MM_GetImageType(byOne), MM_32_BIT_FLOAT);
    ASSERT_EQ(MM_GetSize(byOne, 2), 5u);
    for (std::uint32_t z = 0; z < 5; ++z) {
        // 3 (z + 1) over 2 is 1.5 (z + 1): plane 4 gives 15 / 2 = 7.5.
        EXPECT_EQ(Floats(byOne, Plane(z)), (std::vector<float>{1.5f * float(z + 1), 0.0f}));
        EXPECT_EQ(StampOf(byOne, z), 10.0 + z); // the numerator's stamp
    }
    const MM_IMAGE_HANDLE byThree = RatioDiadic(series, three);
    ASSERT_NE(byThree, 0u);
    // Five planes over three give three: of two stacks the smaller count decides, whereas a single
    // plane above was reused for all five.
    ASSERT_EQ(MM_GetSize(byThree, 2), 3u);
    for (std::uint32_t z = 0; z < 3; ++z)
        EXPECT_EQ(Floats(byThree, Plane(z))[0], float(3.0 * (z + 1) / (z + 1)));
    // The single plane divided by the series: five planes again.
    const MM_IMAGE_HANDLE overSeries = RatioDiadic(single, series);
    ASSERT_NE(overSeries, 0u);
    EXPECT_EQ(MM_GetSize(overSeries, 2), 5u);
    // The last plane of the series holds 15. The expected value is divided in double and rounded
    // once to float, the rule the ratio rows keep.
    EXPECT_EQ(Floats(overSeries, Plane(4))[0], float(2.0 / 15.0));
    // Progress: 0, 20, then 20 + 80 n / 5 before each plane, 100 at the end.
    progresstest::Reset();
    Delete(RatioDiadic(series, single));
    // For n from 0 to 4 the planes report 20, 36, 52, 68 and 84, so 20 shows up twice, once before
    // the planes and once for the first.
    EXPECT_EQ(progresstest::Log().percents, (std::vector<int>{0, 20, 20, 36, 52, 68, 84, 100}));
    EXPECT_EQ(progresstest::Log().captions, (std::vector<std::string>{"Ratio ND Image"}));
    EXPECT_EQ(progresstest::Log().previews.size(), 5u);
    EXPECT_EQ(progresstest::Log().openBoxes, 0);
}

TEST_F(RatioEngine, DiadicTakesTheTopLeftOfTheSmallerSizes) {
    const MM_IMAGE_HANDLE wide = Stack(512, 512, 1, MM_16_BIT_GREY);
    std::vector<std::uint16_t> pixels(512 * 512);
    // Each pixel holds its column plus 1, so the expected ratio depends on x alone. Rows read with
    // the result's width of 256 in place of 512 would show: row 511 would then begin with 257, not
    // 1.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = std::uint16_t(i % 512 + 1);
    Write(wide, 0, pixels);
    const MM_IMAGE_HANDLE half = Stack(256, 512, 1, MM_16_BIT_GREY);
    Write(half, 0, std::vector<std::uint16_t>(256 * 512, 2));
    const MM_IMAGE_HANDLE ratio = RatioDiadic(wide, half);
    ASSERT_NE(ratio, 0u);
    EXPECT_EQ(MM_GetWidth(ratio), 256u);
    EXPECT_EQ(MM_GetHeight(ratio), 512u);
    const std::vector<float> plane = Floats(ratio);
    // First and last row, and columns up to the last one that both images have.
    for (std::size_t y : {0u, 511u})
        for (std::size_t x : {0u, 100u, 255u})
            EXPECT_EQ(plane[y * 256 + x], float(x + 1) / 2.0f);
}

TEST_F(RatioEngine, TheResultTakesHeaderLutAndCommentOfItsSource) {
    const MM_IMAGE_HANDLE source = Stack(2, 2, 2, MM_8_BIT_GREY);
    const char comment[] = "ratio of channel 1";
    // sizeof counts the closing zero byte, so 19 bytes are stored for 18 characters, and the size
    // check below expects the same 19.
    ASSERT_EQ(MM_WriteComment(source, comment, sizeof comment), 1);
    MM_SetResolution(source, 0, 0.25);
    MM_SetUnits(source, 0, "um");
    const MM_IMAGE_HANDLE ratio = RatioSelf(source, 2, 0, 1);
    ASSERT_NE(ratio, 0u);
    ASSERT_EQ(MM_GetCommentSize(ratio), sizeof comment);
    std::string copied(sizeof comment, '\0');
    MM_ReadComment(ratio, copied.data());
    EXPECT_STREQ(copied.c_str(), comment);
    EXPECT_EQ(MM_GetResolution(ratio, 0), 0.25);
    char units[64] = {};
    EXPECT_STREQ(MM_GetUnits(ratio, 0, units), "um");
}

TEST_F(RatioEngine, NdFindsThePlanesByTheirStampsAndNamesTheResult) {
    // Dimension 3 (size 3) is the one of interest, stamped 0, 1.5 and 3;
    // dimension 2 has two positions.
    const MM_IMAGE_HANDLE image = Nd(2, 1, 2, 3, 1, MM_16_BIT_GREY);
    for (std::uint32_t d2 = 0; d2 < 2; ++d2)
        for (std::uint32_t d3 = 0; d3 < 3; ++d3) {
            MM_VECTOR at{};
            at.Position[2] = d2;
            at.Position[3] = d3;
            // The tens tell the plane along dimension 3 and the units the position along dimension
            // 2: d3 = 2 and d2 = 1 give 31.
            const std::uint16_t v = std::uint16_t(10 * (d3 + 1) + d2);
            const std::uint16_t pair[] = {v, 1};
            ASSERT_EQ(MM_WriteBufferToLeaf(image, at, pair, sizeof pair), 1);
            MM_STAMP stamp{};
            MM_SetStampPosition(&stamp, 3, 1.5 * d3);
            // Positions from 100 up lie away from those of dimension 3, so a search along the
            // wrong dimension would find no plane.
            MM_SetStampPosition(&stamp, 2, 100.0 + d2);
            ASSERT_EQ(MM_SetStamp(image, &stamp, at), 1);
        }
    // Positions 3.0 and 1.5 are planes 2 and 1 of dimension 3, so 30 + d2 is divided by 20 + d2.
    // Dimension 3 shrinks to one plane while dimension 2 keeps both positions.
    const MM_IMAGE_HANDLE ratio = RatioND(image, 3, 3.0, 1.5);
    ASSERT_NE(ratio, 0u);
    EXPECT_EQ(MM_GetSize(ratio, 2), 2u);
    EXPECT_EQ(MM_GetSize(ratio, 3), 1u);
    char name[256] = {};
    EXPECT_STREQ(MM_GetName(ratio, name), "RatioImage");
    for (std::uint32_t d2 = 0; d2 < 2; ++d2) {
        EXPECT_EQ(Floats(ratio, Plane(d2))[0], float(double(30 + d2) / double(20 + d2)));
        EXPECT_EQ(Floats(ratio, Plane(d2))[1], 1.0f);
        MM_STAMP stamp{};
        ASSERT_EQ(MM_GetStamp(ratio, &stamp, Plane(d2)), 1);
        EXPECT_EQ(MM_GetStampPosition(&stamp, 3), 3.0); // the numerator plane's
        EXPECT_EQ(MM_GetStampPosition(&stamp, 2), 100.0 + d2);
    }
    // A second result takes the name with a number.
    const MM_IMAGE_HANDLE again = RatioND(image, 3, 0.0, 3.0);
    ASSERT_NE(again, 0u);
    // This call also refills the name buffer, which the prefix check on the next line reads.
    EXPECT_STRNE(MM_GetName(again, name), "RatioImage");
    EXPECT_EQ(std::strncmp(name, "RatioImage", 10), 0);
    EXPECT_EQ(Floats(again, Plane(0))[0], float(10.0 / 30.0));
}

TEST_F(RatioEngine, NdLastMatchingStampWins) {
    const MM_IMAGE_HANDLE image = Stack(1, 1, 3, MM_8_BIT_GREY);
    for (std::uint32_t z = 0; z < 3; ++z)
        Write(image, z, std::vector<std::uint8_t>{std::uint8_t(z + 1)});
    // Puts the planes at 0, 1 and 2. It has to come before the stamp set below, which moves plane
    // 2 back to 0.
    StampPlanes(image, 0.0);
    MM_STAMP same{};
    MM_SetStampPosition(&same, 2, 0.0);
    ASSERT_EQ(MM_SetStamp(image, &same, Plane(2)), 1); // planes 0 and 2 at 0.0
    const MM_IMAGE_HANDLE ratio = RatioND(image, 2, 0.0, 1.0);
    ASSERT_NE(ratio, 0u);
    // The first match, plane 0 with value 1, would give 0.5 instead.
    EXPECT_EQ(Floats(ratio)[0], 1.5f); // plane 2 (3) over plane 1 (2)
}

TEST_F(RatioEngine, SelfDividesEveryPlaneByOneMeanPlane) {
    const MM_IMAGE_HANDLE series = Stack(2, 1, 10, MM_16_BIT_GREY);
    // The first pixels run 4, 7, 6, 9 and so on; the second stays 0 in each plane, so its mean is
    // 0 and its ratio must be 0.
    for (std::uint32_t z = 0; z < 10; ++z)
        Write(series, z, std::vector<std::uint16_t>{std::uint16_t(4 + (z % 2) * 2 + z), 0});
    const MM_IMAGE_HANDLE ratio = RatioSelf(series, 2, 0, 1);
    ASSERT_NE(ratio, 0u);
    ASSERT_EQ(MM_GetSize(ratio, 2), 10u);
    // Frames 0 and 1 hold 4 and 7: the mean is 5.5.
    for (std::uint32_t z = 0; z < 10; ++z)
        EXPECT_EQ(Floats(ratio, Plane(z)),
                  (std::vector<float>{float((4 + (z % 2) * 2 + z) / 5.5), 0.0f}));
    // The counter runs on from the averaging pass: the bar passes 100.
    progresstest::Reset();
    Delete(RatioSelf(series, 2, 0, 1));
    const std::vector<int>& percents = progresstest::Log().percents;
    // Two reports at the start, two for the averaged frames, ten for the divided planes and one at
    // the end.
    ASSERT_EQ(percents.size(), 2u + 2u + 10u + 1u);
    EXPECT_EQ(percents[2], 20);
    EXPECT_EQ(percents[3], 28);
    // The step is 80 / 10 = 8 per plane. Entry 2 + n reports 20 + 8 n, and the last divided plane
    // has n = 11 because the two averaged frames were counted as well: 20 + 88 = 108.
    EXPECT_EQ(percents[13], 108);
    EXPECT_EQ(percents.back(), 100);
}

TEST_F(RatioEngine, SelfAveragesOverEveryPositionOfTheOtherDimensions) {
    // Dimension 3 is of interest; dimension 2 has two positions whose
    // frames 0..1 all enter the one mean.
    const MM_IMAGE_HANDLE image = Nd(1, 1, 2, 2, 1, MM_32_BIT_FLOAT);
    // The mean over d2 = 0 alone would be (1 + 5) / 2 = 3 and the checked pixel 1 / 3. It is the
    // -20 at d2 = 1 that pulls the mean below zero, so a result of 0 shows that both positions
    // were taken in.
    const float values[2][2] = {{1, 3}, {5, -20}}; // [d3][d2]
    for (std::uint32_t d2 = 0; d2 < 2; ++d2)
        for (std::uint32_t d3 = 0; d3 < 2; ++d3) {
            MM_VECTOR at{};
            at.Position[2] = d2;
            at.Position[3] = d3;
            ASSERT_EQ(MM_WriteBufferToLeaf(image, at, &values[d3][d2], sizeof(float)), 1);
        }
    // The mean (1 + 3 + 5 - 20) / 4 is negative, so it counts as 0.
    const MM_IMAGE_HANDLE ratio = RatioSelf(image, 3, 0, 1);
    ASSERT_NE(ratio, 0u);
    EXPECT_EQ(Floats(ratio)[0], 0.0f);
}

TEST_F(RatioEngine, FailuresMakeNothingAndLeaveNoBox) {
    const MM_IMAGE_HANDLE doubles = Stack(2, 2, 2, MM_64_BIT_FLOAT);
    const MM_IMAGE_HANDLE series = Stack(2, 2, 3, MM_16_BIT_GREY);
    StampPlanes(series, 0.0);
    const MM_IMAGE_HANDLE single = Stack(2, 2, 1, MM_8_BIT_GREY);
    const struct {
        const char* what;
        std::function<MM_IMAGE_HANDLE()> run;
        int cancelAt;
        bool dimensionBox;
    } cases[] = {
        {"type 10 numerator", [&] { return RatioDiadic(doubles, series); }, 0, false},
        {"type 10 denominator", [&] { return RatioDiadic(series, doubles); }, 0, false},
        {"type 10 ND", [&] { return RatioND(doubles, 2, 0.0, 1.0); }, 0, false},
        {"cancel at 20 %", [&] { return RatioDiadic(series, single); }, 1, false},
        {"cancel before plane 2", [&] { return RatioDiadic(series, single); }, 3, false},
        {"cancel in ND", [&] { return RatioND(series, 2, 0.0, 2.0); }, 2, false},
        {"cancel in the mean pass", [&] { return RatioSelf(series, 2, 0, 1); }, 3, false},
        {"cancel in the ratio pass", [&] { return RatioSelf(series, 2, 0, 1); }, 5, false},
        {"ND along a size-1 dimension", [&] { return RatioND(series, 3, 0.0, 1.0); }, 0, true},
        {"Self along a size-1 dimension", [&] { return RatioSelf(single, 2, 0, 1); }, 0, true},
        {"ND along dimension 1", [&] { return RatioND(series, 1, 0.0, 1.0); }, 0, true},
        {"no plane at the numerator position", [&] { return RatioND(series, 2, 0.5, 1.0); }, 0,
         false},
        {"no plane at the denominator position", [&] { return RatioND(series, 2, 0.0, 7.0); }, 0,
         false},
        {"Self range past the dimension", [&] { return RatioSelf(series, 2, 1, 3); }, 0, false},
        {"Self range reversed", [&] { return RatioSelf(series, 2, 2, 1); }, 0, false},
        {"numerator 0", [&] { return RatioDiadic(0, series); }, 0, false},
        {"denominator 0", [&] { return RatioDiadic(series, 0); }, 0, false},
        {"ND of image 0", [&] { return RatioND(0, 2, 0.0, 1.0); }, 0, false},
        {"Self of image 0", [&] { return RatioSelf(0, 2, 0, 1); }, 0, false},
        {"a deleted image", [&] { return RatioDiadic(series, 0x7FFF0000u); }, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, so that a leftover image is blamed on the case that made it.
        const std::vector<MM_IMAGE_HANDLE> before = ImageList();
        progresstest::Reset();
        // Set after Reset, which starts a new log, and before the run that is to be cancelled.
        progresstest::Log().cancelAtCall = c.cancelAt;
        // Created inside the loop and ahead of the run, because Shown is read for this case alone.
        platform::MessageBoxScript boxes;
        EXPECT_EQ(c.run(), 0u);
        EXPECT_EQ(ImageList(), before);
        EXPECT_EQ(progresstest::Log().openBoxes, 0);
        const auto shown = boxes.Shown();
        // An assertion and not an expectation, since shown[0] is read below.
        ASSERT_EQ(shown.size(), c.dimensionBox ? 1u : 0u);
        if (c.dimensionBox) {
            EXPECT_EQ(shown[0].text, "Invalid image dimension for Ratio");
            EXPECT_EQ(shown[0].caption, "Error");
            EXPECT_EQ(shown[0].flags, MB_OK | MB_SYSTEMMODAL);
            EXPECT_EQ(shown[0].owner, 0u);
            // No caption in the log means that the dimension is checked before a progress box is
            // opened.
            EXPECT_TRUE(progresstest::Log().captions.empty());
        }
    }
}

// One state object goes through the three modes with fields left over from the mode before, so the
// test also shows that those do not disturb the next one. The dimension of interest stays at its
// default of 2.
TEST_F(RatioEngine, RunRatioDispatchesOnTheMode) {
    const MM_IMAGE_HANDLE series = Stack(1, 1, 2, MM_8_BIT_GREY);
    Write(series, 0, std::vector<std::uint8_t>{3});
    Write(series, 1, std::vector<std::uint8_t>{2});
    StampPlanes(series, 0.0);
    RatioSourceState state;
    state.NumeratorImage = series;
    state.DenominatorImage = series;
    const MM_IMAGE_HANDLE diadic = RunRatio(state);
    ASSERT_NE(diadic, 0u);
    // The series over itself: plane 1 gives 2 / 2.
    EXPECT_EQ(Floats(diadic, Plane(1))[0], 1.0f);
    state.Mode = ND;
    state.NumeratorPosition = 0.0;
    state.DenominatorPosition = 1.0;
    const MM_IMAGE_HANDLE nd = RunRatio(state);
    ASSERT_NE(nd, 0u);
    // Position 0.0 is the plane with 3 and position 1.0 the one with 2.
    EXPECT_EQ(Floats(nd)[0], 1.5f);
    state.Mode = Self;
    state.NumeratorIndex = 1;
    state.DenominatorIndex = 1;
    const MM_IMAGE_HANDLE self = RunRatio(state);
    ASSERT_NE(self, 0u);
    // First and last frame are both 1, so the mean is that single plane, 2, and plane 0 gives 3 /
    // 2.
    EXPECT_EQ(Floats(self)[0], 1.5f);
    // The enum has a fixed underlying type, so 3 is a valid value of it and the cast is well
    // defined.
    state.Mode = RatioSourceMode(3);
    EXPECT_EQ(RunRatio(state), 0u);
}

} // namespace
} // namespace quotient

namespace quotient {
namespace {

// Uses the export fixture as it is; the class gives these tests a suite name of their own.
class ImageListing : public exporttest::ExportTest {};

TEST_F(ImageListing, TheDescriptionHasOneTypeLinePerKnownType) {
    const struct {
        std::int32_t type;
        const char* line; // nullptr: no type line
    } cases[] = {
        {1, nullptr},
        {MM_8_BIT_BINARY, "Type : Binary image"},
        {MM_8_BIT_GREY, "Type : 8 bit image"},
        {MM_12_BIT_GREY, "Type : 12 bit image"},
        {MM_16_BIT_GREY, "Type : 16 bit image"},
        {MM_32_BIT_GREY, "Type : 32 bit image"},
        {MM_24_BIT_COLOUR, "Type : 24 bit colour image"},
        {MM_32_BIT_FLOAT, "Type : float pt image"},
        {MM_64_BIT_FLOAT, "Type : double float pt image"},
        {MM_32_BIT_COLOUR, "Type : 32 bit colour image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // One pixel and one plane, so that no dimension line gets between the lines under test.
        const MM_IMAGE_HANDLE image = create(NdSizes(1, 1, 1), c.type);
        if (image == 0 && c.type == 1)
            continue; // a store that makes no 1-bit images
        ASSERT_NE(image, 0u);
        const std::string name = "cell" + std::to_string(c.type);
        // Set with a path in front, so the first line also shows that the description cuts the
        // name to its last part.
        MM_SetName(image, ("D:\\set\\" + name).c_str());
        const std::vector<std::string> lines = ImageDescription(image);
        // Guards the reads of lines[0] and lines[1] below.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], "Name : " + name);
        if (c.line != nullptr) {
            EXPECT_EQ(lines[1], c.line);
            // Name, type and intensity.
            EXPECT_EQ(lines.size(), 3u); // no dimension above size 1
        } else {
            // Without a type line the intensity moves up to second place. rfind from position 0
            // can match at the start alone, which makes it a prefix test.
            EXPECT_EQ(lines[1].rfind("Intensity : ", 0), 0u);
        }
    }
    EXPECT_TRUE(ImageDescription(0).empty());
}

} // namespace
} // namespace quotient
