// Brightest, darkest and their encodings through ND_ProcessImage: worked
// pixels with ties, calibrations and stamps, the start values of every
// class, NaN planes, colour channels and their three encodings, progress
// per form, and cancels that leave nothing behind.
#include "stack_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace stacktest {

using progresstest::Log;

// Stacks here are one pixel wide and high, so a plane is a single number and a whole result can be
// compared as one short vector. Column builds the source, Process runs the operation along
// dimension 2, the stacking dimension, and Planes or Read fetches what came out.
class StackxformExtremes : public StackTest {
protected:
    // A 1 x 1 stack whose planes hold `values`, plane z at position z.
    template <class P> MM_IMAGE_HANDLE Column(std::int32_t type, const std::vector<P>& values) {
        // The number of values becomes the size of dimension 2. P has to be the sample type that
        // `type` stores, such as std::uint16_t for both 12 and 16 bit grey.
        const MM_IMAGE_HANDLE image = Stack(1, 1, std::uint32_t(values.size()), type);
        for (std::uint32_t z = 0; z < values.size(); ++z)
            Write(image, z, std::vector<P>{values[z]});
        // With resolution 1 and origin 0 the position of plane z is z itself, so an expected
        // encoding can be read as a plane index. Tests that need another calibration set it after
        // Column, which would otherwise overwrite it.
        Uncalibrated(image);
        return image;
    }
    // The ASSERT macros return from the function they stand in, which must return void. A failure
    // here is therefore reported, but Column still goes on and hands out its image.
    static void Uncalibrated(MM_IMAGE_HANDLE image) {
        ASSERT_EQ(MM_SetResolution(image, 2, 1.0), 1);
        ASSERT_EQ(MM_SetOrigin(image, 2, 0.0), 1);
    }
    // The single pixel of every plane of a float result.
    std::vector<float> Planes(MM_IMAGE_HANDLE image) {
        std::vector<float> out;
        // at(0) throws when a plane comes back empty, so a failed read ends the test instead of
        // reading past the vector.
        for (std::uint32_t z = 0; z < MM_GetSize(image, 2); ++z)
            out.push_back(Read<float>(image, z).at(0));
        return out;
    }
    // Returns the result as one float per plane, which fits the encodings, since they answer 32
    // bit float for any source type. A refused operation gives an empty vector, which then fails
    // the caller's comparison too. EXPECT is used because ASSERT cannot stand in a function that
    // returns a value.
    std::vector<float> Run(MM_IMAGE_HANDLE source, const char* operation, int range,
                           const char* mode) {
        const MM_IMAGE_HANDLE r = Process(source, 2, operation, range, mode);
        EXPECT_NE(r, 0u) << operation << " " << mode;
        if (r == 0)
            return {};
        EXPECT_EQ(MM_GetImageType(r), MM_32_BIT_FLOAT);
        auto planes = Planes(r);
        // The planes are copied out first, because the handle is of no use after Delete.
        Delete(r);
        return planes;
    }
};

// Plane z lies at 10 + 0.5 z, so the five planes lie at 10, 10.5, 11, 11.5 and 12. The two nines
// tie at planes 1 and 2 and the earlier one wins, which gives 10.5; the lone 1 at plane 3 gives
// 11.5.
TEST_F(StackxformExtremes, EncodingsGiveTheEarliestExtremesCalibratedPosition) {
    // 3, 9, 9, 1, 4 at resolution 0.5 and origin 10, stamps untouched.
    const MM_IMAGE_HANDLE source = Column<std::uint16_t>(MM_16_BIT_GREY, {3, 9, 9, 1, 4});
    ASSERT_EQ(MM_SetResolution(source, 2, 0.5), 1);
    ASSERT_EQ(MM_SetOrigin(source, 2, 10.0), 1);
    // Running 2 looks at {3,9}, {9,9}, {9,1} and {1,4}, hence four planes, the second again
    // showing the earlier of a tie. Lumped 2 looks at {3,9} and {9,1} and drops the fifth plane. A
    // range of 9 or of -1 takes the whole stack, and the suffix .Signed.Inv changes nothing for an
    // encoding.
    const struct {
        const char* operation;
        const char* mode;
        int range;
        std::vector<float> planes;
    } table[] = {
        {"BrightestEncoding", "Lumped", 5, {10.5f}},
        {"DarkestEncoding", "Lumped", 5, {11.5f}},
        {"BrightestEncoding.Signed.Inv", "Lumped", 9, {10.5f}},
        {"BrightestEncoding", "Running", 2, {10.5f, 10.5f, 11.0f, 12.0f}},
        {"DarkestEncoding", "Running", 2, {10.0f, 10.5f, 11.5f, 11.5f}},
        {"BrightestEncoding", "Lumped", 2, {10.5f, 11.0f}},
        {"DarkestEncoding", "Running", -1, {11.5f}},
    };
    for (const auto& t : table)
        EXPECT_EQ(Run(source, t.operation, t.range, t.mode), t.planes)
            << t.operation << " " << t.mode << " " << t.range;
}

