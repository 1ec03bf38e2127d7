// The edge cases of the sums, averages, differences and de-interlacing as
// tables: plane counts and the source planes behind each result plane,
// stamps, values at the bounds of every pixel class, and the progress each
// operation reports.
#include "stack_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace stacktest {

using progresstest::Log;

// Checks stack operations by building small images whose pixel values reveal which source planes,
// rows or channels went into a result. The helpers write the source planes, and each test then
// runs an operation through the fixture's Process and reads back type, size, pixels and stamps.
// Expected values are worked out by hand or recomputed in the test, so they do not depend on the
// operation being checked. The progress test instead reads the shared progress log, which has to
// be reset before each run because it gathers percentages, previews and captions.
class StackxformEdges : public StackTest {
protected:
    // W x H 16-bit, S planes along dimension 2: plane z holds 1 << z (so a
    // sum names its planes), stamps z + 0.5.
    MM_IMAGE_HANDLE Bits(std::uint32_t S, std::uint32_t w = 2, std::uint32_t h = 3) {
        // Float pixels hold sums of distinct powers of two exactly up to 24 planes, so the tests
        // can compare with EXPECT_EQ. The shift also limits S to 32.
        const MM_IMAGE_HANDLE image = MakeND(Sizes(w, h, {S}), MM_32_BIT_FLOAT);
        for (std::uint32_t z = 0; z < S; ++z)
            Write(image, z, std::vector<float>(std::size_t(w) * h, float(1u << z)));
        // Half-integer stamps differ from plane to plane, so a result's stamp tells which source
        // plane it was taken from.
        StampPlanes(image, 0.5);
        return image;
    }
    // Gives the sum that Bits planes first to last, both included, must add up to: Mask(3, 5) is 8
    // + 16 + 32 = 56. Here last must stay below 32, and first above last gives 0.
    static std::uint32_t Mask(std::uint32_t first, std::uint32_t last) {
        std::uint32_t m = 0;
        for (std::uint32_t z = first; z <= last; ++z)
            m |= 1u << z;
        return m;
    }
    template <class P>
    MM_IMAGE_HANDLE Planes1x1(std::int32_t type, const std::vector<std::vector<P>>& planes) {
        // The outer vector sets the plane count and each inner vector is the one pixel of its
        // plane: one value for grey or float, three in the order blue, green, red for colour.
        const MM_IMAGE_HANDLE image = Stack(1, 1, std::uint32_t(planes.size()), type);
        for (std::uint32_t z = 0; z < planes.size(); ++z)
            Write(image, z, planes[z]);
        return image;
    }
};

