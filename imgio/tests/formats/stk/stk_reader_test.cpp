// ReadSTK on stacks that a struct script writes and tifffile checks first:
// time-lapse and z stacks, RGB, the older z steps, the refusals with their
// boxes, and a file that ends before its plane records do.
#include "file_progress.h"
#include "imgio/imgio.h"
#include "last_error.h"
#include "stk_layout.h"
#include "stk_reader.h"

#include "platform/msgbox_script.h"

#include "testsupport/disk_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace stkreader {

namespace fs = std::filesystem;

// pixel(x, y, p, c) of the fixture script.
uint32_t stkPixel(uint32_t x, uint32_t y, uint32_t p, uint32_t c, int bits) {
    // Each coordinate has its own factor, so swapped axes or planes show up as wrong values. At 8
    // bits the sum wraps: x=5, y=6, p=5, c=0 gives 35 + 78 + 155 = 268, which becomes 12. bits
    // must stay below 32 for the shift to be defined.
    return (7 * x + 13 * y + 31 * p + 3 * c) % (1u << bits);
}

// Each test builds a stack with make, loads it with read, then compares leaves and stamps with
// stkPixel or fixed numbers. script_ stands in for the message boxes throughout.
class StkReader : public testsupport::DiskStoreTest {
protected:
    // The mode picks the kind of stack and also names the file, so stacks of different modes can
    // share the test's directory. A failing script is reported with its error text, but the path
    // is still returned.
    fs::path make(const std::string& mode) {
        const fs::path out = dir_.path() / (mode + ".stk");
        const auto r =
            testsupport::runPython(testsupport::readFile(fs::path(TARVINE_SOURCE_DIR) /
                                                         "imgio/tests/formats/stk/stk_fixture.py"),
                                   {mode, out.string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return out;
    }

    // Reads the file with every box answered and recorded.
    MM_IMAGE_HANDLE read(const fs::path& file) {
        // Both are cleared first, so an error code or progress seen afterwards comes from this
        // read alone.
        imgio::resetLastError();
        imgio::ClearFileProgress();
        const MM_IMAGE_HANDLE image = imgio::ReadSTK(file.c_str());
        EXPECT_EQ(script_.Unanswered(), 0);
        // Holds for refused and aborted reads too: whichever way ReadSTK returns, no file may be
        // left counted in the progress.
        EXPECT_EQ(imgio::fileProgress().FileCount, 0);
        return image;
    }

    // Planes lie along dimension 2, so only Position[2] is set. The buffer takes its size from the
    // image, which lets the same helper serve 8-bit, 16-bit and RGB stacks.
    std::vector<uint8_t> leaf(MM_IMAGE_HANDLE image, uint32_t plane) {
        std::vector<uint8_t> bytes(MM_GetLeafSize(image));
        MM_VECTOR at{};
        at.Position[2] = plane;
        EXPECT_EQ(MM_ReadBufferFromLeaf(image, at, bytes.data(), uint32_t(bytes.size())), 1);
        return bytes;
    }

    // The same stamp field carries milliseconds in a time-lapse and the z position in a z stack;
    // the tests tell them apart by the units of dimension 2.
    double stampOf(MM_IMAGE_HANDLE image, uint32_t plane) {
        MM_STAMP s{};
        MM_VECTOR at{};
        at.Position[2] = plane;
        EXPECT_EQ(MM_GetStamp(image, &s, at), 1);
        return s.SpatialPosition[0];
    }

    static std::string dimName(MM_IMAGE_HANDLE image, int d) {
        char out[16] = {};
        MM_GetDimName(image, d, out);
        return out;
    }
    static std::string units(MM_IMAGE_HANDLE image, int d) {
        char out[64] = {};
        MM_GetUnits(image, d, out);
        return out;
    }

    // Shown() keeps growing over the reads of one test, so a test with several reads has to
    // compare against an earlier count.
    platform::MessageBoxScript script_;
};

TEST_F(StkReader, TimeLapseStackIsTimeInMilliseconds) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    const MM_IMAGE_HANDLE image = read(make("time"));
    ASSERT_NE(image, 0u);
    EXPECT_TRUE(script_.Shown().empty());
    EXPECT_EQ(MM_GetImageType(image), MM_16_BIT_GREY);
    EXPECT_EQ(MM_GetSize(image, 0), 9u);
    EXPECT_EQ(MM_GetSize(image, 1), 5u);
    EXPECT_EQ(MM_GetSize(image, 2), 10u);
    EXPECT_EQ(dimName(image, 2), "Time");
    EXPECT_EQ(units(image, 2), "ms");
    EXPECT_EQ(units(image, 0), "um");
    EXPECT_DOUBLE_EQ(MM_GetResolution(image, 0), 0.75);
    EXPECT_DOUBLE_EQ(MM_GetResolution(image, 1), 1.0);
    EXPECT_DOUBLE_EQ(MM_GetMapMin(image), 100.0);
    EXPECT_DOUBLE_EQ(MM_GetMapMax(image), 4000.0);
    for (uint32_t p = 0; p < 10; ++p) {
        // Plane 3, for example, must be stamped 1000 + 750 = 1750.
        EXPECT_DOUBLE_EQ(stampOf(image, p), 1000.0 + 250.0 * p);
        const auto bytes = leaf(image, p);
        for (uint32_t y = 0; y < 5; ++y)
            for (uint32_t x = 0; x < 9; ++x) {
                uint16_t v;
                // Two bytes per sample and no padding, even at the odd width of 9: x=2, y=1 lies
                // at byte 2 * (9 + 2) = 22. Copying avoids reading a uint16_t through a byte
                // pointer.
                std::memcpy(&v, bytes.data() + 2 * (y * 9 + x), 2);
                ASSERT_EQ(v, stkPixel(x, y, p, 0, 16)) << p << " " << x << "," << y;
            }
    }
}

TEST_F(StkReader, AbsoluteZAtTheReferencePlane) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    const MM_IMAGE_HANDLE image = read(make("z"));
    ASSERT_NE(image, 0u);
    EXPECT_EQ(MM_GetImageType(image), MM_8_BIT_GREY);
    EXPECT_EQ(dimName(image, 2), "Z");
    EXPECT_EQ(units(image, 2), "um");
    EXPECT_DOUBLE_EQ(stampOf(image, 0), 23.5);
    // From 23.5 to 26.0 is 2.5 over five steps, 0.5 a plane on average.
    EXPECT_DOUBLE_EQ(stampOf(image, 5), 26.0);
    EXPECT_DOUBLE_EQ(MM_GetMapMax(image), 255.0);
    RGBQUAD lut[256];
    ASSERT_NE(MM_GetLUT(image, lut), nullptr);
    // The grey image needs a table that maps a value to itself, so entry 200 is 200.
    EXPECT_EQ(lut[200].rgbRed, 200);
    EXPECT_EQ(lut[200].rgbBlue, 200);
    // Eleven characters and the terminating zero, which counts as part of the comment. The
    // explicit length in the comparison below keeps that zero in the expected string.
    ASSERT_EQ(MM_GetCommentSize(image), 12u);
    std::string comment(12, '?');
    MM_ReadComment(image, comment.data());
    EXPECT_EQ(comment, std::string("stack notes\0", 12));
    // Four strips of two rows (the last of one) per plane.
    for (uint32_t p = 0; p < 6; ++p) {
        const auto bytes = leaf(image, p);
        for (uint32_t y = 0; y < 7; ++y)
            for (uint32_t x = 0; x < 6; ++x)
                ASSERT_EQ(bytes[y * 6 + x], stkPixel(x, y, p, 0, 8)) << p;
    }
}