// A set stamp replaces the plane index in the calibration: the encoding is stamp times resolution
// plus origin. The 7 of the first pair has stamp 101.25, so 101.25 * 2 - 1 = 201.5; the 5 of the
// second pair has 103.25 and gives 205.5.
TEST_F(StackxformExtremes, EncodingsFollowSetStampsAndCopyTheFirstPlanesStamp) {
    const MM_IMAGE_HANDLE source = Column<std::uint8_t>(MM_8_BIT_GREY, {1, 7, 2, 5});
    StampPlanes(source, 100.25); // plane z at z + 100.25
    ASSERT_EQ(MM_SetResolution(source, 2, 2.0), 1);
    ASSERT_EQ(MM_SetOrigin(source, 2, -1.0), 1);
    const MM_IMAGE_HANDLE r = Process(source, 2, "BrightestEncoding", 2, "Lumped");
    ASSERT_NE(r, 0u);
    EXPECT_EQ(Planes(r), (std::vector<float>{201.5f, 205.5f}));
    // The result's own stamps are the raw stamps of planes 0 and 2, where the two groups start,
    // and not those of the planes that won.
    EXPECT_EQ(StampOf(r, 0), 100.25);
    EXPECT_EQ(StampOf(r, 1), 102.25);
    Delete(r);
}

// A plane is taken only if it is strictly beyond the start value. Zeros do not exceed the 0 that
// Brightest starts from, and 65535 is not below the start of Darkest, so no position is stored and
// the pixel stays 0.
TEST_F(StackxformExtremes, PixelsThatNeverPassTheStartValueEncodeZero) {
    const MM_IMAGE_HANDLE zeros = Column<std::uint16_t>(MM_16_BIT_GREY, {0, 0, 0});
    const MM_IMAGE_HANDLE full = Column<std::uint16_t>(MM_16_BIT_GREY, {65535, 65535, 65535});
    const MM_IMAGE_HANDLE binary = Column<std::uint8_t>(MM_8_BIT_BINARY, {1, 1});
    // The origin of 7 puts plane 0 at position 7, so a result of 0 can be told from "plane 0 was
    // chosen". The row that expects 7.0 shows the other case, where 65535 beats the start value at
    // plane 0.
    ASSERT_EQ(MM_SetOrigin(zeros, 2, 7.0), 1);
    ASSERT_EQ(MM_SetOrigin(full, 2, 7.0), 1);
    EXPECT_EQ(Run(zeros, "BrightestEncoding", 3, "Lumped"), std::vector<float>{0.0f});
    EXPECT_EQ(Run(full, "DarkestEncoding", 3, "Lumped"), std::vector<float>{0.0f});
    EXPECT_EQ(Run(full, "BrightestEncoding", 3, "Lumped"), std::vector<float>{7.0f});
    EXPECT_EQ(Run(binary, "DarkestEncoding", 2, "Lumped"), std::vector<float>{0.0f});
}

