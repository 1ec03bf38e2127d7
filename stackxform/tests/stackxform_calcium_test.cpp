// ND_ANTransformImage and ND_GPTTransformImage: the tables and lookups bit
// for bit against the numpy model (calcium_reference.py) and within the
// closed forms, worked values, bounds in either order, ranges of planes
// with their stamps, byte and colour sources, the grey axis, refused
// ranges and bounds, and cancels leaving nothing.
#include "stack_fixture.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>

namespace stacktest {

using progresstest::Log;

class StackxformCalcium : public StackTest {
protected:
    // The end index is inclusive, hence the size less 1; the start stays at 0 in all dimensions.
    static MM_NDROI Whole(MM_IMAGE_HANDLE image) {
        MM_NDROI range{};
        for (int d = 0; d < 10; ++d)
            range.v_EndIndex.Position[d] = MM_GetSize(image, d) - 1;
        return range;
    }
    static MM_IMAGE_HANDLE AN(MM_IMAGE_HANDLE image, double r0, double r1, double k,
                              MM_NDROI* range) {
        // Arrays rather than literals, since the export takes char* for both texts.
        char name[] = "Calcium";
        char units[] = "nM";
        return ND_ANTransformImage(image, r0, r1, k, name, units, range);
    }
    static MM_IMAGE_HANDLE GPT(MM_IMAGE_HANDLE image, double lo, double hi, double sf2, double sb2,
                               double kd, MM_NDROI* range) {
        char name[] = "Calcium";
        char units[] = "nM";
        return ND_GPTTransformImage(image, lo, hi, sf2, sb2, kd, name, units, range);
    }
    // A one-plane float image of `values` in rows of `width` (one row when
    // 0).
    MM_IMAGE_HANDLE Ratios(const std::vector<float>& values, std::size_t width = 0) {
        // The number of values should be a multiple of the width, as the height is their quotient:
        // 4096 values in rows of 64 give 64 rows.
        if (width == 0)
            width = values.size();
        const MM_IMAGE_HANDLE image =
            Stack(std::uint32_t(width), std::uint32_t(values.size() / width), 1, MM_32_BIT_FLOAT);
        Write(image, 0, values);
        return image;
    }
    // Reads plane 0 and deletes the result, so the handle is used up by this call. A missing
    // result is recorded as a failure and gives an empty vector, which lets the caller go on.
    std::vector<float> Transformed(MM_IMAGE_HANDLE result) {
        EXPECT_NE(result, 0u);
        if (result == 0)
            return {};
        EXPECT_EQ(MM_GetImageType(result), MM_32_BIT_FLOAT);
        auto values = Read<float>(result, 0);
        Delete(result);
        return values;
    }
};

// The ratios, the parameters of the cases and the results go to files in a temporary directory;
// the Python model then computes the cases itself and reports how many values differ.
TEST_F(StackxformCalcium, TablesAndLookupsEqualTheModel) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    testsupport::TempDir work;
    const std::string dir = work.path().string();
    // A fixed seed repeats the same ratios on each run, so a mismatch can be reproduced.
    std::mt19937 random(104);
    // The hand-picked values hit the special spots: NaN, both infinities, ratios equal to bounds
    // used below (0, 1, 2, 10), and 1.9999 just under one of them.
    std::vector<float> ratios = {-1.0f,    0.0f, 1.0f,  2.0f,    2.5f, NAN,  -INFINITY,
                                 INFINITY, 0.5f, 1e-7f, 1.9999f, 5.0f, 9.9f, 10.0f};
    // The spread reaches half a unit beyond 0 and 10 on both sides, so ratios outside the bounds
    // are drawn too.
    std::uniform_real_distribution<float> spread(-0.5f, 10.5f);
    while (ratios.size() < 4096)
        ratios.push_back(spread(random));
    // Rows of 64, which the transform spreads over threads.
    const MM_IMAGE_HANDLE source = Ratios(ratios, 64);
    testsupport::writeFile(
        dir + "/ratios.bin",
        std::string(reinterpret_cast<const char*>(ratios.data()), ratios.size() * sizeof(float)));
    MM_NDROI range = Whole(source);
    std::ofstream cases(dir + "/cases.txt");
    int id = 0;
    // The result file and the line in cases.txt must carry the same number, which is why id goes
    // up after the file has been written.
    const auto keep = [&](MM_IMAGE_HANDLE result, const std::string& line) {
        const auto values = Transformed(result);
        testsupport::writeFile(dir + "/res_" + std::to_string(id) + ".bin",
                               std::string(reinterpret_cast<const char*>(values.data()),
                                           values.size() * sizeof(float)));
        cases << id++ << " " << line << "\n";
    };
    // The second case is the first with its bounds exchanged. The parameters are written with six
    // decimals by std::to_string, so new ones should need no more than that, or the model would
    // compute with other numbers.
    const double an[][3] = {{0, 2, 244}, {2, 0, 244}, {0.3, 7.7, 1.5}, {1, 10, 1e5}};
    for (const auto& p : an)
        keep(AN(source, p[0], p[1], p[2], &range), "an " + std::to_string(p[0]) + " " +
                                                       std::to_string(p[1]) + " " +
                                                       std::to_string(p[2]));
    const double gpt[][5] = {{0, 2, 1, 10, 244}, {0, 2, 10, 1, 244}, {0.5, 9.5, 3, 0.2, 17}};
    for (const auto& p : gpt) {
        std::string line = "gpt";
        for (double v : p)
            line.append(" ").append(std::to_string(v));
        keep(GPT(source, p[0], p[1], p[2], p[3], p[4], &range), line);
    }
    // Closing flushes the buffered lines; Python could otherwise read an incomplete list.
    cases.close();
    const std::string reference = testsupport::readFile(std::string(TARVINE_SOURCE_DIR) +
                                                        "/stackxform/tests/calcium_reference.py");
    auto judged = testsupport::runPython(reference, {dir});
    ASSERT_EQ(judged.exitCode, 0) << judged.err;
    // Four AN and three GPT cases make 7. Without this check a script that judged no case would
    // pass with its 0 mismatches.
    EXPECT_NE(judged.out.find("cases " + std::to_string(id) + "\n"), std::string::npos)
        << judged.out;
    EXPECT_NE(judged.out.find("mismatches 0\n"), std::string::npos) << judged.out;
}

