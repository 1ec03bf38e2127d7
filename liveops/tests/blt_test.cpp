// The target plane on a drawing surface: the DIB of every shown pixel type
// against a numpy model of its bytes, Blt's pixels on a pixel surface
// (unscaled, stretched, a region, the kept block), its failures, and the
// surface shown in a widget grabbed offscreen to PNG.
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "liveops/surface_object.h"
#include "liveops_fixture.h"
#include "plane_dib.h"
#include "platform/gdi.h"
#include "platform/global_memory.h"
#include "testsupport/testsupport.h"
#include "tonecompat/tonecompat.h"

namespace liveops_test {

namespace {

// numpy's model of a plane's DIB, printed as hex: argv type name, width,
// height, map minimum, maximum, then on input the plane's bytes, the LUT
// (256 x 4 bytes) and the display map.
constexpr char kDibModel[] = R"(
import sys, struct, numpy as np
name, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
lo, hi = float(sys.argv[4]), float(sys.argv[5])
data = sys.stdin.buffer.read()
px = {'u8': 1, 'u12': 2, 'u16': 2, 'f32': 4, 'bgr': 3, 'rgb': 3, 'bgra': 4, 'rgba': 4}[name]
n = w * h * px
plane, lut = data[:n], np.frombuffer(data[n:n + 1024], dtype=np.uint8).reshape(256, 4)
m = np.frombuffer(data[n + 1024:], dtype=np.uint8)
def padded(size):
    return m[np.minimum(np.arange(size), len(m) - 1)]
bits = 32 if px == 4 and name != 'f32' else 8 * px if px == 3 else 8
hw = w if bits == 32 else (w + 3) // 4 * 4
comp = 3 if name == 'rgba' else 0
used = 256 if bits == 8 else 0
out = struct.pack('<IiiHHIIiiII', 40, hw, -h, 1, bits, comp, 0, 0, 0, used, 0)
if name == 'rgba':
    out += struct.pack('<III', 0xFF, 0xFF00, 0xFF0000)
if bits == 8:
    table = np.zeros((256, 4), dtype=np.uint8)
    idx = padded(256) if name == 'u8' else np.arange(256)
    table[:, :3] = lut[idx, :3]
    out += table.tobytes()
    if name == 'u8':
        v = np.frombuffer(plane, dtype=np.uint8).reshape(h, w)
    elif name in ('u12', 'u16'):
        a = np.frombuffer(plane, dtype=np.uint16).reshape(h, w)
        v = padded(65536)[a & (4095 if name == 'u12' else 65535)]
    else:
        a = np.frombuffer(plane, dtype=np.float32).reshape(h, w).astype(np.float64)
        rng = hi - lo if hi > lo else 1.0
        with np.errstate(invalid='ignore'):
            i = np.where(a >= hi, 65535, np.trunc((a - lo) * (65535.0 / rng)))
            i = np.where(~(a > lo), 0, i).astype(np.int64)
        v = padded(65536)[i]
    rows = np.zeros((h, hw), dtype=np.uint8)
    rows[:, :w] = v
else:
    a = np.frombuffer(plane, dtype=np.uint8).reshape(h, w, px)
    if name == 'rgb':
        a = a[:, :, ::-1]
    rows = np.zeros((h, hw, px), dtype=np.uint8)
    rows[:, :w] = a
out += rows.tobytes()
sys.stdout.write(out.hex())
)";

// One row of the type table. `name` selects the model's branch through argv, and `bytes` is the
// size of one pixel in the plane. `bytes` has to agree with the model's `px` entry, because the
// model cuts its input at w * h * px to find where the LUT begins.
struct DibCase {
    int32_t type;
    const char* name;
    std::size_t bytes;
};

// Blt reaches the pixels through `surface_`, while the checks read the same pixels straight from
// `pixels_`. A wrong result therefore can't be hidden by the interface reading back its own
// mistake.
class BltTest : public ImageOpTest {
protected:
    // The fill colour is one that no grey plane can produce, since its three channels differ. A
    // pixel still holding 0x123456 was not drawn on.
    void SetUp() override {
        ImageOpTest::SetUp();
        surface_ = liveops::NewSurfaceObject(pixels_);
        pixels_.ColourFill(RECT{0, 0, pixels_.width(), pixels_.height()}, 0x00123456);
    }
    // The reference taken in SetUp goes back while `pixels_`, which the surface object works on,
    // still exists.
    void TearDown() override {
        surface_->Release();
        ImageOpTest::TearDown();
    }