// Each group holds one plane, so a result pixel is the larger or smaller of the source pixel and
// the start value. Darkest of the binary 7 is 1 and of the 12 bit 5000 is 4095, because those are
// the start values of their classes.
TEST_F(StackxformExtremes, StartValuesBoundEveryClass) {
    // With R = 1 the result is the source, except beyond the start values.
    const MM_IMAGE_HANDLE binary = Column<std::uint8_t>(MM_8_BIT_BINARY, {7, 0});
    const MM_IMAGE_HANDLE grey12 = Column<std::uint16_t>(MM_12_BIT_GREY, {5000, 4095});
    const MM_IMAGE_HANDLE grey16 = Column<std::uint16_t>(MM_16_BIT_GREY, {65535, 65534});
    const MM_IMAGE_HANDLE floats = Column<float>(MM_32_BIT_FLOAT, {-1e30f, 1e30f});
    // The third argument only carries the pixel type into the lambda; its value is not used.
    // Unlike the encodings, these results must keep the source's type, so they are read back as P.
    const auto pixels = [&](MM_IMAGE_HANDLE source, const char* operation, auto sample) {
        using P = decltype(sample);
        const MM_IMAGE_HANDLE r = Process(source, 2, operation, 1, "Lumped");
        EXPECT_NE(r, 0u);
        EXPECT_EQ(MM_GetImageType(r), MM_GetImageType(source));
        std::vector<P> out;
        for (std::uint32_t z = 0; z < MM_GetSize(r, 2); ++z)
            out.push_back(Read<P>(r, z).at(0));
        Delete(r);
        return out;
    };
    EXPECT_EQ(pixels(binary, "Darkest", std::uint8_t{}), (std::vector<std::uint8_t>{1, 0}));
    EXPECT_EQ(pixels(binary, "Brightest", std::uint8_t{}), (std::vector<std::uint8_t>{7, 0}));
    EXPECT_EQ(pixels(grey12, "Darkest", std::uint16_t{}), (std::vector<std::uint16_t>{4095, 4095}));
    EXPECT_EQ(pixels(grey16, "Darkest", std::uint16_t{}),
              (std::vector<std::uint16_t>{65535, 65534}));
    // About 3.4e28. The product is formed in double and rounded to float once, and the comparisons
    // below are exact, so another order of rounding could miss by one step. -1e30 lies below
    // -limit and is replaced by it under Brightest, while 1e30 lies above limit and is replaced
    // under Darkest.
    const float limit = float(1e-10 * double(std::numeric_limits<float>::max()));
    EXPECT_EQ(pixels(floats, "Brightest", float{}), (std::vector<float>{-limit, 1e30f}));
    EXPECT_EQ(pixels(floats, "Darkest", float{}), (std::vector<float>{-1e30f, limit}));
}

// Any ordered comparison with NaN is false. The results fit Brightest taking a plane unless it is
// less than or equal to the value held, which lets NaN in and lets the next plane push it out, and
// Darkest taking a plane only if it is less, which keeps NaN out.
TEST_F(StackxformExtremes, NaNPlanesEnterBrightestOnlyAndNeverDarkest) {
    const MM_IMAGE_HANDLE source = Column<float>(MM_32_BIT_FLOAT, {NAN, 2.0f, 1.0f, NAN});
    const auto value = [&](const char* operation, int range) {
        const MM_IMAGE_HANDLE r = Process(source, 2, operation, range, "Lumped");
        EXPECT_NE(r, 0u);
        const float v = Read<float>(r, 0).at(0);
        Delete(r);
        return v;
    };
    // NaN comes in, the next plane replaces it whatever its value.
    EXPECT_EQ(value("Brightest", 3), 2.0f);
    // The fourth plane is NaN and enters last, with nothing after it to replace it. NaN is unequal
    // to itself, so isnan is needed in place of EXPECT_EQ.
    EXPECT_TRUE(std::isnan(value("Brightest", 4)));
    // Plane 1 replaces the NaN of plane 0 and plane 2 is smaller, so the position is 1. With a
    // range of 4 the last NaN wins and its position 3 is stored, in step with the value above.
    EXPECT_EQ(value("BrightestEncoding", 3), 1.0f);
    EXPECT_EQ(value("BrightestEncoding", 4), 3.0f);
    EXPECT_EQ(value("Darkest", 4), 1.0f);
    EXPECT_EQ(value("DarkestEncoding", 4), 2.0f);
    // Without a single number in the group no plane gets below the start value, so the encoding
    // keeps its 0.
    const MM_IMAGE_HANDLE nans = Column<float>(MM_32_BIT_FLOAT, {NAN, NAN});
    const MM_IMAGE_HANDLE r = Process(nans, 2, "DarkestEncoding", 2, "Lumped");
    ASSERT_NE(r, 0u);
    EXPECT_EQ(Read<float>(r, 0).at(0), 0.0f);
    Delete(r);
}