TEST_F(StackxformEdges, GroupsWindowsAndPairsTakeTheirPlanes) {
    // S = 10 planes holding 1 << z: a sum shows which planes it added, a
    // difference (Signed.Inv: second minus first) which pair it took.
    struct Expect {
        const char* operation;
        const char* mode;
        int range;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> planes; // first, last / pair
    };
    // With S = 10 and R = 3, lumped sums make floor(10 / 3) = 3 groups and leave plane 9 out,
    // while running sums make 10 - 3 + 1 = 8 windows. Differences pair planes R apart: floor(9 /
    // 3) = 3 lumped pairs that share their end planes, or 10 - 3 = 7 running ones. A negative
    // range, or one too large for the stack, means the whole stack: one sum of 0 to 9, or the one
    // pair 0 and 9.
    const std::vector<Expect> table = {
        {"Sum", "Lumped", 3, {{0, 2}, {3, 5}, {6, 8}}},
        {"Sum", "Running", 3, {{0, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 7}, {6, 8}, {7, 9}}},
        {"Sum",
         "Lumped",
         1,
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}}},
        {"Sum", "Lumped", 10, {{0, 9}}},
        {"Sum", "Running", 25, {{0, 9}}},
        {"Sum", "Lumped", -1, {{0, 9}}},
        {"Differentiate.Signed.Inv", "Lumped", 3, {{0, 3}, {3, 6}, {6, 9}}},
        {"Differentiate.Signed.Inv",
         "Running",
         3,
         {{0, 3}, {1, 4}, {2, 5}, {3, 6}, {4, 7}, {5, 8}, {6, 9}}},
        {"Differentiate.Signed.Inv", "Lumped", 5, {{0, 5}}},
        {"Differentiate.Signed.Inv", "Running", 5, {{0, 5}, {1, 6}, {2, 7}, {3, 8}, {4, 9}}},
        {"Differentiate.Signed.Inv",
         "Lumped",
         1,
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}}},
        {"Differentiate.Signed.Inv",
         "Running",
         1,
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}}},
        {"Differentiate.Signed.Inv", "Lumped", 10, {{0, 9}}},
        {"Differentiate.Signed.Inv", "Running", -2, {{0, 9}}},
    };
    const MM_IMAGE_HANDLE source = Bits(10);
    for (const Expect& e : table) {
        const std::string what =
            std::string(e.operation) + " " + e.mode + " R " + std::to_string(e.range);
        const MM_IMAGE_HANDLE result = Process(source, 2, e.operation, e.range, e.mode);
        ASSERT_NE(result, 0u) << what;
        // A wrong plane count ends the test here, before the loop below asks for planes the result
        // may not have.
        ASSERT_EQ(MM_GetSize(result, 2), e.planes.size()) << what;
        // The table holds only sums and differences, so the first letter is enough to tell them
        // apart. An added operation starting with another S would be taken for a sum.
        const bool sum = e.operation[0] == 'S';
        for (std::uint32_t k = 0; k < e.planes.size(); ++k) {
            const auto [first, last] = e.planes[k];
            // The pair {3, 6} must give 64 - 8 = 56. A difference of two powers of two belongs to
            // one pair only, so a wrong partner plane cannot give the right value.
            const float want =
                sum ? float(Mask(first, last)) : float(1u << last) - float(1u << first);
            EXPECT_EQ(Read<float>(result, k).at(0), want) << what << " plane " << k;
            // Sums and differences both take the stamp of their first plane, not of the last or
            // the middle one: the window {2, 4} is stamped 2.5.
            EXPECT_EQ(StampOf(result, k), first + 0.5) << what << " plane " << k;
        }
        Delete(result);
    }
}

// Each block picks values where rounding, clamping or the result's pixel type changes the answer.
// Grey sums become float while averages keep the source's type, so the type is checked along with
// the value.
TEST_F(StackxformEdges, SumsAndAveragesAtTheBounds) {
    // 16-bit 1, 2, 2 with R = 3: sum 5.0, average 5 / 3 truncated.
    const MM_IMAGE_HANDLE g16 = Planes1x1<std::uint16_t>(MM_16_BIT_GREY, {{1}, {2}, {2}});
    MM_IMAGE_HANDLE r = Process(g16, 2, "Sum", 3, "Lumped");
    EXPECT_EQ(MM_GetImageType(r), MM_32_BIT_FLOAT);
    EXPECT_EQ(Read<float>(r, 0).at(0), 5.0f);
    // Three planes with R = 3 leave a single running window. Its average 5 / 3 = 1.67 is cut to 1,
    // where rounding would give 2.
    r = Process(g16, 2, "Average", 3, "Running");
    EXPECT_EQ(MM_GetImageType(r), MM_16_BIT_GREY);
    EXPECT_EQ(Read<std::uint16_t>(r, 0).at(0), 1);
    // R = 1: the sum is a float copy, the average a copy.
    r = Process(g16, 2, "Sum", 1, "Running");
    // With R = 1 each plane is its own window, so result plane 2 is source plane 2.
    EXPECT_EQ(Read<float>(r, 2).at(0), 2.0f);
    r = Process(g16, 2, "Average", 1, "Lumped");
    EXPECT_EQ(Read<std::uint16_t>(r, 0).at(0), 1);
    // Colour red 200 twice: the sum clamps at 255, the average keeps 200.
    const MM_IMAGE_HANDLE rgb =
        Planes1x1<std::uint8_t>(MM_24_BIT_COLOUR, {{10, 20, 200}, {10, 20, 200}});
    r = Process(rgb, 2, "Sum", 2, "Lumped");
    EXPECT_EQ(MM_GetImageType(r), MM_24_BIT_COLOUR);
    EXPECT_EQ(Read<std::uint8_t>(r, 0), (std::vector<std::uint8_t>{20, 40, 255}));
    // The average must divide the unclamped sum: 400 / 2 = 200. Dividing the clamped 255 would
    // give 127.
    r = Process(rgb, 2, "Average", 2, "Lumped");
    EXPECT_EQ(Read<std::uint8_t>(r, 0), (std::vector<std::uint8_t>{10, 20, 200}));
    // Float 1.0 and 2.0 average 1.5, not truncated.
    const MM_IMAGE_HANDLE f32 = Planes1x1<float>(MM_32_BIT_FLOAT, {{1.0f}, {2.0f}});
    r = Process(f32, 2, "Average", 2, "Running");
    EXPECT_EQ(Read<float>(r, 0).at(0), 1.5f);
    // Single-precision sums lose integer exactness past 2^24.
    const MM_IMAGE_HANDLE big = Planes1x1<float>(MM_32_BIT_FLOAT, {{16777216.0f}, {1.0f}, {1.0f}});
    // 16777216 + 1 lies halfway between two floats and rounds back to 16777216, both times. Adding
    // in double precision would give 16777218, which a float can hold, so this fails if the
    // accumulator is widened.
    r = Process(big, 2, "Sum", 3, "Lumped");
    EXPECT_EQ(Read<float>(r, 0).at(0), 16777216.0f);
    // 4 planes along dimension 2 and 3 along dimension 3, R = 2: 2 x 3
    // planes, each from the planes of its own index in dimension 3.
    const MM_IMAGE_HANDLE nd = MakeND(Sizes(2, 2, {4, 3}), MM_8_BIT_GREY);
    std::string bytes;
    for (int i = 0; i < 12; ++i)
        bytes += std::string(4, char(i));
    WriteAll(nd, bytes);
    r = Process(nd, 2, "Sum", 2, "Lumped");
    ASSERT_EQ(MM_GetSize(r, 2), 2u);
    ASSERT_EQ(MM_GetSize(r, 3), 3u);
    const std::string sums = ReadAll(r);
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 2; ++k) {
            float v;
            // A result plane is 2 x 2 floats, 16 bytes, and there are two of them for each c. For
            // c = 1 and k = 1 the sum is planes 6 and 7, so 13; a group that crossed into another
            // c would give a different number.
            std::memcpy(&v, sums.data() + (c * 2 + k) * 16, 4);
            EXPECT_EQ(v, float((c * 4 + 2 * k) + (c * 4 + 2 * k + 1))) << c << " " << k;
        }
}