    // A 10 x 6 8-bit plane, pixel (x, y) = 20 * y + x, with a grey LUT and
    // the identity display map.
    MM_IMAGE_HANDLE GreyPlane() {
        const MM_IMAGE_HANDLE image = create(10, 6, MM_8_BIT_GREY);
        std::vector<uint8_t> bytes(60);
        // The step of 20 exceeds the width of 10, so no two pixels share a value, and the largest,
        // 20 * 5 + 9 = 109, fits a byte.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(20 * (i / 10) + i % 10);
        MM_VECTOR at{};
        MM_WriteBufferToLeaf(image, at, bytes.data(), uint32_t(bytes.size()));
        SetLevels(image, 256, [](uint32_t i) { return uint8_t(i); });
        return image;
    }
    // Returns void because gtest's ASSERT macros leave the function with a bare return. The map
    // must be sized with MM_SetMap before it is locked, and the lock ends with the function,
    // before a caller builds a DIB from the map.
    static void SetLevels(MM_IMAGE_HANDLE image, uint32_t size,
                          const std::function<uint8_t(uint32_t)>& level) {
        ASSERT_EQ(MM_SetMap(image, size), 1);
        pixel::StoreLock map(MM_GetMap(image), 0, pixel::PlaneAccess::ReadWrite);
        ASSERT_TRUE(map);
        for (uint32_t i = 0; i < size; ++i)
            map.as<uint8_t>()[i] = level(i);
    }
    // The surface pixel, without its top byte.
    uint32_t At(int x, int y) const { return pixels_.image().pixel(x, y) & 0xFFFFFF; }
    // Repeats one level in the three channels, so Grey(1) is 0x010101. Comparing a whole pixel
    // with it also catches a channel that went astray.
    static uint32_t Grey(uint32_t v) { return v << 16 | v << 8 | v; }