// The bytes of a pixel run blue, green, red. From plane 0 to plane 1 blue rises from 10 to 50,
// green falls from 200 to 20 and red stays at 5, so the brightest pixel {50, 200, 5} mixes
// channels of both planes.
TEST_F(StackxformExtremes, ColourTakesEachChannelByItselfIntoThreeEncodings) {
    const MM_IMAGE_HANDLE source = Stack(1, 1, 2, MM_24_BIT_COLOUR);
    Write(source, 0, std::vector<std::uint8_t>{10, 200, 5});
    Write(source, 1, std::vector<std::uint8_t>{50, 20, 5});
    // The encodings build their names from the source's name, and the lookups below depend on it.
    ASSERT_EQ(MM_SetName(source, "cells"), 1);
    Uncalibrated(source);
    for (const auto& [operation, pixel] :
         {std::pair{"Brightest", std::vector<std::uint8_t>{50, 200, 5}},
          std::pair{"Darkest", std::vector<std::uint8_t>{10, 20, 5}}}) {
        const MM_IMAGE_HANDLE r = Process(source, 2, operation, 2, "Lumped");
        ASSERT_NE(r, 0u);
        EXPECT_EQ(Read<std::uint8_t>(r, 0), pixel) << operation;
        Delete(r);
    }
    const struct {
        const char* operation;
        const char* mode;
        const char* suffix;
        float blue, green, red; // ties go to plane 0
    } table[] = {
        {"BrightestEncoding", "Lumped", "LumpedBrightestEncoding", 1.0f, 0.0f, 0.0f},
        {"BrightestEncoding", "Running", "RunningBrightestEncoding", 1.0f, 0.0f, 0.0f},
        {"DarkestEncoding", "Lumped", "LumpedDarkestEncoding", 0.0f, 1.0f, 0.0f},
        {"DarkestEncoding", "Running", "RunningDarkestEncoding", 0.0f, 1.0f, 0.0f},
    };
    for (const auto& t : table) {
        const int before = ImageCount();
        // One call makes three float images but returns only the blue one. The other two can be
        // reached by name alone, as in cells_LumpedBrightestEncodingGreen.
        const MM_IMAGE_HANDLE blue = Process(source, 2, t.operation, 2, t.mode);
        ASSERT_NE(blue, 0u) << t.operation;
        EXPECT_EQ(ImageCount(), before + 3) << t.operation;
        const std::string base = std::string("cells_") + t.suffix;
        EXPECT_EQ(NameOf(blue), base + "Blue");
        const MM_IMAGE_HANDLE green = MM_NameToHandle((base + "Green").c_str());
        const MM_IMAGE_HANDLE red = MM_NameToHandle((base + "Red").c_str());
        ASSERT_NE(green, 0u) << base;
        ASSERT_NE(red, 0u) << base;
        EXPECT_EQ(MM_GetImageType(green), MM_32_BIT_FLOAT);
        EXPECT_EQ(Read<float>(blue, 0).at(0), t.blue) << base;
        EXPECT_EQ(Read<float>(green, 0).at(0), t.green) << base;
        EXPECT_EQ(Read<float>(red, 0).at(0), t.red) << base;
        // All three have to be deleted one by one, since the caller owns the green and red results
        // as well.
        Delete(blue);
        Delete(green);
        Delete(red);
    }
}