TEST_F(StkReader, RgbPixelsAreReversed) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    const MM_IMAGE_HANDLE image = read(make("rgb"));
    ASSERT_NE(image, 0u);
    EXPECT_EQ(MM_GetImageType(image), MM_24_BIT_COLOUR);
    EXPECT_EQ(MM_GetSize(image, 2), 3u);
    for (uint32_t p = 0; p < 3; ++p) {
        const auto bytes = leaf(image, p);
        // Component c of the leaf is the fixture's component 2 - c. Pixel (0,0) of plane 0 is
        // written as 0, 3, 6 and must be read as 6, 3, 0.
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 0; x < 4; ++x)
                for (uint32_t c = 0; c < 3; ++c)
                    ASSERT_EQ(bytes[3 * (y * 4 + x) + c], stkPixel(x, y, p, 2 - c, 8));
    }
}

TEST_F(StkReader, OlderZStepsAddUp) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    const MM_IMAGE_HANDLE image = read(make("zsteps"));
    ASSERT_NE(image, 0u);
    ASSERT_EQ(MM_GetSize(image, 2), 4u);
    // The gaps are 1.0, 1.5 and 2.0, so a single step multiplied by the plane number could not
    // give these positions.
    const double expected[4] = {0.5, 1.5, 3.0, 5.0};
    for (uint32_t p = 0; p < 4; ++p) {
        EXPECT_DOUBLE_EQ(stampOf(image, p), expected[p]);
        // Rows are 3 pixels wide, so index 4 is x=1, y=1, whose value is 20 + 31 * p.
        EXPECT_EQ(leaf(image, p)[4], stkPixel(1, 1, p, 0, 8));
    }
}