    // Declared ahead of `surface_`, and destroyed only after TearDown has released the object that
    // wraps it.
    platform::Surface pixels_{24, 16};
    IDirectDrawSurface* surface_ = nullptr;
};

// The bytes of the DIB of a random plane of every shown type, with random
// LUTs and display maps that tonecompat builds (float: map range -10 to
// 900 with NaN, the ends and values outside it; 12-bit: whole random words,
// shown masked), against numpy's model. Width 10 makes the 8- and 24-bit
// rows 12 pixels wide.
TEST_F(BltTest, DibBytesOfEveryShownTypeMatchNumpy) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    const DibCase cases[] = {
        {MM_8_BIT_BINARY, "u8", 1},       {MM_8_BIT_GREY, "u8", 1},
        {MM_12_BIT_GREY, "u12", 2},       {MM_16_BIT_GREY, "u16", 2},
        {MM_32_BIT_FLOAT, "f32", 4},      {MM_24_BIT_COLOUR, "bgr", 3},
        {MM_24_BIT_REVCOLOUR, "rgb", 3},  {MM_32_BIT_COLOUR, "bgra", 4},
        {MM_32_BIT_REVCOLOUR, "rgba", 4},
    };
    const uint32_t w = 10, h = 7;
    for (const DibCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fixed seed per type makes a failure repeatable.
        std::mt19937 random(uint32_t(c.type) + 5);
        const MM_IMAGE_HANDLE image = create(w, h, c.type);
        std::string plane(w * h * c.bytes, '\0');
        // Random bytes would give floats of wildly different size, few of them near the map range.
        // Values from -50 to 1000 fall below, inside and above -10 to 900.
        if (c.type == MM_32_BIT_FLOAT) {
            std::uniform_real_distribution<float> value(-50.0f, 1000.0f);
            for (uint32_t i = 0; i < w * h; ++i) {
                float v = value(random);
                // These four pin the ends of the index calculation. In the model NaN and -10 give
                // index 0, because neither is greater than the minimum. 900 gives 65535 by the a
                // >= hi rule. 899.99 gives trunc(909.99 * 65535 / 910) = 65534, one below the top.
                if (i < 4)
                    v = std::array<float, 4>{std::numeric_limits<float>::quiet_NaN(), -10.0f,
                                             900.0f, 899.99f}[i];
                std::memcpy(plane.data() + 4 * i, &v, 4);
            }
            // The range has to be in place before MAP_InitialiseMap is called below. The same two
            // values are read back later as the model's `lo` and `hi`.
            ASSERT_EQ(MM_SetMapMin(image, -10.0), 1);
            ASSERT_EQ(MM_SetMapMax(image, 900.0), 1);
        } else {
            for (char& b : plane)
                b = char(random());
        }
        MM_VECTOR at{};
        MM_WriteBufferToLeaf(image, at, plane.data(), uint32_t(plane.size()));
        RGBQUAD lut[256];
        // Braced initialisers are evaluated left to right, so the random bytes land in the same
        // members on each run. The fourth byte is 0, as in the model's colour table, which copies
        // just the first three.
        for (RGBQUAD& q : lut)
            q = RGBQUAD{uint8_t(random()), uint8_t(random()), uint8_t(random()), 0};
        MM_SetLUT(image, lut);
        std::string map;
        // Colour types leave `map` empty. The model then has no entries to look up, and its colour
        // branch doesn't ask for one.
        if (!pixel::IsColourType(c.type)) {
            if (c.type != MM_32_BIT_FLOAT) {
                // A range narrower than the type, such as 20 to 4095 / 3 = 1365 for 12 bits, so
                // that the map differs from a plain scaling over the full range.
                ASSERT_EQ(MM_SetMapMin(image, 20.0), 1);
                ASSERT_EQ(MM_SetMapMax(image, pixel::PixelMaximum(c.type) / 3), 1);
            }
            // The lock lives to the end of this block. The entries are copied out, so neither the
            // model's input nor the DIB call below depends on the lock still being held.
            const pixel::StoreLock levels(MAP_InitialiseMap(image), 1);
            ASSERT_TRUE(levels);
            map.assign(levels.as<const char>(), levels.size());
        }
        // No replacement pixels and no block to reuse: the plane's own bytes go into a newly
        // allocated block, which the caller has to free.
        const HGLOBAL dib = liveops::ImagePlaneToDib(image, at, nullptr, 0);
        ASSERT_NE(dib, 0u);
        std::string dibBytes;
        {
            const platform::GlobalLockGuard block(dib);
            // The copy takes the size of the block and not a computed one, so surplus bytes at its
            // end fail the comparison too. An 8-bit case has 40 + 1024 + 12 * 7 = 1148 bytes.
            dibBytes.assign(block.as<const char>(), block.size());
        }
        // The guard's scope has closed by now, so the block is unlocked when it is freed.
        GlobalFree(dib);
        // The model slices this input by position, so the order plane, LUT, map is fixed. The LUT
        // must take exactly 1024 bytes, 256 entries of 4.
        const std::string input =
            plane + std::string(reinterpret_cast<const char*>(lut), sizeof lut) + map;
        // std::to_string writes six decimals, which is exact for the float case's -10 and 900. The
        // other types pass their range as well, but the model uses it just in its float branch.
        const auto model = testsupport::runPython(kDibModel,
                                                  {c.name, std::to_string(w), std::to_string(h),
                                                   std::to_string(MM_GetMapMin(image)),
                                                   std::to_string(MM_GetMapMax(image))},
                                                  input);
        ASSERT_EQ(model.exitCode, 0) << model.err;
        std::string hex;
        // Read as unsigned char: a negative char shifted right would give a negative index into
        // `digits`. The digits are lower case to match Python's hex().
        for (unsigned char b : dibBytes) {
            static const char digits[] = "0123456789abcdef";
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        EXPECT_EQ(hex, model.out);
    }
}

// A 12-bit plane whose map holds 10-bit data (1024 entries): 5000 is shown
// as 5000 AND 4095 = 904, values past the map show its last entry.
TEST_F(BltTest, TwelveBitPlaneWithAShortMapIsMaskedAndNeverReadPast) {
    const MM_IMAGE_HANDLE image = create(4, 1, MM_12_BIT_GREY);
    // One value of each kind: 5000 has a bit above the 12-bit mask, 1000 lies inside the map, and
    // 3000 and 4095 lie past its last index, 1023.
    const uint16_t values[4] = {5000, 1000, 3000, 4095};
    MM_VECTOR at{};
    MM_WriteBufferToLeaf(image, at, values, sizeof values);
    // Entry i holds i / 4, so the last one is 1023 / 4 = 255 and the 1024 levels fit a byte.
    SetLevels(image, 1024, [](uint32_t i) { return uint8_t(i / 4); });
    const HGLOBAL dib = liveops::ImagePlaneToDib(image, at, nullptr, 0);
    ASSERT_NE(dib, 0u);
    {
        const platform::GlobalLockGuard block(dib);
        // The pixels follow the 40-byte header and the colour table of 256 * 4 = 1024 bytes.
        const auto* row = block.as<const uint8_t>() + 40 + 1024;
        EXPECT_EQ(row[0], 904 / 4);
        EXPECT_EQ(row[1], 1000 / 4);
        EXPECT_EQ(row[2], 255);
        EXPECT_EQ(row[3], 255);
    }
    GlobalFree(dib);
}

// The plane's own pixel (9, 5) is 109 and the given one is 9, so reading 9 shows which of the two
// was copied. The given pixels are packed 10 to a row, while the rows of the DIB are 12 wide.
TEST_F(BltTest, PixelsGivenReplaceThePlaneAndUnshownTypesFail) {
    const MM_IMAGE_HANDLE image = GreyPlane();
    const std::vector<uint8_t> given(60, 9);
    MM_VECTOR at{};
    const HGLOBAL dib = liveops::ImagePlaneToDib(image, at, given.data(), 0);
    ASSERT_NE(dib, 0u);
    {
        const platform::GlobalLockGuard block(dib);
        // Row 5 starts at 12 * 5 = 60, and column 9 is its last real pixel. Column 10, checked
        // next, is padding and has to be zero.
        EXPECT_EQ(block.as<const uint8_t>()[40 + 1024 + 12 * 5 + 9], 9);
        EXPECT_EQ(block.as<const uint8_t>()[40 + 1024 + 12 * 5 + 10], 0);
    }
    // A failure frees the block it was given.
    const std::size_t blocks = platform::GlobalBlockCount();
    // The count was taken while `dib` was alive. Passing `dib` to a call hands it over, even when
    // the call fails, so it must not be used or freed after this one.
    const MM_IMAGE_HANDLE wide = create(4, 4, MM_64_BIT_FLOAT);
    EXPECT_EQ(liveops::ImagePlaneToDib(wide, at, nullptr, dib), 0u);
    EXPECT_EQ(platform::GlobalBlockCount(), blocks - 1);
    MM_VECTOR missing{};
    // The image has a single position in dimension 2, so position 3 names no plane.
    missing.Position[2] = 3;
    EXPECT_EQ(liveops::ImagePlaneToDib(image, missing, nullptr, 0), 0u);
}

TEST_F(BltTest, SurfaceShowsThePlaneUnscaledStretchedAndByRegion) {
    // The later Blts pass VARIANT_FALSE and go on showing this image. What changes between them is
    // the region and the destination, whose right and bottom edges are exclusive.
    ASSERT_EQ(op_->put_Image(GreyPlane()), S_OK);
    ASSERT_EQ(op_->Blt(surface_, 0, 0, 10, 6, VARIANT_FALSE), S_OK);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(At(x, y), Grey(uint32_t(20 * y + x))) << x << "," << y;
    EXPECT_EQ(At(10, 0), 0x123456u); // the padding columns are not drawn
    EXPECT_EQ(At(0, 6), 0x123456u);

    // Twice the size: nearest pixel.
    ASSERT_EQ(op_->Blt(surface_, 0, 0, 20, 12, VARIANT_FALSE), S_OK);
    // Integer halving picks the source pixel: destination (19, 11) shows source (9, 5), which is
    // 109.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(At(x, y), Grey(uint32_t(20 * (y / 2) + x / 2))) << x << "," << y;

    // The region is the source; a destination elsewhere.
    ASSERT_EQ(op_->SetRoi(2, 1, 6, 4), S_OK);
    // The region is 4 x 3 and so is the destination, so nothing is scaled. Surface pixel (20, 12)
    // shows plane pixel (2, 1), which is 22. The destination also touches the right edge of the
    // 24-wide surface.
    ASSERT_EQ(op_->Blt(surface_, 20, 12, 24, 15, VARIANT_FALSE), S_OK);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            ASSERT_EQ(At(20 + x, 12 + y), Grey(uint32_t(20 * (y + 1) + x + 2)));

    // A region whose top is not above its bottom shows the full height.
    ASSERT_EQ(op_->SetRoi(0, 5, 10, 5), S_OK);
    // Clears what the stretched picture left behind. It had 44 at (9, 5) and 1 at (3, 0), where
    // 109 and 3 are expected now.
    pixels_.ColourFill(RECT{0, 0, 24, 16}, 0);
    ASSERT_EQ(op_->Blt(surface_, 0, 0, 10, 6, VARIANT_FALSE), S_OK);
    EXPECT_EQ(At(9, 5), Grey(109));
    EXPECT_EQ(At(3, 0), Grey(3));

    // The default destination is empty: nothing is drawn.
    pixels_.ColourFill(RECT{0, 0, 24, 16}, 0x00ABCDEF);
    // The empty destination is reported as a failure, and the fill colour at the corner shows that
    // the surface was left alone.
    EXPECT_EQ(op_->Blt(surface_, 0, 0, 0, 0, VARIANT_FALSE), E_FAIL);
    EXPECT_EQ(At(0, 0), 0xABCDEFu);
}

// The block is built once, reused by an update of the same plane, and
// dropped when the image or index is put.
TEST_F(BltTest, KeptBlockShowsOldPixelsUntilAnUpdateReusesIt) {
    const MM_IMAGE_HANDLE image = GreyPlane();
    ASSERT_EQ(op_->put_Image(image), S_OK);
    ASSERT_EQ(op_->Blt(surface_, 0, 0, 10, 6, VARIANT_FALSE), S_OK);
    // The handle is remembered so that later checks can tell a block filled again from one newly
    // allocated.
    const HGLOBAL kept = op_->keptDib();
    ASSERT_NE(kept, 0u);
    // Adds 100 to the plane behind the kept block. The operation leaves the block alone, so the
    // next Blt without the update flag still shows 1 and not 101.
    ASSERT_EQ(Apply("offset", {image}, {0}, {100}), S_OK);
    ASSERT_EQ(op_->Blt(surface_, 0, 0, 10, 6, VARIANT_FALSE), S_OK);
    EXPECT_EQ(At(1, 0), Grey(1));
    EXPECT_EQ(op_->keptDib(), kept);
    // VARIANT_TRUE asks for the pixels to be copied again. The new pixels go into the same block,
    // so the handle doesn't change.
    ASSERT_EQ(op_->Blt(surface_, 0, 0, 10, 6, VARIANT_TRUE), S_OK);
    EXPECT_EQ(At(1, 0), Grey(101));
    EXPECT_EQ(op_->keptDib(), kept);
    const std::size_t blocks = platform::GlobalBlockCount();
    // Putting the index it already has is enough to drop the block. The lower block count proves
    // that the memory was freed and the handle not merely forgotten.
    ASSERT_EQ(op_->put_ImageIndex(0), S_OK);
    EXPECT_EQ(op_->keptDib(), 0u);
    EXPECT_EQ(platform::GlobalBlockCount(), blocks - 1);
}

// Blt shows the plane the operations write: with sizes 3 and 4 in
// dimensions 2 and 3, index 7 is position (1, 2).
TEST_F(BltTest, IndexNamesThePlaneTheOperationsWrite) {
    MM_VECTOR sizes{};
    // Dimensions that aren't set below keep size 1, so the image has 3 * 4 = 12 planes.
    for (auto& s : sizes.Position)
        s = 1;
    sizes.Position[0] = 2;
    sizes.Position[1] = 1;
    sizes.Position[2] = 3;
    sizes.Position[3] = 4;
    const MM_IMAGE_HANDLE image = create(sizes, MM_8_BIT_GREY);
    SetLevels(image, 256, [](uint32_t i) { return uint8_t(i); });
    for (uint32_t p = 0; p < 12; ++p) {
        MM_VECTOR at{};
        // Dimension 2 runs fastest: p = 7 gives 7 % 3 = 1 and 7 / 3 = 2.
        at.Position[2] = p % 3;
        at.Position[3] = p / 3;
        // The value spells out the position: (1, 2) gives 10 * 2 + 2 = 22. Were dimension 3 the
        // fastest, index 7 would be (1, 3) and show 23, so a mix-up of the order is visible.
        const uint8_t two[2] = {uint8_t(10 * (at.Position[2] + 1) + at.Position[3]), 0};
        MM_WriteBufferToLeaf(image, at, two, 2);
    }
    ASSERT_EQ(op_->put_Image(image), S_OK);
    ASSERT_EQ(op_->put_ImageIndex(7), S_OK);
    ASSERT_EQ(op_->Blt(surface_, 0, 0, 2, 1, VARIANT_FALSE), S_OK);
    EXPECT_EQ(At(0, 0), Grey(22));
    // 12 is the first index past the last plane. The put accepts it, and the failure comes when
    // Blt looks the plane up.
    ASSERT_EQ(op_->put_ImageIndex(12), S_OK);
    EXPECT_EQ(op_->Blt(surface_, 0, 0, 2, 1, VARIANT_FALSE), E_FAIL);
}

TEST_F(BltTest, FailuresAndTheirTraceLines) {
    // Static, because a lambda that converts to a plain function pointer can't capture locals. It
    // is cleared in case the test runs more than once in a process.
    static std::vector<std::string> asked;
    asked.clear();
    // Answers the assertion without a dialog. With kIgnore the call returns to the test, which can
    // then check its E_POINTER.
    g_pfnMessageBox = [](const char* text) -> int16_t {
        asked.push_back(text);
        return trace::kIgnore;
    };
    EXPECT_EQ(op_->Blt(nullptr, 0, 0, 1, 1, VARIANT_FALSE), E_POINTER);
    ASSERT_EQ(asked.size(), 1u);
    // rfind with position 0 returns 0 just when the text starts with this prefix, so the line
    // number after it may change freely.
    EXPECT_EQ(asked[0].rfind("Assertion failed: pIunkDDS in blt.cpp line ", 0), 0u) << asked[0];
    EXPECT_EQ(op_->Blt(surface_, 0, 0, 1, 1, VARIANT_FALSE), E_FAIL);
    EXPECT_EQ(LastTrace(), "TImageOpImpl::Blt() No image\n");
    // An object without the surface interface.
    EXPECT_EQ(op_->Blt(static_cast<IImageOp*>(op_), 0, 0, 1, 1, VARIANT_FALSE), E_INVALIDARG);
    EXPECT_EQ(LastTrace(), "TImageOpImpl::Blt() Invalid DirectDrawSurface interface\n");
    const MM_IMAGE_HANDLE wide = create(3, 2, MM_64_BIT_FLOAT);
    // put_Image takes a type that can't be shown. The refusal comes from Blt, and no block may be
    // left behind.
    ASSERT_EQ(op_->put_Image(wide), S_OK);
    EXPECT_EQ(op_->Blt(surface_, 0, 0, 3, 2, VARIANT_FALSE), E_FAIL);
    EXPECT_EQ(op_->keptDib(), 0u);
    const MM_IMAGE_HANDLE gone = GreyPlane();
    ASSERT_EQ(op_->put_Image(gone), S_OK);
    // The object still has the handle of the deleted image, and Blt has to notice that on its own.
    MM_DeleteImage(gone);
    EXPECT_EQ(op_->Blt(surface_, 0, 0, 10, 6, VARIANT_FALSE), E_FAIL);
    EXPECT_EQ(LastTrace(), "TImageOpImpl::Blt() Invalid image\n");
    ASSERT_EQ(op_->put_Image(GreyPlane()), S_OK);
    // The surface is given back on every path: a context out makes it busy.
    HDC dc = 0;
    // While this context is out, Blt can't get at the surface. Once it is released the same Blt
    // succeeds, so the failed attempts above left nothing locked either.
    ASSERT_EQ(surface_->GetDC(&dc), S_OK);
    EXPECT_EQ(op_->Blt(surface_, 0, 0, 10, 6, VARIANT_FALSE), E_FAIL);
    EXPECT_EQ(surface_->ReleaseDC(dc), S_OK);
    EXPECT_EQ(op_->Blt(surface_, 0, 0, 10, 6, VARIANT_FALSE), S_OK);
}

// Without rectangles the whole DIB, padding columns too, covers the whole
// surface: 12 x 6 onto 24 x 12.
TEST_F(BltTest, WithoutRectanglesTheWholeDibCoversTheWholeSurface) {
    const MM_IMAGE_HANDLE image = GreyPlane();
    MM_VECTOR at{};
    const HGLOBAL dib = liveops::ImagePlaneToDib(image, at, nullptr, 0);
    ASSERT_NE(dib, 0u);
    // Exactly twice the 12 x 6 DIB in both directions, so each DIB pixel covers a 2 x 2 square.
    platform::Surface whole(24, 12);
    IDirectDrawSurface* surface = liveops::NewSurfaceObject(whole);
    // The call borrows the block: it is still the caller's to free afterwards.
    EXPECT_EQ(liveops::DibToSurface(surface, nullptr, dib, nullptr), S_OK);
    surface->Release();
    GlobalFree(dib);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 24; ++x) {
            // x / 2 of 10 and 11 are the padding columns. Their index is 0, so x from 20 to 23
            // comes out black.
            const uint32_t level = x / 2 < 10 ? uint32_t(20 * (y / 2) + x / 2) : 0;
            ASSERT_EQ(whole.image().pixel(x, y) & 0xFFFFFF, Grey(level)) << x << "," << y;
        }
}