// Without Inv a difference is first minus second, and Inv turns it round. Clipped and Modulus keep
// the source's type, while Signed gives float so that negative values survive.
TEST_F(StackxformEdges, DifferencesInEveryModeAndClass) {
    // Two planes with R = 1 form one pair in either mode, so Lumped and Running must agree. 10 -
    // 30 = -20 becomes 0 clipped, 20 as modulus and stays -20 signed.
    const MM_IMAGE_HANDLE g16 = Planes1x1<std::uint16_t>(MM_16_BIT_GREY, {{10}, {30}});
    const struct {
        const char* operation;
        std::int32_t type;
        double value;
    } g16Cases[] = {{"Differentiate.Clipped", MM_16_BIT_GREY, 0},
                    {"Differentiate", MM_16_BIT_GREY, 20},
                    {"Differentiate.Modulus", MM_16_BIT_GREY, 20},
                    {"Differentiate.Signed", MM_32_BIT_FLOAT, -20},
                    {"Differentiate.Signed.Inv", MM_32_BIT_FLOAT, 20},
                    {"Differentiate.Clipped.Inv", MM_16_BIT_GREY, 20},
                    {"Differentiate.Modulus.Inv", MM_16_BIT_GREY, 20}};
    for (const auto& c : g16Cases) {
        for (const char* mode : {"Lumped", "Running"}) {
            const MM_IMAGE_HANDLE r = Process(g16, 2, c.operation, 1, mode);
            ASSERT_NE(r, 0u) << c.operation;
            ASSERT_EQ(MM_GetImageType(r), c.type) << c.operation;
            // The result's type decides how its pixels are read, which is why the type is asserted
            // first.
            const double got = c.type == MM_32_BIT_FLOAT ? double(Read<float>(r, 0).at(0))
                                                         : double(Read<std::uint16_t>(r, 0).at(0));
            EXPECT_EQ(got, c.value) << c.operation << " " << mode;
            Delete(r);
        }
    }
    // Binary 0 then 1: -1 is 0 clipped and 1 as modulus.
    const MM_IMAGE_HANDLE bin = Planes1x1<std::uint8_t>(MM_8_BIT_BINARY, {{0}, {1}});
    EXPECT_EQ(Read<std::uint8_t>(Process(bin, 2, "Differentiate.Clipped", 1, "Lumped"), 0).at(0),
              0);
    EXPECT_EQ(Read<std::uint8_t>(Process(bin, 2, "Differentiate.Modulus", 1, "Lumped"), 0).at(0),
              1);
    // Colour (blue 10, green 200, red 5) then (50, 20, 5).
    const MM_IMAGE_HANDLE rgb =
        Planes1x1<std::uint8_t>(MM_24_BIT_COLOUR, {{10, 200, 5}, {50, 20, 5}});
    // The channels are handled one by one: |10 - 50| = 40, |200 - 20| = 180 and |5 - 5| = 0.
    EXPECT_EQ(Read<std::uint8_t>(Process(rgb, 2, "Differentiate.Modulus", 1, "Lumped"), 0),
              (std::vector<std::uint8_t>{40, 180, 0}));
    // Only blue is negative, 10 - 50 = -40, so it alone is raised to 0.
    EXPECT_EQ(Read<std::uint8_t>(Process(rgb, 2, "Differentiate.Clipped", 1, "Lumped"), 0),
              (std::vector<std::uint8_t>{0, 180, 0}));
    // A signed colour difference has one float per pixel, made from weighted channels. The
    // expected 101.1 equals 0.587 x 180 - 0.114 x 40; red is the same in both planes and adds
    // nothing.
    const float luminance =
        Read<float>(Process(rgb, 2, "Differentiate.Signed", 1, "Lumped"), 0).at(0);
    EXPECT_NEAR(luminance, 101.1, 1e-4);
    // Inv must give the exact negative, so no tolerance is needed here.
    EXPECT_EQ(Read<float>(Process(rgb, 2, "Differentiate.Signed.Inv", 1, "Lumped"), 0).at(0),
              -luminance);
    // Float: Clipped to the class's bounds, a NaN to the lower one; Modulus
    // the absolute value.
    const float bound = float(1e-10 * double(FLT_MAX));
    // The four pixels give 2e30, -2e30, NaN and -2.5. The bound is about 3.4e28, so the first two
    // exceed it on either side, and only the last is left as it is by Clipped.
    const MM_IMAGE_HANDLE wide = Stack(4, 1, 2, MM_32_BIT_FLOAT);
    Write(wide, 0, std::vector<float>{1e30f, -1e30f, NAN, 2.5f});
    Write(wide, 1, std::vector<float>{-1e30f, 1e30f, 1.0f, 5.0f});
    EXPECT_EQ(Read<float>(Process(wide, 2, "Differentiate.Clipped", 1, "Lumped"), 0),
              (std::vector<float>{bound, -bound, -bound, -2.5f}));
    const auto modulus = Read<float>(Process(wide, 2, "Differentiate.Modulus", 1, "Lumped"), 0);
    // Modulus is not held to the bound that Clipped uses, so 2e30 passes through.
    EXPECT_EQ(modulus[0], 2e30f);
    EXPECT_EQ(modulus[3], 2.5f);
    // A NaN is unequal even to itself, so it needs isnan rather than EXPECT_EQ.
    EXPECT_TRUE(std::isnan(modulus[2]));
}