// With R = 2 there are G = 2 lumped groups or three running ones. Running Brightest reads planes 0
// 1, 1 2 and 2 3, which reports 25 50, 50 75 and 75 100. Running Darkest reports once per result
// plane: 100 * (0 + 2 + 1) / 4 = 75, then 100 and 125.
TEST_F(StackxformExtremes, ProgressFollowsEachForm) {
    // S = 4 along dimension 2, N = 1.
    const MM_IMAGE_HANDLE source = Column<std::uint8_t>(MM_8_BIT_GREY, {4, 3, 2, 1});
    const struct {
        const char* operation;
        const char* mode;
        const char* caption;
        std::vector<int> percents;
        int previews;
    } table[] = {
        // After every source plane: 100 (n G + k + 1) / (G N).
        {"Brightest", "Lumped", "Brightest", {50, 50, 100, 100}, 2},
        // After every source plane: 100 (n S + i + 1) / (S N).
        {"Brightest", "Running", "Brightest", {25, 50, 50, 75, 75, 100}, 3},
        // After every result plane.
        {"Darkest", "Lumped", "Darkest", {50, 100}, 2},
        // 100 (n S + k + R + 1) / (S N), beyond 100 at the end.
        {"Darkest", "Running", "Darkest", {75, 100, 125}, 3},
        {"BrightestEncoding", "Lumped", "Brightest Encoding", {50, 100}, 2},
        {"DarkestEncoding", "Running", "Darkest Encoding", {75, 100, 125}, 3},
    };
    for (const auto& t : table) {
        // The log is shared by the whole program, so each row starts it afresh.
        progresstest::Reset();
        const MM_IMAGE_HANDLE r = Process(source, 2, t.operation, 2, t.mode);
        ASSERT_NE(r, 0u) << t.operation;
        EXPECT_EQ(Log().percents, t.percents) << t.operation << " " << t.mode;
        // The cancel question is asked once for each reported percentage, and a preview is shown
        // once per result plane.
        EXPECT_EQ(Log().cancelCalls, int(t.percents.size())) << t.operation;
        EXPECT_EQ(int(Log().previews.size()), t.previews) << t.operation << " " << t.mode;
        EXPECT_EQ(Log().captions, std::vector<std::string>{t.caption});
        EXPECT_EQ(Log().ended, 1);
        EXPECT_EQ(Log().openBoxes, 0);
        Delete(r);
    }
}

// Six planes with R = 3 make two groups. Brightest asks after each source plane, so a yes at the
// first call is followed by two more calls until the group is done; the other forms ask once per
// result plane and stop after one. Colour does not multiply the calls by its channels.
TEST_F(StackxformExtremes, ACancelFinishesTheGroupAndLeavesNoResult) {
    const MM_IMAGE_HANDLE grey = Column<std::uint8_t>(MM_8_BIT_GREY, {4, 3, 2, 1, 0, 9});
    // The pixels are left unwritten, as only calls and image counts are checked on it.
    const MM_IMAGE_HANDLE colour = Stack(2, 1, 6, MM_24_BIT_COLOUR);
    const struct {
        MM_IMAGE_HANDLE source;
        const char* operation;
        int cancelCalls; // Cancelled calls once the first answered yes
    } table[] = {
        {grey, "Brightest", 3},         {grey, "Darkest", 1},     {grey, "BrightestEncoding", 1},
        {colour, "DarkestEncoding", 1}, {colour, "Brightest", 3},
    };
    for (const auto& t : table) {
        progresstest::Reset();
        Log().cancelAtCall = 1;
        const int before = ImageCount();
        EXPECT_EQ(Process(t.source, 2, t.operation, 3, "Lumped"), 0u) << t.operation;
        EXPECT_EQ(Log().cancelCalls, t.cancelCalls) << t.operation;
        // For the colour encoding this covers all three results, not just the one whose handle
        // would have been returned.
        EXPECT_EQ(ImageCount(), before) << t.operation;
        EXPECT_EQ(Log().ended, 0) << t.operation;
    }
}

} // namespace stacktest
