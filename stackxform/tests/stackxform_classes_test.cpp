// Inside the library: the pixel classes' conversions, ranges and texts, the
// factory, plane moves and write-back, the extremes, result modes, Range as
// the operations leave it, cancel in the middle of a plane, the naming
// routines, and a plane-lock failure injected at every lock of every
// operation.
#include "calcium_transform.h"
#include "process_image.h"
#include "result_naming.h"
#include "stack_derived.h"
#include "stack_factory.h"

#include "stack_fixture.h"

#include "pixelfamily/family_error.h"
#include "pixelfamily/plane_lock_hook.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <type_traits>

namespace stacktest {

using progresstest::Log;
using stackxform::CreatePolymorphicImage;

// The factory hands out Derived objects as unique_ptr<TImage>; deleting them through that base
// would be undefined without a virtual destructor.
static_assert(std::has_virtual_destructor_v<stackxform::TImage>);

class StackxformClasses : public StackTest {
protected:
    // The hook is global and may refer to locals of the test that set it. It is removed before the
    // base class cleans up, so a test that ends early cannot leave it to later locks.
    void TearDown() override {
        pixelfamily::SetPlaneLockHook(nullptr);
        StackTest::TearDown();
    }
};

TEST_F(StackxformClasses, EachClassConvertsAsItsRowSays) {
    const struct {
        std::int32_t type;
        double minimum, maximum;
    } ranges[] = {{MM_8_BIT_BINARY, 0, 1},
                  {MM_8_BIT_GREY, 0, 255},
                  {MM_12_BIT_GREY, 0, 4095},
                  {MM_16_BIT_GREY, 0, 4294967295.0},
                  {MM_24_BIT_COLOUR, 0, 255},
                  {MM_32_BIT_FLOAT, -double(FLT_MAX) * 1e-10, double(FLT_MAX) * 1e-10}};
    // The images have one plane, so Range starts at 1, the size of dimension 2.
    for (const auto& r : ranges) {
        const MM_IMAGE_HANDLE image = Stack(4, 2, 1, r.type);
        auto object = CreatePolymorphicImage(image);
        ASSERT_TRUE(object) << r.type;
        EXPECT_EQ(object->MinValue, r.minimum) << r.type;
        EXPECT_EQ(object->MaxValue, r.maximum) << r.type;
        EXPECT_EQ(object->Type, r.type);
        EXPECT_EQ(object->DimensionOfInterest, 2);
        EXPECT_EQ(object->Range, 1);
        EXPECT_EQ(object->Status, 0);
    }
    // These two types have a row in stack_rows.h but no pixel class, so the factory answers null.
    for (std::int32_t type : {MM_32_BIT_GREY, MM_64_BIT_FLOAT})
        EXPECT_FALSE(CreatePolymorphicImage(Stack(4, 2, 1, type))) << type;
    EXPECT_FALSE(CreatePolymorphicImage(0));

    auto grey = CreatePolymorphicImage(Stack(4, 2, 1, MM_8_BIT_GREY));
    // Bytes keep the low 8 bits of the truncated value instead of clamping: 256 becomes 0, -1
    // becomes 255 and 7.9 becomes 7.
    grey->SetPixel(0, 0, 256.0);
    grey->SetPixel(1, 0, -1.0);
    grey->SetPixel(2, 0, 7.9);
    EXPECT_EQ(grey->GetPixel(0, 0), 0.0);
    EXPECT_EQ(grey->GetPixel(1, 0), 255.0);
    EXPECT_EQ(grey->GetPixel(2, 0), 7.0);
    // The text of a grey value is padded on the left to six characters.
    EXPECT_STREQ(grey->GetPixelValueString(1, 0), "   255");
    auto g16 = CreatePolymorphicImage(Stack(4, 2, 1, MM_16_BIT_GREY));
    // 65536 has its low 16 bits clear and reads back as 0. The huge value is first clamped to the
    // 64-bit limit, whose low 16 bits are all set, which gives 65535.
    g16->SetPixel(0, 0, 65536.0);
    g16->SetPixel(1, 0, 1e30); // beyond 64 bits: clamped, never undefined
    g16->SetPixel(2, 0, NAN);
    EXPECT_EQ(g16->GetPixel(0, 0), 0.0);
    EXPECT_EQ(g16->GetPixel(1, 0), 65535.0);
    EXPECT_EQ(g16->GetPixel(2, 0), 0.0);
    auto rgb = CreatePolymorphicImage(Stack(4, 2, 1, MM_24_BIT_COLOUR));
    // A colour is passed as one number with blue in the low byte, then green, then red. The
    // luminance read back is 8.97 + 11.74 + 1.14 = 21.85.
    rgb->SetPixel(0, 0, double(10 | (20 << 8) | (30 << 16)));
    EXPECT_NEAR(rgb->GetPixel(0, 0), 0.299 * 30 + 0.587 * 20 + 0.114 * 10, 1e-5);
    EXPECT_STREQ(rgb->GetPixelValueString(0, 0), "R30 G20 B10");
    auto f32 = CreatePolymorphicImage(Stack(4, 2, 1, MM_32_BIT_FLOAT));
    f32->SetPixel(0, 0, -5.0);
    f32->SetPixel(1, 0, 5e9);
    std::uint32_t below = 1, above = 0;
    // The stream starts at pixel (0, 0), and each extraction moves on by one pixel. Converting to
    // 32-bit unsigned clamps, unlike SetPixel on the grey classes: -5 gives 0 and 5e9 gives the
    // largest value.
    f32->LocatePixelStream(0, 0);
    *f32 >> below >> above;
    EXPECT_EQ(below, 0u);
    EXPECT_EQ(above, 4294967295u);
    EXPECT_STREQ(f32->GetPixelValueString(1, 0), "5e+09");
}

TEST_F(StackxformClasses, PlanesMoveAreWrittenBackAndScannedForExtremes) {
    // All values are negative, which exposes a maximum that starts from 0. The first pixel falls
    // with z, so the lowest value of the image, -11, is on plane 2, away from the plane being
    // edited.
    const MM_IMAGE_HANDLE image = Stack(2, 2, 3, MM_32_BIT_FLOAT);
    for (std::uint32_t z = 0; z < 3; ++z)
        Write(image, z, std::vector<float>{-9.0f - float(z), -3.0f, -4.0f - float(z), -5.0f});
    {
        // The inner block ends the object's life before the store is read and the image deleted
        // below, so that its plane is no longer held.
        auto object = CreatePolymorphicImage(image);
        MM_VECTOR one{};
        one.Position[2] = 1;
        object->SetVector(one, 0);
        // Plane 1 held -10, -3, -5, -5; its last pixel now becomes the highest of the plane and of
        // the image.
        object->SetPixel(1, 1, -2.5);
        EXPECT_EQ(object->GetPlaneMax(), -2.5);
        EXPECT_EQ(object->GetPlaneMin(), -10.0);
        EXPECT_EQ(object->GetMax(), -2.5); // the plane in hand is written back first
        EXPECT_EQ(object->GetMin(), -11.0);
        EXPECT_EQ(object->MMVector.Position[2], 1u); // left where it was
        // Three planes have the indices 0 to 2, so 3 is the first one outside.
        MM_VECTOR outside{};
        outside.Position[2] = 3;
        try {
            object->SetVector(outside, 0);
            ADD_FAILURE() << "no error for a plane outside the image";
        } catch (const pixelfamily::FamilyError& e) {
            EXPECT_STREQ(e.what(), "Error getting data start address!");
        }
    }
    // Pixel (1, 1) of a plane two pixels wide is element 3.
    EXPECT_EQ(Read<float>(image, 1).at(3), -2.5f);
    EXPECT_EQ(MM_DeleteImage(image), 1); // nothing left locked
}

TEST_F(StackxformClasses, ResultModesParseWithoutCase) {
    auto object = CreatePolymorphicImage(Stack(2, 2, 1, MM_8_BIT_GREY));
    EXPECT_TRUE(object->ParseResultMode("modulus.INV"));
    EXPECT_EQ(object->GetResultType(), pixelfamily::Modulus);
    EXPECT_EQ(object->Invert, 1);
    // A refused text leaves both the type and Invert from the earlier parse in place.
    EXPECT_FALSE(object->ParseResultMode("Inv"));
    EXPECT_FALSE(object->ParseResultMode(nullptr));
    EXPECT_EQ(object->GetResultType(), pixelfamily::Modulus);
    EXPECT_EQ(object->Invert, 1);
    // A mode without ".Inv" switches the inversion off again; it does not keep the earlier 1.
    EXPECT_TRUE(object->ParseResultMode("SIGNED"));
    EXPECT_EQ(object->Invert, 0);
    EXPECT_FALSE(object->SetResultType(pixelfamily::ImageResultType(3)));
    EXPECT_TRUE(object->SetResultType(pixelfamily::Clipped));
    EXPECT_EQ(object->GetResultType(), pixelfamily::Clipped);
}

TEST_F(StackxformClasses, RangeIsLeftAsTheOperationClampedIt) {
    const MM_IMAGE_HANDLE image = Stack(2, 2, 6, MM_16_BIT_GREY);
    // Sums and averages can take in all 6 planes, so -1 ends as 6. A difference spans at most 5
    // steps between 6 planes, so 9 and -7 both end as 5. DeInterlace leaves Range alone.
    const struct {
        MM_IMAGE_HANDLE (stackxform::TImage::*operation)();
        std::int32_t range, after;
    } cases[] = {{&stackxform::TImage::LumpedSum, 6, 6},
                 {&stackxform::TImage::RunningAverage, -1, 6},
                 {&stackxform::TImage::LumpedSum, 4, 4},
                 {&stackxform::TImage::LumpedDifference, 9, 5},
                 {&stackxform::TImage::RunningDifference, -7, 5},
                 {&stackxform::TImage::DeInterlace, -7, -7}};
    for (const auto& c : cases) {
        // A new object for each case, because the operations write to Range.
        auto object = CreatePolymorphicImage(image);
        object->Range = c.range;
        // A unique_ptr has no ->* operator, so the member pointer is applied to the raw pointer.
        const MM_IMAGE_HANDLE result = (object.get()->*c.operation)();
        ASSERT_NE(result, 0u);
        EXPECT_EQ(object->Range, c.after) << c.range;
        Delete(result);
    }
}

TEST_F(StackxformClasses, ACancelFinishesThePlaneInHand) {
    // LumpedSum reports after every row: a cancel at the second row still
    // stores the third, previews the plane and makes no other.
    const MM_IMAGE_HANDLE image = Stack(2, 3, 4, MM_8_BIT_GREY);
    // Plane z is filled with z + 1, so with a range of 2 the first sum is 1 + 2 = 3. The second
    // would be 3 + 4 = 7 but is never computed, and its plane stays 0.
    for (std::uint32_t z = 0; z < 4; ++z)
        Write(image, z, std::vector<std::uint8_t>(6, std::uint8_t(z + 1)));
    Log().cancelAtCall = 2;
    auto object = CreatePolymorphicImage(image);
    object->Range = 2;
    const MM_IMAGE_HANDLE result = object->LumpedSum();
    ASSERT_NE(result, 0u);
    EXPECT_EQ(object->Status, 1);
    // One report for each of the three rows, although the cancel came at the second.
    EXPECT_EQ(Log().percents.size(), 3u);
    EXPECT_EQ(Log().previews.size(), 1u);
    EXPECT_EQ(Log().ended, 0);
    EXPECT_EQ(Read<float>(result, 0), std::vector<float>(6, 3.0f));
    EXPECT_EQ(Read<float>(result, 1), std::vector<float>(6, 0.0f));
    Delete(result);
}

TEST_F(StackxformClasses, NamesAndCommentsOfResults) {
    const MM_IMAGE_HANDLE source = Stack(2, 2, 1, MM_8_BIT_GREY);
    const MM_IMAGE_HANDLE result = Stack(2, 2, 1, MM_8_BIT_GREY);
    ASSERT_EQ(MM_SetName(source, "x"), 1);
    // The result is named after the source, with an underscore before the given text.
    stackxform::SetResultName(result, source, "RunningSUM");
    EXPECT_EQ(NameOf(result), "x_RunningSUM");
    // CopyImageComment answers 0 after copying and 1 when nothing was copied, here because the
    // source has no comment, and below because one of the handles is no image.
    EXPECT_EQ(stackxform::CopyImageComment(result, source), 1); // no comment
    ASSERT_EQ(MM_WriteComment(source, "abc", 3), 1);
    EXPECT_EQ(stackxform::CopyImageComment(result, source), 0);
    EXPECT_EQ(MM_GetCommentSize(result), 3u);
    EXPECT_EQ(stackxform::CopyImageComment(result, source + 4096), 1);
    EXPECT_EQ(stackxform::CopyImageComment(0, source), 1);
}

// For each operation the inner loop makes lock number k fail and raises k until the operation
// finishes with fewer than k locks. An operation with 5 locks fails in rounds 1 to 5 and succeeds
// in round 6, which ends its loop.
TEST_F(StackxformClasses, APlaneLockFailureAtAnyLockLeavesNothingBehind) {
    const struct {
        const char* operation;
        const char* mode;
        int range;
    } operations[] = {{"Sum", "Lumped", 2},           {"Sum", "Running", 2},
                      {"Average", "Lumped", 3},       {"Average", "Running", 2},
                      {"Differentiate", "Lumped", 1}, {"Differentiate.Signed", "Running", 2},
                      {"DeInterlace", "Lumped", 1},   {"Brightest", "Lumped", 3},
                      {"Darkest", "Running", 2}};
    for (const auto& op : operations) {
        for (int k = 1;; ++k) {
            // Each round gets its own source, since deleting it at the end is the proof that none
            // of its planes is still locked.
            const MM_IMAGE_HANDLE source = MakeND(Sizes(3, 4, {4, 2}), MM_16_BIT_GREY);
            progresstest::Reset();
            int locks = 0;
            // The comparison is true for one call, so the locks taken after the failure, such as
            // those during cleaning up, go through.
            pixelfamily::SetPlaneLockHook(
                [&](MM_IMAGE_HANDLE, const MM_VECTOR&) { return ++locks == k; });
            // Counted after the source is made, so that a leftover result is the difference.
            const int before = ImageCount();
            // ProcessImage gets a writable text; the longest operation, "Differentiate.Signed",
            // needs 21 bytes with its terminator.
            char text[32];
            std::snprintf(text, sizeof text, "%s", op.operation);
            const MM_IMAGE_HANDLE result =
                stackxform::ProcessImage(source, 2, text, op.range, op.mode);
            // Removed before the checks, because the lambda refers to this round's counter and k.
            pixelfamily::SetPlaneLockHook(nullptr);
            const std::string what =
                std::string(op.operation) + " " + op.mode + " lock " + std::to_string(k);
            // The failure was never reached, so this round has to give a real result; it shows
            // that the operation works with the hook in place.
            if (locks < k) {
                ASSERT_NE(result, 0u) << what;
                Delete(result);
                Delete(source);
                break;
            }
            EXPECT_EQ(result, 0u) << what;
            EXPECT_EQ(ImageCount(), before) << what;
            EXPECT_EQ(Log().openBoxes, 0) << what;
            EXPECT_EQ(MM_DeleteImage(source), 1) << what;
        }
    }
}

TEST_F(StackxformClasses, APlaneLockFailureInTheCalciumTransformLeavesNothingBehind) {
    // The same sweep as for the operations: k rises until the transform needs fewer than k locks.
    for (int k = 1;; ++k) {
        const MM_IMAGE_HANDLE source = MakeND(Sizes(3, 4, {3}), MM_32_BIT_FLOAT);
        MM_NDROI range{};
        // The end is inclusive, so 2 takes in all three planes.
        range.v_EndIndex.Position[2] = 2;
        progresstest::Reset();
        int locks = 0;
        pixelfamily::SetPlaneLockHook(
            [&](MM_IMAGE_HANDLE, const MM_VECTOR&) { return ++locks == k; });
        const int before = ImageCount();
        const MM_IMAGE_HANDLE result = stackxform::CalciumTransformImage(
            source, "AN Transform", [] { return stackxform::CalciumTable::AlmersNeher(0, 2, 244); },
            "Calcium", "nM", &range);
        pixelfamily::SetPlaneLockHook(nullptr);
        const std::string what = "lock " + std::to_string(k);
        if (locks < k) {
            ASSERT_NE(result, 0u) << what;
            EXPECT_EQ(MM_GetSize(result, 2), 3u);
            Delete(result);
            Delete(source);
            break;
        }
        EXPECT_EQ(result, 0u) << what;
        EXPECT_EQ(ImageCount(), before) << what;
        EXPECT_EQ(Log().openBoxes, 0) << what;
        EXPECT_EQ(MM_DeleteImage(source), 1) << what;
    }
}

} // namespace stacktest