TEST_F(BltTest, SurfaceInterfaceDescribesLocksAndPaints) {
    DDSURFACEDESC desc;
    ASSERT_EQ(surface_->GetSurfaceDesc(&desc), S_OK);
    EXPECT_EQ(desc.dwWidth, 24u);
    EXPECT_EQ(desc.dwHeight, 16u);
    // 24 pixels of 4 bytes make 96 bytes a row.
    EXPECT_EQ(desc.lPitch, 96);
    EXPECT_EQ(desc.dwRGBBitCount, 32u);
    EXPECT_EQ(desc.dwRBitMask, 0x00FF0000u);
    // Masked, so further flags in the description don't matter here.
    EXPECT_EQ(desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT), DDSD_WIDTH | DDSD_HEIGHT);
    DDSURFACEDESC wrong;
    // The caller states the structure's size in dwSize, and a size that doesn't fit is refused.
    wrong.dwSize = 4;
    EXPECT_EQ(surface_->GetSurfaceDesc(&wrong), E_INVALIDARG);
    EXPECT_EQ(surface_->GetSurfaceDesc(nullptr), E_POINTER);

    const RECT area{2, 3, 5, 6};
    // lpSurface points at the rectangle's top left corner and not at the surface's. Element 0 is
    // therefore pixel (2, 3), which is read back after Unlock.
    ASSERT_EQ(surface_->Lock(&area, &desc), S_OK);
    static_cast<uint32_t*>(desc.lpSurface)[0] = 0x00010203;
    HDC dc = 0;
    // A locked surface gives out neither a context nor a second lock, until Unlock ends the first.
    EXPECT_EQ(surface_->GetDC(&dc), E_FAIL);
    EXPECT_EQ(surface_->Lock(nullptr, &desc), E_FAIL);
    ASSERT_EQ(surface_->Unlock(), S_OK);
    EXPECT_EQ(At(2, 3), 0x010203u);
    EXPECT_EQ(surface_->Unlock(), E_FAIL);

    ASSERT_EQ(surface_->GetDC(&dc), S_OK);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    // A handle other than the one given out is refused and leaves the real context out, so the
    // next ReleaseDC still succeeds.
    EXPECT_EQ(surface_->ReleaseDC(dc + 1), E_INVALIDARG);
    EXPECT_EQ(surface_->ReleaseDC(dc), S_OK);
    IUnknown* unknown = nullptr;
    // Goes to IUnknown and back and must end at the same pointer. Both queries add a reference,
    // and the two Releases below leave just the one from SetUp.
    ASSERT_EQ(surface_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    IDirectDrawSurface* again = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IDirectDrawSurface, reinterpret_cast<void**>(&again)),
              S_OK);
    EXPECT_EQ(again, surface_);
    again->Release();
    unknown->Release();
}

