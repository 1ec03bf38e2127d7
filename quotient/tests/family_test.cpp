// quotient's pixel classes on a disk store: the value rules of every
// operation form over the six classes as one table, the extent of image
// forms, the constant divisor 0, the extreme caches, the planes written
// back, the factory and the plane walker.
#include "family/qderived.h"
#include "family/qfactory.h"
#include "family/ratio_row.h"

#include "pixelfamily/dimmgr.h"
#include "pixelfamily/family_error.h"

#include "testsupport/disk_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quotient {
namespace {

// The types the factory makes an object for. Tests that loop over this table cover each class
// once; MM_32_BIT_GREY and MM_64_BIT_FLOAT are left out because the factory answers null for them.
constexpr int kTypes[] = {MM_8_BIT_BINARY, MM_8_BIT_GREY,    MM_12_BIT_GREY,
                          MM_16_BIT_GREY,  MM_24_BIT_COLOUR, MM_32_BIT_FLOAT};

// The braces zero the whole vector, so the entries other than 2 point at position 0 and z alone
// picks the plane.
MM_VECTOR PlaneAt(std::uint32_t z) {
    MM_VECTOR v{};
    v.Position[2] = z;
    return v;
}

class QuotientFamily : public testsupport::DiskStoreTest {
protected:
    // A one-row image of the type whose pixels are stored from the values
    // by the class's own rule.
    std::unique_ptr<TImage> Row(int type, const std::vector<double>& values) {
        // The image is as wide as the list is long, so operands that a case reads need as many
        // values as its self list. A failed create is reported with EXPECT, since the ASSERT
        // macros return without a value and cannot stand in a function that returns an object.
        const MM_IMAGE_HANDLE image = create(std::uint32_t(values.size()), 1, type);
        EXPECT_NE(image, 0u);
        auto object = CreatePolymorphicImage(image);
        for (std::size_t x = 0; x < values.size(); ++x)
            object->SetPixel(int(x), 0, values[x]);
        return object;
    }
    // Reads row 0 across the full width through GetPixel, the counterpart of the SetPixel calls in
    // Row. The result shows what the class stored, after its wrapping or truncation, and not what
    // was passed in.
    static std::vector<double> Values(TImage& image) {
        std::vector<double> values;
        for (int x = 0; x < image.Width; ++x)
            values.push_back(image.GetPixel(x, 0));
        return values;
    }
};

using Operation = std::function<int(TImage& self, TImage* a, TImage* b)>;

// One line of the operation table. The two operands share a type that may differ from the type of
// the object worked on. An operand that the operation ignores is still built as an image, so its
// list holds a placeholder 0.
struct Case {
    const char* what;
    int type;        // of this object
    int operandType; // of both operands
    std::vector<double> self, a, b;
    Operation op;
    std::vector<double> expected; // read back as numbers
};

// Runs each case on fresh images and compares the pixels exactly. Integer classes wrap on
// overflow: 200 + 100 is 300, less 256 leaves 44, and 70000 less 65536 leaves 4464. The 12-bit
// class keeps that 4464 too, so it does not stop at 4095. Integer quotients are truncated, 7 / 2
// giving 3, and a negative result becomes 0 even in a float image, as -8 / 4 shows.
TEST_F(QuotientFamily, OperationsFollowTheValueRulesOfEachClass) {
    const double nan = std::nan("");
    // The product is formed in double and then narrowed to float, because the float pixel holds
    // the narrowed value and the comparison is exact. The case that uses it stores 255 << 16,
    // which puts 255 in the red byte and 0 in the other two.
    const float red = float(0.299f * 255.0); // a pure red 255 read as a float
    // In the Mask cases a constant keeps values equal to it, so Mask(10) turns 9, 10, 11 into 0,
    // 10, 11. With a mask image, a mask pixel of 0 or NaN clears the result. Where the types
    // differ, the sum takes the range of the object: 255 + 1 from an 8-bit operand is 256 in a
    // 16-bit object.
    std::vector<Case> cases = {
        {"Divide(a, b) float",
         MM_32_BIT_FLOAT,
         MM_32_BIT_FLOAT,
         {0, 0, 0, 0, 0, 0},
         {3, 3, -3, 0, nan, 1},
         {2, 0, 2, 0, 1, nan},
         [](TImage& s, TImage* a, TImage* b) { return s.Divide(a, b); },
         {1.5, 0, 0, 0, 0, 0}},
        {"Divide(a, b) 16-bit",
         MM_16_BIT_GREY,
         MM_16_BIT_GREY,
         {0},
         {7},
         {2},
         [](TImage& s, TImage* a, TImage* b) { return s.Divide(a, b); },
         {3}},
        {"Add(o) 8-bit wraps",
         MM_8_BIT_GREY,
         MM_8_BIT_GREY,
         {200},
         {100},
         {0},
         [](TImage& s, TImage* a, TImage*) { return s.Add(a); },
         {44}},
        {"Add(a, b) 16-bit wraps",
         MM_16_BIT_GREY,
         MM_16_BIT_GREY,
         {0},
         {65535},
         {2},
         [](TImage& s, TImage* a, TImage* b) { return s.Add(a, b); },
         {1}},
        {"Divide(o)",
         MM_16_BIT_GREY,
         MM_16_BIT_GREY,
         {9, 9},
         {2, 0},
         {0, 0},
         [](TImage& s, TImage* a, TImage*) { return s.Divide(a); },
         {4, 0}},
        {"Mask(o)",
         MM_12_BIT_GREY,
         MM_32_BIT_FLOAT,
         {5, 6, 7},
         {1, 0, nan},
         {0, 0, 0},
         [](TImage& s, TImage* a, TImage*) { return s.Mask(a); },
         {5, 0, 0}},
        {"Mask(a, b)",
         MM_32_BIT_FLOAT,
         MM_32_BIT_FLOAT,
         {9, 9, 9},
         {4, 4, 4},
         {1, 0, nan},
         [](TImage& s, TImage* a, TImage* b) { return s.Mask(a, b); },
         {4, 0, 0}},
        {"Subtract(a, b)",
         MM_32_BIT_FLOAT,
         MM_32_BIT_FLOAT,
         {9, 9},
         {7, 5},
         {5, 7},
         [](TImage& s, TImage* a, TImage* b) { return s.Subtract(a, b); },
         {2, 0}},
        {"Mask(10)",
         MM_16_BIT_GREY,
         MM_16_BIT_GREY,
         {9, 10, 11},
         {0},
         {0},
         [](TImage& s, TImage*, TImage*) { return s.Mask(10.0f); },
         {0, 10, 11}},
        {"Add(2.5) float",
         MM_32_BIT_FLOAT,
         MM_32_BIT_FLOAT,
         {1},
         {0},
         {0},
         [](TImage& s, TImage*, TImage*) { return s.Add(2.5f); },
         {3.5}},
        {"Subtract(4)",
         MM_8_BIT_GREY,
         MM_8_BIT_GREY,
         {3, 9},
         {0},
         {0},
         [](TImage& s, TImage*, TImage*) { return s.Subtract(4.0f); },
         {0, 5}},
        {"Divide(4)",
         MM_32_BIT_FLOAT,
         MM_32_BIT_FLOAT,
         {3, -8},
         {0},
         {0},
         [](TImage& s, TImage*, TImage*) { return s.Divide(4.0f); },
         {0.75, 0}},
        {"Add(o, 1)",
         MM_16_BIT_GREY,
         MM_8_BIT_GREY,
         {0, 0},
         {4, 255},
         {0},
         [](TImage& s, TImage* a, TImage*) { return s.Add(a, 1.0f); },
         {5, 256}},
        {"Subtract(o, 5)",
         MM_16_BIT_GREY,
         MM_8_BIT_GREY,
         {9, 9},
         {4, 8},
         {0},
         [](TImage& s, TImage* a, TImage*) { return s.Subtract(a, 5.0f); },
         {0, 3}},
        {"Divide(o, 2)",
         MM_32_BIT_FLOAT,
         MM_16_BIT_GREY,
         {0},
         {7},
         {0},
         [](TImage& s, TImage* a, TImage*) { return s.Divide(a, 2.0f); },
         {3.5}},
        {"Mask(o, 5)",
         MM_16_BIT_GREY,
         MM_16_BIT_GREY,
         {1, 1},
         {4, 5},
         {0},
         [](TImage& s, TImage* a, TImage*) { return s.Mask(a, 5.0f); },
         {0, 5}},
        {"CopyFrom colour into float",
         MM_32_BIT_FLOAT,
         MM_24_BIT_COLOUR,
         {0},
         {255 << 16},
         {0},
         [](TImage& s, TImage* a, TImage*) { return s.CopyFrom(a); },
         {red}},
        {"Fill(70000) float",
         MM_32_BIT_FLOAT,
         MM_32_BIT_FLOAT,
         {0},
         {0},
         {0},
         [](TImage& s, TImage*, TImage*) { return s.Fill(70000.0f); },
         {70000}},
        {"Fill(70000) 16-bit",
         MM_16_BIT_GREY,
         MM_16_BIT_GREY,
         {0, 1},
         {0},
         {0},
         [](TImage& s, TImage*, TImage*) { return s.Fill(70000.0f); },
         {4464, 4464}},
        {"Fill(70000) 12-bit",
         MM_12_BIT_GREY,
         MM_12_BIT_GREY,
         {0},
         {0},
         {0},
         [](TImage& s, TImage*, TImage*) { return s.Fill(70000.0f); },
         {4464}},
        {"Fill(70000) 8-bit",
         MM_8_BIT_GREY,
         MM_8_BIT_GREY,
         {0},
         {0},
         {0},
         [](TImage& s, TImage*, TImage*) { return s.Fill(70000.0f); },
         {112}},
        {"Fill(2) binary keeps 2",
         MM_8_BIT_BINARY,
         MM_8_BIT_BINARY,
         {0},
         {0},
         {0},
         [](TImage& s, TImage*, TImage*) { return s.Fill(2.0f); },
         {2}},
    };
    // Subtract(o): 5 - 7 stores 0 in every class.
    for (int type : kTypes)
        cases.push_back({"Subtract(o) 5 - 7",
                         type,
                         type,
                         {5},
                         {7},
                         {0},
                         [](TImage& s, TImage* a, TImage*) { return s.Subtract(a); },
                         {0}});
    for (const Case& c : cases) {
        // The type is part of the trace because the Subtract(o) cases share one name across the
        // classes.
        SCOPED_TRACE(std::string(c.what) + " type " + std::to_string(c.type));
        auto self = Row(c.type, c.self);
        auto a = Row(c.operandType, c.a);
        auto b = Row(c.operandType, c.b);
        // The operations answer 1 on success. The pointers are passed even where the operation
        // ignores them, which lets one signature serve every case.
        EXPECT_EQ(c.op(*self, a.get(), b.get()), 1);
        EXPECT_EQ(self->Clean, 0);
        const std::vector<double> got = Values(*self);
        // Stops here on a length mismatch, as the loop below indexes both lists by the same x.
        ASSERT_EQ(got.size(), c.expected.size());
        // The comparison is exact and a NaN equals nothing, so an operation that let a NaN through
        // where 0 is expected fails here.
        for (std::size_t x = 0; x < got.size(); ++x)
            EXPECT_EQ(got[x], c.expected[x]) << "pixel " << x;
    }
}

// 70000 is 1 * 65536 + 17 * 256 + 112, so the low byte 112 goes to blue, 17 to green and 1 to red.
TEST_F(QuotientFamily, ColourStoresTheTruncatedIntegerAsItsThreeBytes) {
    auto colour = Row(MM_24_BIT_COLOUR, {0});
    colour->Fill(70000.0f);
    // Looks at the stored bytes through DataStart, so the check does not depend on how GetPixel
    // turns a colour into one number.
    const auto* p = reinterpret_cast<const RGBTRIPLE_Class*>(colour->DataStart);
    EXPECT_EQ(p->rgbtBlue, 70000 & 255);
    EXPECT_EQ(p->rgbtGreen, (70000 >> 8) & 255);
    EXPECT_EQ(p->rgbtRed, (70000 >> 16) & 255);
    EXPECT_STREQ(colour->GetPixelValueString(0, 0), "R1 G17 B112");
}

// The source is 512 by 2 and the target 256 by 3, so the common rectangle is 256 by 2. Neither
// image contains the other, which tests the limits in both directions.
TEST_F(QuotientFamily, ImageFormsWorkOnTheRectangleCommonToAllImages) {
    const MM_IMAGE_HANDLE wide = create(512, 2, MM_16_BIT_GREY);
    const MM_IMAGE_HANDLE narrow = create(256, 3, MM_32_BIT_FLOAT);
    std::vector<std::uint16_t> pixels(512 * 2);
    // Each pixel holds its own index, y * 512 + x. Pixel (0, 1) must arrive as 512; stepping
    // through the source with the target's width would bring 256 instead.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = std::uint16_t(i);
    fill(wide, pixels);
    // No unsigned 16-bit source pixel can be -1, so a target pixel that still reads -1 was not
    // written.
    fill(narrow, std::vector<float>(256 * 3, -1.0f));
    auto from = CreatePolymorphicImage(wide);
    auto into = CreatePolymorphicImage(narrow);
    into->CopyFrom(from.get());
    for (int y = 0; y < 3; ++y)
        for (int x : {0, 1, 255}) {
            // Rows 0 and 1 come from the source. Row 2 lies below its last row and must keep the
            // -1 it was filled with.
            const double expected = y < 2 ? double(y * 512 + x) : -1.0;
            EXPECT_EQ(into->GetPixel(x, y), expected) << x << "," << y;
        }
}

TEST_F(QuotientFamily, AConstantDivisorZeroThrowsBeforeAnyPixel) {
    for (int type : kTypes) {
        SCOPED_TRACE(type);
        auto self = Row(type, {1, 1});
        auto operand = Row(type, {1, 1});
        const std::vector<double> before = Values(*self);
        // A NaN divisor is refused just like 0, with the same exception.
        for (float zero : {0.0f, std::nanf("")}) {
            // The try block is there to check the message as well; the form with an operand below
            // is checked for the exception type alone.
            try {
                self->Divide(zero);
                ADD_FAILURE() << "Divide(c) did not throw";
            } catch (const pixelfamily::FamilyError& e) {
                EXPECT_STREQ(e.what(), "Attempting to divide by zero!");
            }
            EXPECT_THROW(self->Divide(operand.get(), zero), pixelfamily::FamilyError);
        }
        // Compared after both forms have thrown for both divisors, so a throw halfway through the
        // row would show as a changed pixel.
        EXPECT_EQ(Values(*self), before);
    }
}

TEST_F(QuotientFamily, ExtremesAreCachedPerPlaneAndForTheWholeImage) {
    const MM_IMAGE_HANDLE image = create(3, 1, MM_16_BIT_GREY, 3);
    fill(image, std::vector<std::uint16_t>{4, 2, 9}, PlaneAt(0));
    fill(image, std::vector<std::uint16_t>{1, 30, 5}, PlaneAt(1));
    fill(image, std::vector<std::uint16_t>{7, 7, 7}, PlaneAt(2));
    // The object starts on plane 2, whose pixels are all 7. The extremes of the image, 30 and 1,
    // both lie on plane 1, so they cannot come from the current plane.
    Derived<T16BitImage> object(image);
    object.SetVector(PlaneAt(2), 1);
    EXPECT_EQ(object.GetMax(), 30);
    EXPECT_EQ(object.GetMin(), 1);
    // The walk over the planes comes back to the plane it started from.
    EXPECT_EQ(object.MMVector.Position[2], 2u);
    // Both maxima are asked for before the Fill below, so that their cached values are in place
    // when the pixels change.
    EXPECT_EQ(object.GetPlaneMax(), 7);
    object.Fill(100.0f);
    EXPECT_EQ(object.GetPlaneMax(), 7); // writing empties no cache
    EXPECT_EQ(object.GetMax(), 30);
    // Moving to another plane renews the plane extremes: plane 0 holds 4, 2, 9 and answers 2 and
    // 9, not the 7 kept for plane 2.
    object.SetVector(PlaneAt(0), 1);
    EXPECT_EQ(object.GetPlaneMin(), 2);
    EXPECT_EQ(object.GetPlaneMax(), 9);
}

TEST_F(QuotientFamily, WrittenPlanesReachTheStoreReadPlanesStayAsTheyWere) {
    const MM_IMAGE_HANDLE image = create(2, 1, MM_8_BIT_GREY, 2);
    {
        // The block ends the object's life before the store is read. Plane 1 is written back by
        // the destructor, so reading inside the block could miss the 6s.
        auto object = CreatePolymorphicImage(image);
        object->Fill(5.0f);
        object->SetVector(PlaneAt(1), 1); // plane 0 goes back written
        object->Fill(6.0f);
    } // plane 1 goes back as the object is deleted through TImage*
    std::vector<std::uint8_t> plane(2);
    for (std::uint32_t z : {0u, 1u}) {
        // Reads past the pixel classes, straight from the store. Plane z must hold 5 + z in both
        // pixels, which also shows that the second Fill did not reach plane 0.
        ASSERT_EQ(MM_ReadBufferFromLeaf(image, PlaneAt(z), plane.data(), 2), 1);
        EXPECT_EQ(plane, std::vector<std::uint8_t>(2, std::uint8_t(5 + z)));
    }
    // Every leaf was unlocked: the image can go.
    EXPECT_EQ(MM_DeleteImage(image), 1);
}

TEST_F(QuotientFamily, TheFactoryKnowsSixClassesAndAPlaneItCannotLockThrows) {
    for (int type : kTypes) {
        auto object = CreatePolymorphicImage(create(2, 2, type));
        ASSERT_NE(object, nullptr) << type;
        EXPECT_EQ(object->Type, type);
        // Rows are packed without padding: two colour pixels take 6 bytes, where rows aligned to
        // four bytes would take 8.
        EXPECT_EQ(object->LineSize, 2 * object->BytesPerPixel);
    }
    for (int type : {int(MM_32_BIT_GREY), int(MM_64_BIT_FLOAT)})
        EXPECT_EQ(CreatePolymorphicImage(create(2, 2, type)), nullptr) << type;
    // The image has a single plane, so making the object succeeds and the exception comes from the
    // later move to position 5.
    auto object = CreatePolymorphicImage(create(2, 2, MM_8_BIT_GREY));
    try {
        object->SetVector(PlaneAt(5), 1);
        ADD_FAILURE() << "no throw";
    } catch (const pixelfamily::FamilyError& e) {
        EXPECT_STREQ(e.what(), "Error getting data start address!");
    }
}

TEST(QuotientDimManager, WalksEntryTwoFastest) {
    // The limit holds the number of positions per entry. Entries set to 1 add no steps, so 3 by 2
    // gives six vectors.
    MM_VECTOR limit{};
    for (auto& v : limit.Position)
        v = 1;
    limit.Position[2] = 3;
    limit.Position[3] = 2;
    pixelfamily::TDimManager planes(limit);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
    EXPECT_FALSE(planes.Finished());
    // Finished is asked before each Next. The first Next returns the origin itself and not the
    // position after it, as the expected list shows.
    while (!planes.Finished()) {
        const MM_VECTOR at = planes.Next();
        seen.emplace_back(at.Position[2], at.Position[3]);
    }
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {{0, 0}, {1, 0}, {2, 0},
                                                                           {0, 1}, {1, 1}, {2, 1}};
    EXPECT_EQ(seen, expected);
}

// Every build of the 16-bit ratio row gives, bit for bit, what the float
// row gives for the rows read as floats: the divisor 0, 0 over anything,
// the extremes, and enough random pairs to fill every lane and the tail of
// a row whose length is no multiple of a vector.
TEST(QuotientRatioRow16, EveryBuildMatchesTheFloatRow) {
    // Fixed pairs for the edges: 0 / 0, a nonzero value over 0, equal values, and the largest
    // value on either side.
    std::vector<std::uint16_t> a = {0, 0, 1, 65535, 65535, 1, 7, 0, 65534, 3, 2, 1};
    std::vector<std::uint16_t> b = {0, 5, 0, 1, 65535, 65535, 7, 65535, 3, 65534, 0, 2};
    // The fixed seed gives the same pairs on each run, and the unsigned arithmetic wraps by
    // definition.
    std::uint32_t state = 12345;
    // 1037 elements leave 1 over for four lanes, 5 for eight and 13 for sixteen, so the tail code
    // runs at each of these widths.
    while (a.size() < 1000 + 37) {
        state = state * 1664525u + 1013904223u;
        a.push_back(std::uint16_t(state >> 16));
        // About one divisor in nine is forced to 0, because a random 16-bit value would rarely be
        // 0 and the zero rule must be met in many lanes.
        b.push_back(std::uint16_t(state % 9 == 0 ? 0 : state & 0xFFFF));
    }
    // Each 16-bit value fits a float exactly, so the two kernels start from the same numbers and a
    // difference comes from the division or its zero rule.
    const std::vector<float> af(a.begin(), a.end()), bf(b.begin(), b.end());
    std::vector<float> expected(a.size());
    RatioRow(af.data(), bf.data(), expected.data(), a.size());
    const auto variants = RatioRow16Variants();
    ASSERT_FALSE(variants.empty());
    for (const auto& variant : variants) {
        // A quotient of unsigned values is never negative, so an element the kernel skipped stays
        // at -1 and fails.
        std::vector<float> got(a.size(), -1.0f);
        variant.kernel(a.data(), b.data(), got.data(), a.size());
        // Bytes are compared because == would take -0 for 0 and would reject two equal NaN
        // patterns.
        for (std::size_t i = 0; i < a.size(); ++i)
            ASSERT_EQ(std::memcmp(&got[i], &expected[i], sizeof(float)), 0)
                << instruction_set::InstructionSetName(variant.level) << " at " << i << ": " << a[i]
                << " / " << b[i];
    }
}

} // namespace
} // namespace quotient