TEST_F(StackxformEdges, DifferencesOfPlanesOfManyPiecesMatchTheFloatSteps) {
    // Planes larger than a piece of the pixel loops, with 12-bit words above
    // the class's 4095: every pixel as f32((second + f32(-first)) x sign),
    // clipped to [0, 4095] or made absolute, then truncated.
    constexpr std::uint32_t W = 211, H = 97, S = 3;
    std::vector<std::vector<std::uint16_t>> planes(S, std::vector<std::uint16_t>(W * H));
    // The fixed seed gives the same pixels on each run, so a failure can be repeated. The upper 16
    // bits of the state are used as the pixel.
    std::uint32_t state = 12345;
    for (auto& plane : planes)
        for (auto& v : plane) {
            state = state * 1664525u + 1013904223u;
            v = std::uint16_t(state >> 16);
        }
    for (const std::int32_t type : {MM_12_BIT_GREY, MM_16_BIT_GREY}) {
        const MM_IMAGE_HANDLE source = Stack(W, H, S, type);
        for (std::uint32_t z = 0; z < S; ++z)
            Write(source, z, planes[z]);
        // Two 16-bit words differ by at most 65535, so the upper bound can only take effect for
        // the 12-bit type. There 60000 - 1000 = 59000 is clipped to 4095.
        const double maximum = type == MM_12_BIT_GREY ? 4095.0 : 4294967295.0;
        for (const char* operation : {"Differentiate.Clipped", "Differentiate.Modulus",
                                      "Differentiate.Clipped.Inv", "Differentiate.Modulus.Inv"}) {
            const bool clipped = std::strstr(operation, "Clipped") != nullptr;
            // The difference below is formed as second minus first, so Inv keeps it and the plain
            // operations negate it.
            const float sign = std::strstr(operation, "Inv") != nullptr ? 1.0f : -1.0f;
            const MM_IMAGE_HANDLE r = Process(source, 2, operation, 1, "Running");
            ASSERT_NE(r, 0u) << operation;
            for (std::uint32_t k = 0; k + 1 < S; ++k) {
                const auto got = Read<std::uint16_t>(r, k);
                ASSERT_EQ(got.size(), std::size_t(W) * H);
                std::size_t wrong = 0;
                for (std::size_t i = 0; i < got.size(); ++i) {
                    const double v = (float(planes[k + 1][i]) + -float(planes[k][i])) * sign;
                    // Modulus has no upper limit, so a 12-bit result may hold values above 4095,
                    // such as 59000.
                    const double kept = !clipped ? std::fabs(v) : std::clamp(v, 0.0, maximum);
                    // Mismatches are counted and reported once per plane; a check per pixel could
                    // print up to 20467 failures.
                    wrong += got[i] != std::uint16_t(kept);
                }
                EXPECT_EQ(wrong, 0u) << operation << " type " << type << " plane " << k;
            }
            Delete(r);
        }
    }
}

