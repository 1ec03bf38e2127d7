// The AL_ exports through the image store: layouts, copied planes, stamps
// and comments, the operation texts and the sticky result mode, the
// two-image sizes, the progress sequence and every failure leaving no image.
#include "pixelmath/pixelmath.h"

#include "export_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace exporttest {

// Calls the AL_ exports on small images with known pixels and compares the pixels, names, stamps,
// sizes and types of the results with values written in the tests. Each test builds its sources
// through the fixture, calls an export and reads the returned handle back from the image store; a
// handle of 0 means there is no result image. Two kinds of state outlive a call: the result mode
// chosen by an operation text, and the progress log. SetUp therefore resets both before each test,
// and the loops over refused calls reset the log again for each case.
int g_callbackCalls = 0;

class PixelmathExports : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        // The result mode outlives calls: start each test from Clipped.
        MM_NDROI none = Planes(0, 0);
        // Handle 0 names no image, so the call returns 0, but its text has no mode suffix and
        // still puts Clipped in force. The log is reset after this call, not before, so that its
        // entries don't count in the test.
        EXPECT_EQ(AL_ImageMaths(0, "Add", 0.0, MM_8_BIT_GREY, &none, ""), 0u);
        progresstest::Reset();
    }

    // 2 x 2 planes of 8-bit grey, plane z holding 10 z + 1 .. 10 z + 4.
    MM_IMAGE_HANDLE Grey8(std::uint32_t depth) {
        const MM_IMAGE_HANDLE image = Stack(2, 2, depth, MM_8_BIT_GREY);
        // The tens digit tells the plane and the units digit the pixel, so a wrong plane shows up
        // in the values. The bytes hold up to z = 25, where the last pixel is 254.
        for (std::uint32_t z = 0; z < depth; ++z)
            Write<std::uint8_t>(image, z,
                                {std::uint8_t(10 * z + 1), std::uint8_t(10 * z + 2),
                                 std::uint8_t(10 * z + 3), std::uint8_t(10 * z + 4)});
        // Plane z gets the stamp 100 + z, which lets a test tell from which source plane a
        // result's stamp was taken.
        StampPlanes(image, 100.0);
        return image;
    }
};