TEST_F(StackxformCalcium, WorkedValuesAndBoundsInEitherOrder) {
    const MM_IMAGE_HANDLE source = Ratios({-0.5f, 0.0f, 1.0f, 2.0f, 3.0f});
    MM_NDROI range = Whole(source);
    // Ratios below the lower bound give the same 0 as the bound itself, and a ratio above the
    // upper bound gives the value at that bound: -0.5 acts as 0, and 3 acts as 2.
    const auto an = Transformed(AN(source, 0, 2, 244, &range));
    ASSERT_EQ(an.size(), 5u);
    EXPECT_EQ(an[0], 0.0f);
    EXPECT_EQ(an[1], 0.0f);
    // Entry 8192, at the ratio 2 x 8192 / 16385.
    EXPECT_NEAR(an[2], 243.97, 0.01);
    // The number fits entry 16383: 244 x 16383 / (16385 - 16383) = 1998726. The middle one follows
    // in the same way from 244 x 8192 / 8193 = 243.97.
    EXPECT_NEAR(an[3], 1998726.0, 1.0);
    EXPECT_EQ(an[4], an[3]);
    EXPECT_EQ(Transformed(AN(source, 2, 0, 244, &range)), an);
    const auto gpt = Transformed(GPT(source, 0, 2, 1, 10, 244, &range));
    // Sf2 and Sb2 change places together with the bounds here, and the values stay the same; the
    // middle one is ten times the 243.97 above.
    EXPECT_EQ(Transformed(GPT(source, 2, 0, 10, 1, 244, &range)), gpt);
    EXPECT_NEAR(gpt[2], 2439.7, 0.1); // the factor is 10 either way
}

TEST_F(StackxformCalcium, ARangeOfPlanesKeepsItsStampsAndNamesTheGreyAxis) {
    const MM_IMAGE_HANDLE source = MakeND(Sizes(3, 2, {7, 2}), MM_16_BIT_GREY);
    std::string bytes;
    // Three columns, two rows and 14 planes make 84 pixels, and i % 3 is the column, so each row
    // reads 0, 1, 2.
    for (std::uint16_t i = 0; i < 3 * 2 * 7 * 2; ++i) {
        const std::uint16_t v = i % 3;
        bytes.append(reinterpret_cast<const char*>(&v), 2);
    }
    WriteAll(source, bytes);
    StampAll(source);
    // The entries for width and height stay 0, yet the result keeps its full width of 3. Dimension
    // 2 runs from 2 to 5 inclusive, which makes 4 planes.
    MM_NDROI range{};
    range.v_StartIndex.Position[2] = 2;
    range.v_EndIndex.Position[2] = 5;
    range.v_StartIndex.Position[3] = 1;
    range.v_EndIndex.Position[3] = 0; // below the start: the start alone
    char name[] = "Calcium ions in the cytosol";
    char units[] = "uM";
    const MM_IMAGE_HANDLE r = ND_ANTransformImage(source, 0, 4, 10, name, units, &range);
    ASSERT_NE(r, 0u);
    EXPECT_EQ(MM_GetSize(r, 2), 4u);
    EXPECT_EQ(MM_GetSize(r, 3), 1u);
    EXPECT_EQ(MM_GetWidth(r), 3u);
    // The axis name comes back cut to 15 of its 27 characters, while the short unit is kept whole.
    char text[128] = {};
    EXPECT_STREQ(MM_GetGname(r, text), "Calcium ions in");
    EXPECT_STREQ(MM_GetGunits(r, text), "uM");
    // Plane z of the result comes from plane z + 2 at position 1 of dimension 3. With 7 planes
    // along dimension 2 that is leaf 9 + z, so the first stamp compared holds 9002 and 9003.
    for (std::uint32_t z = 0; z < 4; ++z) {
        MM_VECTOR from{};
        from.Position[2] = z + 2;
        from.Position[3] = 1;
        MM_VECTOR to{};
        to.Position[2] = z;
        MM_STAMP a{}, b{};
        ASSERT_EQ(MM_GetStamp(source, &a, from), 1);
        ASSERT_EQ(MM_GetStamp(r, &b, to), 1);
        EXPECT_EQ(a.SpatialPosition[0], b.SpatialPosition[0]) << z;
        EXPECT_EQ(a.SpatialPosition[1], b.SpatialPosition[1]) << z;
    }
    Delete(r);
}