// A widget that shows a pixel surface as the image views do.
class SurfaceWidget : public QWidget {
public:
    // Keeps a reference and not a copy, so the surface has to outlive the widget. The widget takes
    // the surface's size, which makes the grabbed picture 24 x 16.
    explicit SurfaceWidget(const platform::Surface& surface) : surface_(surface) {
        resize(surface.width(), surface.height());
    }

protected:
    // Draws without scaling from the top left corner, so widget and surface coordinates agree.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(0, 0, surface_.image());
    }

private:
    const platform::Surface& surface_;
};

// The widget grabbed offscreen to PNG, read back by ImageMagick, shows the
// plane where Blt drew it.
TEST_F(BltTest, WidgetGrabbedToPngShowsThePlane) {
    TARVINE_REQUIRE_TOOL("convert");
    ASSERT_EQ(op_->put_Image(GreyPlane()), S_OK);
    pixels_.ColourFill(RECT{0, 0, 24, 16}, 0);
    // The destination is 10 x 6, the plane's own size, so the plane is only moved by (4, 2).
    ASSERT_EQ(op_->Blt(surface_, 4, 2, 14, 8, VARIANT_FALSE), S_OK);
    SurfaceWidget widget(pixels_);
    const std::string png = (testsupport::sandbox().root / "surface.png").string();
    // grab() renders the widget through paintEvent without it being shown.
    ASSERT_TRUE(widget.grab().toImage().save(QString::fromStdString(png), "PNG"));
    // Raw RGB on standard output, 3 bytes a pixel row by row with no header, which the size check
    // below confirms.
    const auto rgb = testsupport::run({"convert", png, "-depth", "8", "rgb:-"});
    ASSERT_EQ(rgb.exitCode, 0) << rgb.err;
    ASSERT_EQ(rgb.out.size(), 24u * 16u * 3u);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            // Inside the rectangle the offset is taken off again: (13, 7) expects 20 * 5 + 9 =
            // 109.
            const bool inside = x >= 4 && x < 14 && y >= 2 && y < 8;
            const auto expected = uint8_t(inside ? 20 * (y - 2) + (x - 4) : 0);
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(uint8_t(rgb.out[std::size_t(3 * (24 * y + x) + c)]), expected)
                    << x << "," << y;
        }
}

} // namespace

} // namespace liveops_test