TEST_F(PixelmathExports, LayoutsChooseThePlanesComputedAndCopied) {
    const MM_IMAGE_HANDLE three = Grey8(3);
    const char comment[] = "[Acquisition]\r\nExposure=5\r\n";
    // sizeof counts the terminating zero of the literal, so the zero is written along with the
    // text.
    ASSERT_EQ(MM_WriteComment(three, comment, sizeof comment), 1);
    MM_NDROI middle = Planes(1, 1);

    // With "Copy" the result has all three source planes and only the region's plane is computed:
    // plane 1 goes from 11 to 111, while planes 0 and 2 keep their pixels.
    const MM_IMAGE_HANDLE copy = AL_AddImageConst(three, 100.0, MM_8_BIT_GREY, &middle, "Copy");
    ASSERT_NE(copy, 0u);
    EXPECT_EQ(MM_GetSize(copy, 2), 3u);
    EXPECT_EQ(NameOf(copy), "Image+Const");
    EXPECT_EQ(Read<std::uint8_t>(copy, 0), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(Read<std::uint8_t>(copy, 1), (std::vector<std::uint8_t>{111, 112, 113, 114}));
    EXPECT_EQ(Read<std::uint8_t>(copy, 2), (std::vector<std::uint8_t>{21, 22, 23, 24}));
    for (std::uint32_t z = 0; z < 3; ++z)
        EXPECT_EQ(StampOf(copy, z), 100.0 + z);
    // The extra byte starts as zero, so the text ends inside the buffer even if the reported size
    // leaves out the terminator.
    std::vector<char> copied(MM_GetCommentSize(copy) + 1);
    MM_ReadCommentExt(copy, copied.data(), std::uint32_t(copied.size()));
    EXPECT_STREQ(copied.data(), comment);

    // Without "Copy" the result holds the region alone: source plane 1 becomes plane 0 and brings
    // its own stamp, 101, with it.
    const MM_IMAGE_HANDLE one = AL_AddImageConst(three, 100.0, MM_8_BIT_GREY, &middle, "");
    ASSERT_NE(one, 0u);
    EXPECT_EQ(MM_GetSize(one, 2), 1u);
    EXPECT_EQ(Read<std::uint8_t>(one, 0), (std::vector<std::uint8_t>{111, 112, 113, 114}));
    EXPECT_EQ(StampOf(one, 0), 101.0);

    const MM_IMAGE_HANDLE five = Grey8(5);
    MM_NDROI lastThree = Planes(2, 4);
    // "Copy" is case-sensitive: this is the region's layout.
    const MM_IMAGE_HANDLE part =
        AL_SubtractImageConst(five, 1.0, MM_8_BIT_GREY, &lastThree, "copy");
    ASSERT_NE(part, 0u);
    ASSERT_EQ(MM_GetSize(part, 2), 3u);
    for (std::uint32_t z = 0; z < 3; ++z) {
        // Result plane z comes from source plane z + 2, whose first pixel is 10 (z + 2) + 1;
        // subtracting 1 leaves 10 (z + 2). Plane 0 thus starts at 20 and has stamp 102.
        const auto v = std::uint8_t(10 * (z + 2));
        EXPECT_EQ(Read<std::uint8_t>(part, z),
                  (std::vector<std::uint8_t>{v, std::uint8_t(v + 1), std::uint8_t(v + 2),
                                             std::uint8_t(v + 3)}));
        EXPECT_EQ(StampOf(part, z), 102.0 + z);
    }
    // A region whose end lies below its start is its start plane.
    MM_NDROI backwards = Planes(3, 1);
    const MM_IMAGE_HANDLE start = AL_AddImageConst(five, 0.0, MM_8_BIT_GREY, &backwards, "");
    ASSERT_NE(start, 0u);
    EXPECT_EQ(MM_GetSize(start, 2), 1u);
    EXPECT_EQ(Read<std::uint8_t>(start, 0), (std::vector<std::uint8_t>{31, 32, 33, 34}));
}

TEST_F(PixelmathExports, CopiedPlanesOfAnotherResultTypeAreConvertedValueByValue) {
    const MM_IMAGE_HANDLE wide = Stack(3, 1, 3, MM_16_BIT_GREY);
    for (std::uint32_t z = 0; z < 3; ++z)
        Write<std::uint16_t>(wide, z, {std::uint16_t(z), 300, 65535});
    MM_NDROI middle = Planes(1, 1);

    // Copied planes are clamped just as computed ones are: 300 and 65535 both become 255. Computed
    // plane 1 gives 1 + 1 = 2, and copied plane 2 keeps its own 2, so planes 1 and 2 look alike.
    const MM_IMAGE_HANDLE narrow = AL_AddImageConst(wide, 1.0, MM_8_BIT_GREY, &middle, "Copy");
    ASSERT_NE(narrow, 0u);
    EXPECT_EQ(Read<std::uint8_t>(narrow, 0), (std::vector<std::uint8_t>{0, 255, 255}));
    EXPECT_EQ(Read<std::uint8_t>(narrow, 1), (std::vector<std::uint8_t>{2, 255, 255}));
    EXPECT_EQ(Read<std::uint8_t>(narrow, 2), (std::vector<std::uint8_t>{2, 255, 255}));

    // Float has room for the whole 16-bit range, so the copied plane keeps 300 and 65535
    // unclamped.
    const MM_IMAGE_HANDLE real = AL_AddImageConst(wide, 1.0, MM_32_BIT_FLOAT, &middle, "Copy");
    ASSERT_NE(real, 0u);
    EXPECT_EQ(Read<float>(real, 2), (std::vector<float>{2.0f, 300.0f, 65535.0f}));

    // A grey value is repeated in the three channels of its pixel after clamping, so three pixels
    // give nine bytes.
    const MM_IMAGE_HANDLE colour = AL_AddImageConst(wide, 1.0, MM_24_BIT_COLOUR, &middle, "Copy");
    ASSERT_NE(colour, 0u);
    EXPECT_EQ(Read<std::uint8_t>(colour, 0),
              (std::vector<std::uint8_t>{0, 0, 0, 255, 255, 255, 255, 255, 255}));
}

TEST_F(PixelmathExports, OperationTextsChooseOperatorModeAndName) {
    const MM_IMAGE_HANDLE source = Grey8(1);
    MM_NDROI all = Planes(0, 0);

    // A read-only literal: the text is never written.
    static const char kSubtractModulus[] = "Subtract.Modulus";
    const MM_IMAGE_HANDLE modulus =
        AL_ImageMaths(source, kSubtractModulus, 3.0, MM_8_BIT_GREY, &all, "");
    ASSERT_NE(modulus, 0u);
    // Modulus keeps the size of a negative difference and drops its sign: 1 - 3 = -2 gives 2 and 2
    // - 3 = -1 gives 1, neither wrapped to 254 nor clipped to 0.
    EXPECT_EQ(Read<std::uint8_t>(modulus, 0), (std::vector<std::uint8_t>{2, 1, 0, 1}));
    EXPECT_EQ(NameOf(modulus), "Subtract");
    EXPECT_EQ(progresstest::Log().captions.back(), "Subtract.Modulus");
    // The image is named after the operator without its mode, while the caption shows the whole
    // text. The first "Subtract" still exists here, so the second result gets a number appended.
    const MM_IMAGE_HANDLE again =
        AL_ImageMaths(source, kSubtractModulus, 3.0, MM_8_BIT_GREY, &all, "");
    EXPECT_EQ(NameOf(again), "Subtract1");

    // Operators are matched without regard to case, but the name keeps the caller's spelling. 1 +
    // 254 just fits in a byte; 2 + 254 = 256 is clipped to 255.
    const MM_IMAGE_HANDLE lower = AL_ImageMaths(source, "add", 254.0, MM_8_BIT_GREY, &all, "");
    ASSERT_NE(lower, 0u);
    EXPECT_EQ(Read<std::uint8_t>(lower, 0), (std::vector<std::uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(NameOf(lower), "add");
    // A dot with nothing after it is accepted and clips: 1 - 2 gives 0, where Modulus would give
    // 1.
    const MM_IMAGE_HANDLE dot = AL_ImageMaths(source, "Add.", -2.0, MM_8_BIT_GREY, &all, "");
    EXPECT_EQ(Read<std::uint8_t>(dot, 0), (std::vector<std::uint8_t>{0, 0, 1, 2}));

    // Signed gives a float image whatever was asked, and stays in force for
    // the exports that take no operation text.
    const MM_IMAGE_HANDLE signedResult =
        AL_ImageMaths(source, "Add.Signed", -2.5, MM_8_BIT_GREY, &all, "");
    ASSERT_NE(signedResult, 0u);
    EXPECT_EQ(MM_GetImageType(signedResult), MM_32_BIT_FLOAT);
    EXPECT_EQ(Read<float>(signedResult, 0), (std::vector<float>{-1.5f, -0.5f, 0.5f, 1.5f}));
    // This export has no text to set a mode, so Signed from the call before still holds: the 8-bit
    // request gives a float image and 1 - 2 stays -1.
    const MM_IMAGE_HANDLE sticky = AL_AddImageConst(source, -2.0, MM_8_BIT_GREY, &all, "");
    EXPECT_EQ(MM_GetImageType(sticky), MM_32_BIT_FLOAT);
    EXPECT_EQ(Read<float>(sticky, 0), (std::vector<float>{-1.0f, 0.0f, 1.0f, 2.0f}));
    // Called only for its effect on the mode: a text without a suffix puts Clipped back in force,
    // so the next export returns the 8-bit type it was asked for.
    AL_ImageMaths(source, "XOR", 1.0, MM_8_BIT_GREY, &all, "");
    const MM_IMAGE_HANDLE clipped = AL_AddImageConst(source, -2.0, MM_8_BIT_GREY, &all, "");
    EXPECT_EQ(MM_GetImageType(clipped), MM_8_BIT_GREY);

    // Counted after the results above, which are still in the store, so a change in the loop can
    // only come from a refused call.
    const int images = ImageCount();
    // Refused are an empty text, an unknown operator, a space where the dot belongs and a mode
    // position filled with no operator before it.
    for (const char* text : {"", "Foo", "Add Signed", ".Add"}) {
        progresstest::Reset();
        EXPECT_EQ(AL_ImageMaths(source, text, 1.0, MM_8_BIT_GREY, &all, ""), 0u) << text;
        EXPECT_EQ(ImageCount(), images) << text;
        EXPECT_EQ(progresstest::Log().openBoxes, 0) << text;
    }
    EXPECT_EQ(AL_ImageMaths(source, nullptr, 1.0, MM_8_BIT_GREY, &all, ""), 0u);
}

TEST_F(PixelmathExports, ShiftsAndLogicWithAConstant) {
    const MM_IMAGE_HANDLE source = Grey8(1);
    MM_NDROI all = Planes(0, 0);
    // Left shifts saturate rather than drop high bits: 3 << 6 = 192 fits, but 4 << 6 = 256 becomes
    // 255.
    const MM_IMAGE_HANDLE left = AL_lShiftImageConst(source, 6, MM_8_BIT_GREY, &all, "");
    ASSERT_NE(left, 0u);
    EXPECT_EQ(NameOf(left), "Image<<Const");
    EXPECT_EQ(Read<std::uint8_t>(left, 0), (std::vector<std::uint8_t>{64, 128, 192, 255}));
    const MM_IMAGE_HANDLE right = AL_rShiftImageConst(source, 1, MM_8_BIT_GREY, &all, "");
    EXPECT_EQ(Read<std::uint8_t>(right, 0), (std::vector<std::uint8_t>{0, 1, 1, 2}));
    // A negative count is a count of 32 or more.
    const MM_IMAGE_HANDLE far = AL_rShiftImageConst(source, -1, MM_8_BIT_GREY, &all, "");
    EXPECT_EQ(Read<std::uint8_t>(far, 0), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    // With all bits shifted out, a left shift saturates these nonzero pixels to 255, whereas the
    // right shift above brings them to 0.
    const MM_IMAGE_HANDLE farLeft = AL_lShiftImageConst(source, -1, MM_8_BIT_GREY, &all, "");
    EXPECT_EQ(Read<std::uint8_t>(farLeft, 0), (std::vector<std::uint8_t>{255, 255, 255, 255}));

    const MM_IMAGE_HANDLE inverted = AL_NotImage(source, MM_8_BIT_GREY, &all, "");
    EXPECT_EQ(NameOf(inverted), "NOT");
    EXPECT_EQ(Read<std::uint8_t>(inverted, 0), (std::vector<std::uint8_t>{254, 253, 252, 251}));
    // The constant is used as a bit mask: 6 is binary 110, so 1 gives 0, 3 gives 2 and 4 stays 4.
    const MM_IMAGE_HANDLE anded = AL_ImageMaths(source, "AND", 6.0, MM_8_BIT_GREY, &all, "");
    EXPECT_EQ(Read<std::uint8_t>(anded, 0), (std::vector<std::uint8_t>{0, 2, 2, 4}));
    const MM_IMAGE_HANDLE ored = AL_ImageMaths(source, "or", 8.0, MM_8_BIT_GREY, &all, "");
    EXPECT_EQ(Read<std::uint8_t>(ored, 0), (std::vector<std::uint8_t>{9, 10, 11, 12}));
}

TEST_F(PixelmathExports, TwoImagesPairPlanesAndTakeTheCommonSize) {
    const MM_IMAGE_HANDLE single = Stack(3, 2, 1, MM_16_BIT_GREY);
    Write<std::uint16_t>(single, 0, {1000, 1000, 1000, 1000, 1000, 1000});
    StampPlanes(single, 7.0);
    const MM_IMAGE_HANDLE five = Stack(2, 2, 5, MM_16_BIT_GREY);
    for (std::uint32_t z = 0; z < 5; ++z)
        Write<std::uint16_t>(five, z,
                             std::vector<std::uint16_t>(4, std::uint16_t(z == 4 ? 65000 : z)));
    MM_NDROI first = Planes(0, 0);
    MM_NDROI allFive = Planes(0, 4);

    // The one plane of the first image is paired with each of the five planes of the second, and 3
    // x 2 against 2 x 2 pixels leaves the common 2 x 2. The last argument has no effect on the
    // layout here.
    const MM_IMAGE_HANDLE paired =
        AL_AddImageImage(single, &first, five, &allFive, MM_16_BIT_GREY, "ignored");
    ASSERT_NE(paired, 0u);
    EXPECT_EQ(NameOf(paired), "Image+Image");
    EXPECT_EQ(MM_GetWidth(paired), 2u);
    EXPECT_EQ(MM_GetHeight(paired), 2u);
    ASSERT_EQ(MM_GetSize(paired, 2), 5u);
    for (std::uint32_t z = 0; z < 5; ++z) {
        // The last plane adds 1000 + 65000 = 66000, beyond 16 bits, so it is clipped to 65535; the
        // others give 1000 to 1003.
        const auto sum = std::uint16_t(z == 4 ? 65535 : 1000 + z);
        EXPECT_EQ(Read<std::uint16_t>(paired, z), std::vector<std::uint16_t>(4, sum));
        EXPECT_EQ(StampOf(paired, z), 7.0) << "the stamp of the first image's plane";
    }

    const MM_IMAGE_HANDLE three = Stack(2, 2, 3, MM_16_BIT_GREY);
    MM_NDROI allThree = Planes(0, 2);
    // When both regions have several planes, the shorter one sets the depth: five against three
    // gives three.
    const MM_IMAGE_HANDLE shorter =
        AL_SubtractImageImage(five, &allFive, three, &allThree, MM_16_BIT_GREY, "");
    ASSERT_NE(shorter, 0u);
    EXPECT_EQ(MM_GetSize(shorter, 2), 3u);

    const MM_IMAGE_HANDLE wide = Stack(100, 1, 1, MM_8_BIT_GREY);
    const MM_IMAGE_HANDLE narrow = Stack(80, 2, 1, MM_8_BIT_GREY);
    // Width and height are reduced separately, so 100 x 1 and 80 x 2 give 80 x 1, a size that
    // neither source has.
    const MM_IMAGE_HANDLE common =
        AL_XorImageImage(wide, &first, narrow, &first, MM_8_BIT_GREY, "");
    ASSERT_NE(common, 0u);
    EXPECT_EQ(MM_GetWidth(common), 80u);
    EXPECT_EQ(MM_GetHeight(common), 1u);

    // Here the single plane is the second operand and again serves all five planes: in plane 4,
    // 65000 / 1000 = 65.
    const MM_IMAGE_HANDLE text =
        AL_ImageImageMaths(five, &allFive, single, &first, "Divide.Modulus", MM_16_BIT_GREY, "");
    ASSERT_NE(text, 0u);
    EXPECT_EQ(NameOf(text), "Divide");
    EXPECT_EQ(Read<std::uint16_t>(text, 4), std::vector<std::uint16_t>(4, 65));

    const int images = ImageCount();
    // The first three are operators that AL_ImageImageMaths doesn't take for two images, and the
    // last is unknown. They must be refused before an image is left behind or a box stays open.
    for (const char* refused : {"NOT", "LShift", "RShift", "Foo"}) {
        progresstest::Reset();
        EXPECT_EQ(AL_ImageImageMaths(five, &allFive, single, &first, refused, MM_16_BIT_GREY, ""),
                  0u)
            << refused;
        EXPECT_EQ(ImageCount(), images) << refused;
        EXPECT_EQ(progresstest::Log().openBoxes, 0) << refused;
    }
}

TEST_F(PixelmathExports, ProgressRunsFromZeroThroughEachPlaneToOneHundred) {
    const MM_IMAGE_HANDLE four = Grey8(4);
    MM_NDROI all = Planes(0, 3);
    ASSERT_NE(AL_MultiplyImageConst(four, 2.0, MM_8_BIT_GREY, &all, ""), 0u);
    const auto& log = progresstest::Log();
    EXPECT_EQ(log.captions, std::vector<std::string>{"Multiply Scalar to Image"});
    // Four planes give steps of 20, a fifth of 100: one step for making the result and one for
    // each plane. The repeated 20 and 100 are separate reports, so a change in the number of calls
    // fails here too.
    EXPECT_EQ(log.percents, (std::vector<int>{0, 20, 20, 40, 60, 80, 100, 100}));
    EXPECT_EQ(log.previews.size(), 4u);
    EXPECT_EQ(log.ended, 1);
    EXPECT_EQ(log.openBoxes, 0);

    // log is a reference to the shared log, so after this reset it shows the second export alone.
    progresstest::Reset();
    ASSERT_NE(AL_DivideImageImage(four, &all, four, &all, MM_8_BIT_GREY, ""), 0u);
    EXPECT_EQ(log.captions, std::vector<std::string>{"Divide Image by Image"});
    EXPECT_EQ(log.percents, (std::vector<int>{0, 20, 20, 40, 60, 80, 100, 100}));
    EXPECT_EQ(log.ended, 1);

    // The registered callbacks are kept, not called.
    EXPECT_EQ(AL_RegisterProgressFunctions(
                  [](const char*, void*) -> int32_t { return ++g_callbackCalls; },
                  [](int16_t, void*) -> int32_t { return ++g_callbackCalls; }),
              1);
    // The lambdas capture nothing, as plain function pointers require, and so count in a global. A
    // count still at 0 after a whole export shows that neither was called.
    ASSERT_NE(AL_AddImageConst(four, 2.0, MM_8_BIT_GREY, &all, ""), 0u);
    EXPECT_EQ(g_callbackCalls, 0);
    EXPECT_EQ(AL_RegisterProgressFunctions(nullptr, nullptr), 1);
}

TEST_F(PixelmathExports, FailuresAndCancelsLeaveNoImage) {
    const MM_IMAGE_HANDLE four = Grey8(4);
    const MM_IMAGE_HANDLE grey32 = Stack(2, 2, 1, MM_32_BIT_GREY);
    MM_NDROI all = Planes(0, 3);
    MM_NDROI one = Planes(0, 0);
    MM_NDROI beyond = Planes(2, 5);
    struct Case {
        const char* what;
        std::function<MM_IMAGE_HANDLE()> call;
        // 0 means no cancel. Going by the labels, call 1 comes once the result exists and call 4
        // before the third plane, so both cancels hit an export that already has an image to
        // remove.
        int cancelAtCall;
    };
    // The lambdas capture the handles and regions by reference and run only in the loop below,
    // while those locals still exist.
    const Case cases[] = {
        {"32-bit grey source",
         [&] { return AL_AddImageConst(grey32, 1.0, MM_8_BIT_GREY, &one, ""); }, 0},
        {"32-bit grey result",
         [&] { return AL_AddImageConst(four, 1.0, MM_32_BIT_GREY, &all, ""); }, 0},
        {"32-bit grey result of two images",
         [&] { return AL_AddImageImage(four, &all, four, &all, MM_32_BIT_GREY, ""); }, 0},
        {"zero divisor", [&] { return AL_DivideImageConst(four, 0.0, MM_8_BIT_GREY, &all, ""); },
         0},
        {"zero divisor in Copy layout",
         [&] { return AL_DivideImageConst(four, 0.0, MM_8_BIT_GREY, &one, "Copy"); }, 0},
        {"region beyond the planes",
         [&] { return AL_AddImageConst(four, 1.0, MM_8_BIT_GREY, &beyond, ""); }, 0},
        {"second region beyond the planes",
         [&] { return AL_AddImageImage(four, &all, four, &beyond, MM_8_BIT_GREY, ""); }, 0},
        {"no region", [&] { return AL_AddImageConst(four, 1.0, MM_8_BIT_GREY, nullptr, ""); }, 0},
        {"no image", [&] { return AL_AddImageConst(0, 1.0, MM_8_BIT_GREY, &all, ""); }, 0},
        {"cancel once the result exists",
         [&] { return AL_AddImageConst(four, 1.0, MM_8_BIT_GREY, &all, ""); }, 1},
        {"cancel before the third plane",
         [&] { return AL_AddImageConst(four, 1.0, MM_8_BIT_GREY, &all, ""); }, 4},
        {"cancel of two images before the third plane",
         [&] { return AL_OrImageImage(four, &all, four, &all, MM_8_BIT_GREY, ""); }, 4},
    };
    const int images = ImageCount();
    for (const Case& c : cases) {
        progresstest::Reset();
        progresstest::Log().cancelAtCall = c.cancelAtCall;
        EXPECT_EQ(c.call(), 0u) << c.what;
        EXPECT_EQ(ImageCount(), images) << c.what;
        EXPECT_EQ(progresstest::Log().openBoxes, 0) << c.what;
        // An export that fails by itself ends its box exactly once, even when it had no region or
        // image to work on; a cancelled one must not end it again.
        EXPECT_EQ(progresstest::Log().ended, c.cancelAtCall ? 0 : 1)
            << c.what << ": a cancelled box closes itself";
    }
}

} // namespace exporttest