TEST_F(StackxformCalcium, BytesAndColourAreReadAsTheirValuesAndLuminance) {
    const MM_IMAGE_HANDLE grey = Stack(2, 1, 1, MM_8_BIT_GREY);
    Write(grey, 0, std::vector<std::uint8_t>{1, 3});
    const MM_IMAGE_HANDLE colour = Stack(1, 1, 1, MM_24_BIT_COLOUR);
    // The bytes of a colour pixel are in the order blue, green, red.
    Write(colour, 0, std::vector<std::uint8_t>{0, 0, 10}); // red 10: luminance 2.99
    const MM_IMAGE_HANDLE floats = Ratios({1.0f, 3.0f, float(10 * 0.299f)});
    MM_NDROI range = Whole(grey);
    MM_NDROI one = Whole(colour);
    MM_NDROI three = Whole(floats);
    // The float image holds the values the other two should be read as, so its results serve as
    // the expected ones.
    const auto expected = Transformed(AN(floats, 0, 4, 10, &three));
    EXPECT_EQ(Transformed(AN(grey, 0, 4, 10, &range)),
              (std::vector<float>{expected[0], expected[1]}));
    const auto c = Transformed(AN(colour, 0, 4, 10, &one));
    ASSERT_EQ(c.size(), 1u);
    // The tolerance covers a luminance that rounds into a neighbouring table entry: a step of 4 /
    // 16385 near 2.99 moves the result by about 0.03 percent, well under the 0.1 percent allowed.
    EXPECT_NEAR(c[0], expected[2], 1e-3 * expected[2]);
}

TEST_F(StackxformCalcium, RefusedRangesAndBoundsLeaveTheStoreAsItWas) {
    const MM_IMAGE_HANDLE source = MakeND(Sizes(2, 2, {3, 2}), MM_32_BIT_FLOAT);
    MM_NDROI outside = Whole(source);
    // Dimension 2 has size 3, so index 2 is its last and 3 is outside.
    outside.v_EndIndex.Position[2] = 3;
    MM_NDROI start = Whole(source);
    // Dimension 3 has size 2, so this start is outside. The end lies below the start, which would
    // be accepted if the start were valid.
    start.v_StartIndex.Position[3] = 2;
    start.v_EndIndex.Position[3] = 0;
    MM_NDROI whole = Whole(source);
    const int before = ImageCount();
    EXPECT_EQ(AN(source, 0, 2, 244, nullptr), 0u);
    EXPECT_EQ(GPT(source, 0, 2, 1, 10, 244, nullptr), 0u);
    EXPECT_EQ(AN(source, 0, 2, 244, &outside), 0u);
    EXPECT_EQ(AN(source, 0, 2, 244, &start), 0u);
    EXPECT_EQ(AN(source, 1, 1, 244, &whole), 0u);
    EXPECT_EQ(GPT(source, 3, 3, 1, 10, 244, &whole), 0u);
    EXPECT_EQ(AN(0, 0, 2, 244, &whole), 0u);
    // Comparing the image count also catches a result that was made and then left behind although
    // 0 was returned.
    EXPECT_EQ(ImageCount(), before);
    EXPECT_EQ(Log().openBoxes, 0);
}

TEST_F(StackxformCalcium, ProgressAndCancelsLeaveNoResult) {
    const MM_IMAGE_HANDLE source = MakeND(Sizes(2, 2, {4}), MM_32_BIT_FLOAT);
    MM_NDROI whole = Whole(source);
    progresstest::Reset();
    const MM_IMAGE_HANDLE r = AN(source, 0, 2, 244, &whole);
    ASSERT_NE(r, 0u);
    EXPECT_EQ(Log().captions, std::vector<std::string>{"AN Transform"});
    EXPECT_EQ(Log().percents, (std::vector<int>{0, 20, 20, 40, 60, 80, 100}));
    // Each of the four planes is previewed once.
    EXPECT_EQ(Log().previews.size(), 4u);
    EXPECT_EQ(Log().ended, 1);
    Delete(r);
    // Before the first plane, and at the third.
    for (int call : {1, 4}) {
        progresstest::Reset();
        Log().cancelAtCall = call;
        const int before = ImageCount();
        EXPECT_EQ(GPT(source, 0, 2, 1, 10, 244, &whole), 0u) << call;
        EXPECT_EQ(ImageCount(), before) << call;
        // The transform does not ask again once it has been told to cancel, so the number of
        // questions equals the call that cancelled.
        EXPECT_EQ(Log().cancelCalls, call);
        EXPECT_EQ(Log().ended, 0);
    }
}

} // namespace stacktest