// Source plane m becomes result planes 2m, with its even rows, and 2m + 1, with its odd rows. The
// height is halved and rounded down, so an odd last row belongs to neither field.
TEST_F(StackxformEdges, DeInterlaceSplitsEveryPlaneIntoItsFields) {
    // 640 x 5 with 3 planes: 640 x 2 with 6; row 4 is dropped.
    const MM_IMAGE_HANDLE source = Stack(640, 5, 3, MM_8_BIT_GREY);
    for (std::uint32_t z = 0; z < 3; ++z) {
        std::vector<std::uint8_t> plane(640 * 5);
        for (std::size_t i = 0; i < plane.size(); ++i)
            plane[i] = std::uint8_t(z * 10 + i / 640); // row number + 10 z
        Write(source, z, plane);
    }
    StampPlanes(source, 0.25);
    const MM_IMAGE_HANDLE r = Process(source, 2, "DeInterlace", 1, "Lumped");
    ASSERT_NE(r, 0u);
    ASSERT_EQ(MM_GetWidth(r), 640u);
    ASSERT_EQ(MM_GetHeight(r), 2u);
    ASSERT_EQ(MM_GetSize(r, 2), 6u);
    for (std::uint32_t m = 0; m < 3; ++m) {
        const auto even = Read<std::uint8_t>(r, 2 * m);
        const auto odd = Read<std::uint8_t>(r, 2 * m + 1);
        EXPECT_EQ(even[0], m * 10 + 0);
        // Index 640 starts the second row of a field, which is source row 2 in the even field and
        // row 3 in the odd one.
        EXPECT_EQ(even[640], m * 10 + 2);
        EXPECT_EQ(odd[0], m * 10 + 1);
        EXPECT_EQ(odd[640 + 639], m * 10 + 3);
        EXPECT_EQ(StampOf(r, 2 * m), m + 0.25);
        // The odd field is stamped 20 later than the even one, which keeps the source's stamp:
        // plane 1 gives 1.25 and 21.25.
        EXPECT_EQ(StampOf(r, 2 * m + 1), m + 20.25);
    }
    // Along dimension 3 of a source with 2 planes along 2 and 4 along 3.
    const MM_IMAGE_HANDLE nd = MakeND(Sizes(3, 4, {2, 4}), MM_16_BIT_GREY);
    std::string bytes;
    // Leaf m * 2 + c is the plane at index c of dimension 2 and m of dimension 3. Its rows hold
    // 100 times the leaf number plus the row number.
    for (std::uint16_t leaf = 0; leaf < 8; ++leaf)
        for (std::uint16_t row = 0; row < 4; ++row)
            for (int x = 0; x < 3; ++x) {
                const std::uint16_t v = std::uint16_t(leaf * 100 + row);
                bytes.append(reinterpret_cast<const char*>(&v), 2);
            }
    WriteAll(nd, bytes);
    // A range of 9 exceeds the 4 planes along dimension 3, yet each plane is still split: the
    // range plays no part in de-interlacing.
    const MM_IMAGE_HANDLE r3 = Process(nd, 3, "DeInterlace", 9, "Running");
    ASSERT_NE(r3, 0u);
    // Only the dimension worked along doubles, from 4 to 8; dimension 2 keeps its 2 planes.
    ASSERT_EQ(MM_GetSize(r3, 2), 2u);
    ASSERT_EQ(MM_GetSize(r3, 3), 8u);
    for (std::uint32_t c = 0; c < 2; ++c)
        for (std::uint32_t m = 0; m < 4; ++m)
            for (std::uint32_t field = 0; field < 2; ++field) {
                MM_VECTOR at{};
                at.Position[2] = c;
                at.Position[3] = 2 * m + field;
                std::uint16_t row1[3];
                std::vector<std::uint16_t> leaf(6);
                // A field plane is 3 x 2 pixels of 2 bytes, hence 12 bytes, and its second row
                // starts at value 3.
                ASSERT_EQ(MM_ReadBufferFromLeaf(r3, at, leaf.data(), 12), 1);
                std::memcpy(row1, leaf.data() + 3, 6);
                // For c = 1, m = 2 and field 1 the source is leaf 5, so the two rows must hold 501
                // and 503.
                EXPECT_EQ(leaf[0], (m * 2 + c) * 100 + field) << c << m << field;
                EXPECT_EQ(row1[2], (m * 2 + c) * 100 + 2 + field) << c << m << field;
            }
}