TEST_F(StkReader, RefusalsShowTheirBoxAndLeaveNoImage) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    const struct {
        const char* mode;
        const char* text;
    } cases[] = {{"bits32", "invalid image format"},
                 {"plain", "The image is not a true stk file!"}};
    for (const auto& c : cases) {
        // script_ still holds the boxes of the earlier cases, so exactly one more is expected, not
        // one in total.
        const auto before = script_.Shown().size();
        EXPECT_EQ(read(make(c.mode)), 0u) << c.mode;
        const auto shown = script_.Shown();
        ASSERT_EQ(shown.size(), before + 1) << c.mode;
        EXPECT_EQ(shown.back().text, c.text);
        EXPECT_EQ(shown.back().caption, "Error");
        EXPECT_EQ(shown.back().flags, MB_OK | MB_ICONWARNING | MB_TASKMODAL);
        // Handles are listed from index 0, so a zero here means that no image at all is left
        // behind.
        EXPECT_EQ(MM_GetImageHandle(0), 0u) << c.mode;
        // The boxes are the report: no code is recorded.
        EXPECT_EQ(imgio::lastErrorCode(), 0);
    }
}

TEST_F(StkReader, MissingFileKeepsTheTiffCode) {
    // No box this time: a file that cannot be opened is reported by its code alone, the reverse of
    // the refusals above. No fixture is made, so Python is not required.
    EXPECT_EQ(read(dir_.path() / "absent.stk"), 0u);
    EXPECT_EQ(imgio::lastErrorCode(), 0x601);
    EXPECT_TRUE(script_.Shown().empty());
}

TEST_F(StkReader, PlanesPastTheEndOfTheFileAreNotMade) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    const MM_IMAGE_HANDLE image = read(make("truncated"));
    ASSERT_NE(image, 0u);
    EXPECT_EQ(MM_GetSize(image, 2), 3u);
    // At a width of 5, index 5 is x=0, y=1. In the last plane kept, p=2, its value is 13 + 62 =
    // 75.
    EXPECT_EQ(leaf(image, 2)[5], stkPixel(0, 1, 2, 0, 8));
}

// Asks to abort from its third question on.
int32_t stkAbortFromThird() {
    // The count lasts as long as the process and is not reset: the first two calls answer 0, and
    // each later one asks to abort.
    static int calls = 0;
    return ++calls >= 3;
}

TEST_F(StkReader, AbortBeepsAndLeavesNoImage) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    const auto file = make("time");
    FM_RegisterProgressAbortFunction(stkAbortFromThird);
    const MM_IMAGE_HANDLE image = read(file);
    // Taken out before the checks, so that the hook does not outlive this read and abort those of
    // other tests.
    FM_RegisterProgressAbortFunction(nullptr);
    EXPECT_EQ(image, 0u);
    EXPECT_EQ(script_.Beeps().size(), 1u);
    EXPECT_TRUE(script_.Shown().empty());
    EXPECT_EQ(MM_GetImageHandle(0), 0u);
}

} // namespace stkreader