// The percentages are cut to whole numbers and listed in the order they are reported. The pixels
// are never written, as only the log matters.
TEST_F(StackxformEdges, ProgressFollowsEachOperationsFormula) {
    // 2 x 3 planes (H = 3), S = 4 along dimension 2, N = 2 along dimension 3.
    const MM_IMAGE_HANDLE source = MakeND(Sizes(2, 3, {4, 2}), MM_8_BIT_GREY);
    // Running sums have three windows for each index of dimension 3, but the first reports
    // nothing, which leaves two reports each: 3 / 8 gives 37 and 4 / 8 gives 50. With R = 4 there
    // is only that first window, so no percentage and no preview is expected.
    const struct {
        const char* operation;
        const char* mode;
        int range;
        const char* caption;
        std::vector<int> percents;
        int previews;
    } table[] = {
        // 100 (n G H + k H + row) / (G H N), G = 2: after every row.
        {"Sum", "Lumped", 2, "SUM", {0, 8, 16, 25, 33, 41, 50, 58, 66, 75, 83, 91}, 4},
        // 100 (n G + k + 1) / (G N).
        {"Average", "Lumped", 2, "Average", {25, 50, 75, 100}, 4},
        // 100 (n S + u + 1) / (S N), from the second window on.
        {"Sum", "Running", 2, "SUM", {37, 50, 87, 100}, 4},
        {"Average", "Running", 4, "Average", {}, 0},
        // 100 (n G + j + 1) / (G N), G = floor(3 / 1).
        {"Differentiate", "Lumped", 1, "Difference", {16, 33, 50, 66, 83, 100}, 6},
        // 100 (n S + a + 1) / (S N), a from R.
        {"Differentiate", "Running", 2, "Difference", {37, 50, 87, 100}, 4},
        // 100 ((2q + 1) H + f) / (2 Q H), Q = 8, f = 0: once per plane.
        {"DeInterlace", "Lumped", 1, "De Interlace", {6, 18, 31, 43, 56, 68, 81, 93}, 8},
    };
    for (const auto& t : table) {
        progresstest::Reset();
        const MM_IMAGE_HANDLE r = Process(source, 2, t.operation, t.range, t.mode);
        ASSERT_NE(r, 0u) << t.operation;
        EXPECT_EQ(Log().percents, t.percents) << t.operation << " " << t.mode;
        // Cancel is polled once per reported percentage, so a run without reports never asks.
        EXPECT_EQ(Log().cancelCalls, int(t.percents.size())) << t.operation;
        EXPECT_EQ(int(Log().previews.size()), t.previews) << t.operation << " " << t.mode;
        ASSERT_EQ(Log().captions, std::vector<std::string>{t.caption});
        EXPECT_EQ(Log().ended, 1);
        EXPECT_EQ(Log().openBoxes, 0);
        Delete(r);
    }
}

} // namespace stacktest
