// Bitmaps to images and back: DIBToMMim, CREATE24DIB, BIT8TOBIT24, and the
// picture put through a mask (ANNOTATEDIB, the burn and the grey copy).
#include <cstring>
#include <random>

#include "burning.h"
#include "picture_to_image.h"
#include "raster_fixture.h"

namespace rastertest {

TEST(DibBlocks, SizesPastTheMemoryLimitGiveZero) {
    // 32767 x 32767 at 24 bits is 3.2 GB: worked out in 64 bits, refused.
    EXPECT_EQ(rasterkit::NewDib24(32767, 32767, true), 0u);
    // 70000 x 70000 is 4,900,000,000 bytes, which would wrap to 605,032,704 in 32 bits and look
    // affordable.
    EXPECT_EQ(rasterkit::NewDib8(70000, 70000, 0), 0u);
    EXPECT_EQ(rasterkit::NewDib24(0, 5, true), 0u);
    EXPECT_EQ(rasterkit::NewDib24(5, -1, true), 0u);
    const HGLOBAL small = rasterkit::NewDib24(3, 2, true);
    ASSERT_NE(small, 0u);
    // Three pixels take 9 bytes, padded to 12 per row; two rows and the 40-byte header make 64.
    // biSizeImage counts the rows alone, 24.
    EXPECT_EQ(GlobalSize(small), 40u + 12 * 2);
    EXPECT_EQ(headerOf(small).biSizeImage, 24u);
    GlobalFree(small);
}

class DibConversion : public RasterStoreTest {};

TEST_F(DibConversion, GreyFromTheGreenByteLeavesTheCallersHeaderAlone) {
    // The three channels differ, so a level of 200 can only come from the green byte, not from
    // red, blue or an average.
    const HGLOBAL dib = makeDib24(5, 3, [](int, int) { return Bgr{10, 200, 30}; });
    const auto before = blockBytes(dib);
    const MM_IMAGE_HANDLE image = DIBToMMim(dib, 0);
    ASSERT_NE(image, 0u);
    EXPECT_EQ(blockBytes(dib), before) << "the caller's DIB is not rewritten";
    EXPECT_EQ(MM_GetImageType(image), MM_8_BIT_GREY);
    EXPECT_EQ(MM_GetWidth(image), 5u);
    EXPECT_EQ(MM_GetHeight(image), 3u);
    for (uint8_t v : planeOf<uint8_t>(image))
        EXPECT_EQ(v, 200);
    char name[256] = {};
    MM_GetName(image, name);
    // rfind with position 0 can match only at the start, so this tests the prefix and lets the
    // rest of the name vary.
    EXPECT_EQ(std::string(name).rfind("Grabbed", 0), 0u) << name;
    MM_LUT lut{};
    MM_GetLUT(image, lut.Entry);
    // One entry away from both ends shows that the new image has a plain grey ramp as its LUT.
    EXPECT_EQ(lut.Entry[77].rgbRed, 77);
    EXPECT_EQ(lut.Entry[77].rgbBlue, 77);
    GlobalFree(dib);
}

TEST_F(DibConversion, ColourRowsGoTopDown) {
    // Each byte encodes its position, so a flipped row order, a shifted column or swapped channels
    // would give a wrong value. The pixel at (2, 1), for one, is 2, 10, 103.
    const HGLOBAL dib = makeDib24(3, 2, [](int x, int y) {
        return Bgr{uint8_t(x), uint8_t(10 * y), uint8_t(100 + x + y)};
    });
    const MM_IMAGE_HANDLE image = DIBToMMim(dib, 0x10001); // mode 1 in the low half
    ASSERT_NE(image, 0u);
    EXPECT_EQ(MM_GetImageType(image), MM_24_BIT_COLOUR);
    const auto plane = planeOf<uint8_t>(image);
    // The plane holds 3 x 2 pixels of 3 bytes without padding, whereas the DIB's rows of 9 bytes
    // take 12 each. The conversion has to drop the padding.
    ASSERT_EQ(plane.size(), 18u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const uint8_t* p = &plane[3 * (3 * y + x)];
            EXPECT_EQ(p[0], x);
            EXPECT_EQ(p[1], 10 * y);
            EXPECT_EQ(p[2], 100 + x + y);
        }
    GlobalFree(dib);
}

TEST_F(DibConversion, BlocksThatDoNotHoldWhatTheirHeaderPromisesGiveZero) {
    const auto header = [](LONG w, LONG h, WORD bits, DWORD compression, DWORD sizeImage) {
        BITMAPINFOHEADER b{40, w, h, 1, bits, compression, sizeImage, 0, 0, 0, 0};
        return b;
    };
    // One header with the size of the block that carries it and the mode to convert with. The
    // block size is separate from the header so that the two can disagree.
    struct Case {
        const char* what;
        BITMAPINFOHEADER h;
        std::size_t blockBytes;
        int32_t mode;
    };
    const std::size_t full = 40 + 12 * 4; // 4 x 4 at 24 bits
    // The cases depart from the control in one respect at a time, so a refusal points to one
    // check. The limits are tight: 87 bytes where 88 are needed, and a biSizeImage of 47 where the
    // rows take 48. The 8-bit case gets 1024 bytes more, room for a full colour table, so it is
    // refused for its depth and not for its length.
    const Case cases[] = {
        {"sound (control)", header(4, 4, 24, 0, 0), full, 1},
        {"block shorter than a header", header(4, 4, 24, 0, 0), 39, 1},
        {"rows past the block", header(4, 4, 24, 0, 0), full - 1, 1},
        {"rows past the block, grey", header(4, 4, 24, 0, 0), full - 1, 0},
        {"8-bit picture", header(4, 4, 8, 0, 0), full + 1024, 0},
        {"compressed", header(4, 4, 24, 1, 0), full, 1},
        {"negative width", header(-4, 4, 24, 0, 0), full, 1},
        {"top-down rows", header(4, -4, 24, 0, 0), full, 1},
        {"biSizeImage below the rows", header(4, 4, 24, 0, 47), full, 1},
        {"biSizeImage below the 24-bit rows, grey", header(4, 4, 24, 0, 20), full, 0},
        {"huge size claimed", header(30000, 30000, 24, 0, 0), full, 1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(c.blockBytes, 0x55);
        // The copy is cut to the block, because one case has only 39 bytes for the 40-byte header.
        std::memcpy(bytes.data(), &c.h, std::min(bytes.size(), sizeof c.h));
        const HGLOBAL dib = blockOf(bytes);
        const MM_IMAGE_HANDLE image = DIBToMMim(dib, c.mode);
        if (std::string(c.what) == "sound (control)")
            EXPECT_NE(image, 0u) << c.what;
        else
            EXPECT_EQ(image, 0u) << c.what;
        // Checked for the accepted block as well as the refused ones: the conversion never writes
        // to its input.
        EXPECT_EQ(blockBytes(dib), bytes) << c.what;
        GlobalFree(dib);
    }
    EXPECT_EQ(DIBToMMim(0, 1), 0u);
}

TEST_F(DibConversion, Create24DibShowsGreyPlanesThroughMapAndLut) {
    const MM_LUT lut = rampLut();
    // The colour expected for a mapped level, in the byte order of the DIB.
    const auto shown = [&](int level) {
        const RGBQUAD& q = lut.Entry[level];
        return Bgr{q.rgbBlue, q.rgbGreen, q.rgbRed};
    };
    // 8-bit: map v -> 255 - v.
    {
        std::vector<uint8_t> plane(6);
        for (int i = 0; i < 6; ++i)
            plane[i] = uint8_t(40 * i);
        const MM_IMAGE_HANDLE image = imageOf(MM_8_BIT_GREY, 3, 2, plane);
        std::vector<uint8_t> map(256);
        // An inverting map makes a skipped map step visible. Pixel 3 holds 120, is mapped to 135
        // and must show LUT entry 135.
        for (int i = 0; i < 256; ++i)
            map[i] = uint8_t(255 - i);
        setMap(image, map);
        ASSERT_EQ(MM_SetLUT(image, lut.Entry), 1);
        const HGLOBAL dib = CREATE24DIB(image);
        ASSERT_NE(dib, 0u);
        const BITMAPINFOHEADER h = headerOf(dib);
        EXPECT_EQ(h.biBitCount, 24);
        EXPECT_EQ(h.biSizeImage, 12u * 2);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(dibPixel(dib, i % 3, i / 3), shown(255 - 40 * i)) << i;
        GlobalFree(dib);
    }
    // 12-bit: the value AND 0x0FFF indexes a 4096-entry map.
    {
        // The high four bits are set in two of the values and must not reach the map: 0xF123
        // becomes 0x123, or 291, and 291 / 16 is 18, the 0x12 expected below; 0x8000 becomes 0.
        const std::vector<uint16_t> plane = {0xF123, 0x0FFF, 0x0010, 0x8000};
        const MM_IMAGE_HANDLE image = imageOf(MM_12_BIT_GREY, 2, 2, plane);
        std::vector<uint8_t> map(4096);
        for (int i = 0; i < 4096; ++i)
            map[i] = uint8_t(i / 16);
        setMap(image, map);
        ASSERT_EQ(MM_SetLUT(image, lut.Entry), 1);
        const HGLOBAL dib = CREATE24DIB(image);
        ASSERT_NE(dib, 0u);
        EXPECT_EQ(dibPixel(dib, 0, 0), shown(0x12));
        EXPECT_EQ(dibPixel(dib, 1, 0), shown(0xFF));
        EXPECT_EQ(dibPixel(dib, 0, 1), shown(0x01));
        EXPECT_EQ(dibPixel(dib, 1, 1), shown(0x00));
        GlobalFree(dib);
    }
    // Float: the display level (value - min) x 65280 / range into a
    // 65536-entry map.
    {
        // The values lie below, on, inside and above the range 0 to 100 set below. 50 gives level
        // 32640 and map entry 127, 25 gives 16320 and 63. -5 is held at the bottom of the range
        // and 1000 at the top.
        const std::vector<float> plane = {-5.0f, 0.0f, 50.0f, 100.0f, 1000.0f, 25.0f};
        const MM_IMAGE_HANDLE image = imageOf(MM_32_BIT_FLOAT, 3, 2, plane);
        std::vector<uint8_t> map(65536);
        // Keeping the high byte lets the expected results be written as the level shifted by 8.
        for (int i = 0; i < 65536; ++i)
            map[i] = uint8_t(i >> 8);
        setMap(image, map);
        ASSERT_EQ(MM_SetMapMin(image, 0.0), 1);
        ASSERT_EQ(MM_SetMapMax(image, 100.0), 1);
        ASSERT_EQ(MM_SetLUT(image, lut.Entry), 1);
        const HGLOBAL dib = CREATE24DIB(image);
        ASSERT_NE(dib, 0u);
        EXPECT_EQ(dibPixel(dib, 0, 0), shown(0));
        EXPECT_EQ(dibPixel(dib, 1, 0), shown(0));
        EXPECT_EQ(dibPixel(dib, 2, 0), shown(32640 >> 8));
        EXPECT_EQ(dibPixel(dib, 0, 1), shown(65280 >> 8));
        EXPECT_EQ(dibPixel(dib, 1, 1), shown(255));
        EXPECT_EQ(dibPixel(dib, 2, 1), shown(16320 >> 8));
        GlobalFree(dib);
    }
}

TEST_F(DibConversion, Create24DibCopiesColourAndLeavesOtherTypesBlack) {
    std::vector<uint8_t> colour(3 * 4);
    // Twelve different bytes, so any misplaced one is noticed. A row of 6 bytes in the plane
    // becomes 8 in the DIB.
    for (std::size_t i = 0; i < colour.size(); ++i)
        colour[i] = uint8_t(17 * i);
    const MM_IMAGE_HANDLE image = imageOf(MM_24_BIT_COLOUR, 2, 2, colour);
    const HGLOBAL dib = CREATE24DIB(image);
    ASSERT_NE(dib, 0u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dibPixel(dib, i % 2, i / 2),
                  (Bgr{colour[3 * i], colour[3 * i + 1], colour[3 * i + 2]}));
    GlobalFree(dib);

    // A 32-bit grey plane is not rendered, yet still gives a DIB. Its nonzero pixels make sure
    // that the zeros come from the untouched DIB and not from the data.
    const MM_IMAGE_HANDLE wide = imageOf(MM_32_BIT_GREY, 2, 2, std::vector<uint32_t>(4, 7));
    const HGLOBAL black = CREATE24DIB(wide);
    ASSERT_NE(black, 0u);
    const auto bytes = blockBytes(black);
    // The first 40 bytes are the header; everything after it must be 0, padding included.
    EXPECT_TRUE(std::all_of(bytes.begin() + 40, bytes.end(), [](uint8_t b) { return b == 0; }));
    GlobalFree(black);
    EXPECT_EQ(CREATE24DIB(0), 0u);
}

TEST_F(DibConversion, Create24DibBuildsAMissingMap) {
    const MM_IMAGE_HANDLE image = imageOf(MM_16_BIT_GREY, 4, 1, std::vector<uint16_t>{0, 1, 2, 3});
    // Removes the channel's map by setting its handle to 0, so that the render has to build one.
    ASSERT_EQ(MM_SetChannelMap(image, MM_VECTOR{}, 0), 1);
    const HGLOBAL dib = CREATE24DIB(image);
    ASSERT_NE(dib, 0u);
    // The built map must be stored on the image and not just used for this one DIB. Its exact size
    // is left open beyond a minimum of 16384 bytes.
    EXPECT_NE(MM_GetMap(image), 0u);
    EXPECT_EQ(MM_GetHandleSize(MM_GetMap(image)) >= 16384, true);
    GlobalFree(dib);
}

TEST_F(DibConversion, Create24DibOfSixteenBitOpensInPillowAsNumpyRendersIt) {
    TARVINE_REQUIRE_PYTHON_MODULE("PIL");
    // An odd width gives rows of 111 bytes that are padded to 112, so a wrong stride would shear
    // the picture.
    constexpr uint32_t kW = 37, kH = 23; // rows padded to 4 bytes
    // The fixed seed gives the same plane and map on each run, so a mismatch can be reproduced.
    std::mt19937 random(5);
    std::vector<uint16_t> plane(kW * kH);
    for (auto& v : plane)
        v = uint16_t(random());
    const MM_IMAGE_HANDLE image = imageOf(MM_16_BIT_GREY, kW, kH, plane);
    // A random map has no order to hide behind: an index off by one gives an unrelated level
    // instead of a close one.
    std::vector<uint8_t> map(65536);
    for (auto& m : map)
        m = uint8_t(random());
    setMap(image, map);
    const MM_LUT lut = rampLut();
    ASSERT_EQ(MM_SetLUT(image, lut.Entry), 1);
    const HGLOBAL dib = CREATE24DIB(image);
    ASSERT_NE(dib, 0u);
    testsupport::writeFile(dir_ / "shown.bmp", bmpFile(dib));
    GlobalFree(dib);
    // The plane, the map and the LUT are saved raw, so the script works out the picture from the
    // inputs alone and shares no code with the renderer.
    testsupport::writeFile(
        dir_ / "plane.raw",
        std::string(reinterpret_cast<const char*>(plane.data()), 2 * plane.size()));
    testsupport::writeFile(dir_ / "map.raw", std::string(map.begin(), map.end()));
    testsupport::writeFile(dir_ / "lut.raw",
                           std::string(reinterpret_cast<const char*>(lut.Entry), sizeof lut));
    // The script looks each pixel up in the map and the result in the LUT, whose columns it
    // reorders from blue, green, red to red, green, blue to match Pillow. The shape is rows first,
    // 23 by 37, and must stay in step with kH and kW. On a mismatch the assertion prints up to
    // five positions.
    const auto r = testsupport::runPython(R"PY(
import sys, numpy as np
from PIL import Image
d = sys.argv[1]
plane = np.fromfile(d + '/plane.raw', dtype='<u2').reshape(23, 37)
m = np.fromfile(d + '/map.raw', dtype=np.uint8)
lut = np.fromfile(d + '/lut.raw', dtype=np.uint8).reshape(256, 4)[:, [2, 1, 0]]
expected = lut[m[plane]]
got = np.asarray(Image.open(d + '/shown.bmp').convert('RGB'))
assert got.shape == expected.shape, got.shape
assert (got == expected).all(), np.argwhere(got != expected)[:5]
print('ok')
)PY",
                                          {dir_.path().string()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

TEST_F(DibConversion, Bit8ToBit24FillsTheColourImageAsDisplayed) {
    const MM_IMAGE_HANDLE image = imageOf(MM_8_BIT_GREY, 3, 1, std::vector<uint8_t>{0, 128, 255});
    std::vector<uint8_t> map(256);
    for (int i = 0; i < 256; ++i)
        map[i] = uint8_t(i / 2);
    setMap(image, map);
    const MM_LUT lut = rampLut();
    ASSERT_EQ(MM_SetLUT(image, lut.Entry), 1);
    const MM_IMAGE_HANDLE colour = BIT8TOBIT24(image);
    ASSERT_NE(colour, 0u);
    EXPECT_EQ(MM_GetImageType(colour), MM_24_BIT_COLOUR);
    const auto plane = planeOf<uint8_t>(colour);
    // Three pixels of 3 bytes with no row padding, although a DIB row of this width takes 12
    // bytes.
    ASSERT_EQ(plane.size(), 9u);
    for (int x = 0; x < 3; ++x) {
        const RGBQUAD& q = lut.Entry[map[std::vector<int>{0, 128, 255}[x]]];
        EXPECT_EQ(plane[3 * x], q.rgbBlue) << x;
        EXPECT_EQ(plane[3 * x + 1], q.rgbGreen) << x;
        EXPECT_EQ(plane[3 * x + 2], q.rgbRed) << x;
    }
    EXPECT_EQ(BIT8TOBIT24(0), 0u);
}

class MaskedPictures : public RasterStoreTest {};

TEST_F(MaskedPictures, AnnotateTakesPixelsWhereAnyMaskByteIsAtMostHundred) {
    // Both sides of the threshold: all bytes at 101 keep the target, while a single byte at 100 is
    // enough to take the picture's pixel, even with the other two at 255.
    const Bgr keep{101, 101, 101}, take{255, 255, 100};
    const HGLOBAL target = makeDib24(2, 1, [](int, int) { return Bgr{1, 2, 3}; });
    const HGLOBAL picture = makeDib24(2, 1, [](int, int) { return Bgr{9, 8, 7}; });
    const HGLOBAL mask = makeDib24(2, 1, [&](int x, int) { return x == 0 ? keep : take; });
    EXPECT_EQ(ANNOTATEDIB(target, picture, mask), 1);
    EXPECT_EQ(dibPixel(target, 0, 0), (Bgr{1, 2, 3}));
    EXPECT_EQ(dibPixel(target, 1, 0), (Bgr{9, 8, 7}));

    // Mismatched or unusable blocks: 0 and the target untouched.
    const HGLOBAL wide = makeDib24(3, 1, [](int, int) { return Bgr{}; });
    // This mask has the right size and only the wrong depth, so the two kinds of mismatch are
    // tested apart.
    const HGLOBAL grey = rasterkit::NewDib8(2, 1, 256);
    // Taken after the successful call, so the comparison below shows that none of the refused
    // calls wrote a pixel.
    const auto before = blockBytes(target);
    EXPECT_EQ(ANNOTATEDIB(target, wide, mask), 0);
    EXPECT_EQ(ANNOTATEDIB(target, picture, wide), 0);
    EXPECT_EQ(ANNOTATEDIB(target, picture, grey), 0);
    EXPECT_EQ(ANNOTATEDIB(target, picture, 0), 0);
    EXPECT_EQ(blockBytes(target), before);
    for (HGLOBAL b : {target, picture, mask, wide, grey})
        GlobalFree(b);
}

TEST_F(MaskedPictures, WhiteBurnedThroughABlackMaskPerPixelType) {
    const HGLOBAL white = makeDib24(2, 2, [](int, int) { return Bgr{255, 255, 255}; });
    const HGLOBAL black = makeDib24(2, 2, [](int, int) { return Bgr{0, 0, 0}; });
    // White is 255 in the picture and is scaled to the type: 1 for binary, 255 * 16 = 4080 for
    // 12-bit and 255 * 257 = 65535 for 16-bit.
    struct Case {
        int32_t type;
        double expected;
    };
    for (const Case& c :
         {Case{MM_8_BIT_BINARY, 1}, Case{MM_8_BIT_GREY, 255}, Case{MM_12_BIT_GREY, 4080},
          Case{MM_16_BIT_GREY, 65535}, Case{MM_32_BIT_FLOAT, 1000}}) {
        const MM_IMAGE_HANDLE image = create(2, 2, c.type);
        ASSERT_NE(image, 0u);
        if (c.type == MM_32_BIT_FLOAT) {
            MM_SetMapMin(image, 500.0);
            MM_SetMapMax(image, 1500.0);
        }
        const MM_IMAGE_HANDLE burned = rasterkit::PictureToImage(1, white, 0, image, black);
        ASSERT_NE(burned, 0u) << c.type;
        EXPECT_EQ(MM_GetImageType(burned), c.type);
        // No case expects -1, so a value that was never read cannot pass.
        double got = -1;
        // The plane has to be read with the element size of its type. Index 3 is the last of the
        // four pixels, so the burn must have covered the whole image.
        switch (c.type) {
        case MM_8_BIT_BINARY:
        case MM_8_BIT_GREY:
            got = planeOf<uint8_t>(burned)[3];
            break;
        case MM_12_BIT_GREY:
        case MM_16_BIT_GREY:
            got = planeOf<uint16_t>(burned)[3];
            break;
        default:
            got = planeOf<float>(burned)[3];
        }
        EXPECT_EQ(got, c.expected) << c.type;
    }
    GlobalFree(white);
    GlobalFree(black);
}

TEST_F(MaskedPictures, BurnAndGreyCopyEqualNumpy) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    constexpr int kW = 29, kH = 17;
    // A fixed seed, so the C++ side hands the script the same data on each run.
    std::mt19937 random(11);
    std::vector<uint8_t> capture(3 * kW * kH), mask(3 * kW * kH), colour(3 * kW * kH);
    for (auto* v : {&capture, &mask, &colour})
        for (auto& b : *v)
            b = uint8_t(random());
    // Masks mostly of pure bytes either side of the threshold.
    for (std::size_t i = 0; i < mask.size(); i += 3) {
        // A pick of 0 selects the pixel through its first byte at exactly 100, a pick of 1 leaves
        // the second byte random so that it may select or not, and a pick of 2 selects nothing.
        // The expression 101 + b % 155 stays within 101 to 255, always above the threshold.
        const uint8_t pick = uint8_t(random() % 3);
        mask[i] = pick == 0 ? 100 : 101 + mask[i] % 155;
        mask[i + 1] = pick == 1 ? mask[i + 1] : 101 + mask[i + 1] % 155;
        mask[i + 2] = 101 + mask[i + 2] % 155;
    }
    std::vector<uint16_t> sixteen(kW * kH);
    for (auto& v : sixteen)
        v = uint16_t(random());
    // Turns a tightly packed, top-down pixel array into a DIB, so the same arrays can be saved for
    // the script without padding.
    const auto dibOf = [&](const std::vector<uint8_t>& px) {
        return makeDib24(kW, kH, [&](int x, int y) {
            const uint8_t* p = &px[3 * (y * kW + x)];
            return Bgr{p[0], p[1], p[2]};
        });
    };
    const HGLOBAL captureDib = dibOf(capture), maskDib = dibOf(mask);
    const MM_IMAGE_HANDLE plane16 = imageOf(MM_16_BIT_GREY, kW, kH, sixteen);
    const MM_IMAGE_HANDLE burned = rasterkit::PictureToImage(1, captureDib, 0, plane16, maskDib);
    ASSERT_NE(burned, 0u);
    EXPECT_EQ(planeOf<uint16_t>(plane16), sixteen) << "the source image is left alone";
    const MM_IMAGE_HANDLE colourImage = imageOf(MM_24_BIT_COLOUR, kW, kH, colour);
    // An unusual resolution, to see below that the grey copy takes it over from its source.
    MM_SetXres(colourImage, 0.25);
    // An 8-bit mask does not stop the call but burns nothing, so the result is the plain grey copy
    // of the colour image. The script can then check that copy without the capture mixed in.
    const HGLOBAL greyMask = rasterkit::NewDib8(kW, kH, 0);
    const MM_IMAGE_HANDLE grey = rasterkit::PictureToImage(1, captureDib, 0, colourImage, greyMask);
    // The blocks are freed before the next assertion, which would leave the test early on failure.
    for (HGLOBAL b : {captureDib, maskDib, greyMask})
        GlobalFree(b);
    ASSERT_NE(grey, 0u) << "a mask of another depth burns nothing";
    EXPECT_EQ(MM_GetImageType(grey), MM_8_BIT_GREY);
    EXPECT_DOUBLE_EQ(MM_GetXres(grey), 0.25);

    const auto save = [&](const char* name, const void* data, std::size_t bytes) {
        testsupport::writeFile(dir_ / name, std::string(static_cast<const char*>(data), bytes));
    };
    save("capture.raw", capture.data(), capture.size());
    save("mask.raw", mask.data(), mask.size());
    save("colour.raw", colour.data(), colour.size());
    save("sixteen.raw", sixteen.data(), 2 * sixteen.size());
    const auto burnedPlane = planeOf<uint16_t>(burned);
    save("burned.raw", burnedPlane.data(), 2 * burnedPlane.size());
    const auto greyPlane = planeOf<uint8_t>(grey);
    save("grey.raw", greyPlane.data(), greyPlane.size());
    // Rebuilds both results from the saved inputs. A pixel with any mask byte up to 100 takes the
    // capture's average, cut to an integer and multiplied by 257; the others keep the source. The
    // capture is widened first because three bytes can sum to 765, past the range of a byte. A
    // further assertion makes sure the mask selects some pixels but not all, so both outcomes are
    // tested. The grey copy is the weighted sum of blue, green and red, truncated.
    const auto r = testsupport::runPython(R"PY(
import sys, numpy as np
d = sys.argv[1]
shape = (17, 29, 3)
cap = np.fromfile(d + '/capture.raw', np.uint8).reshape(shape).astype(np.int64)
mask = np.fromfile(d + '/mask.raw', np.uint8).reshape(shape)
col = np.fromfile(d + '/colour.raw', np.uint8).reshape(shape).astype(np.float64)
src = np.fromfile(d + '/sixteen.raw', '<u2').reshape(shape[:2])
sel = (mask <= 100).any(axis=2)
g = cap.sum(axis=2) // 3
expected = np.where(sel, g * 257, src)
got = np.fromfile(d + '/burned.raw', '<u2').reshape(shape[:2])
assert (got == expected).all(), np.argwhere(got != expected)[:5]
assert sel.any() and not sel.all()
grey = np.trunc(0.11 * col[..., 0] + 0.59 * col[..., 1] + 0.30 * col[..., 2])
gotgrey = np.fromfile(d + '/grey.raw', np.uint8).reshape(shape[:2])
assert (gotgrey == grey).all(), np.argwhere(gotgrey != grey)[:5]
print('ok')
)PY",
                                          {dir_.path().string()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

TEST_F(MaskedPictures, GreyCopyExamples) {
    const MM_IMAGE_HANDLE image =
        imageOf(MM_24_BIT_COLOUR, 2, 1, std::vector<uint8_t>{100, 100, 100, 255, 0, 0});
    const MM_IMAGE_HANDLE grey = rasterkit::GreyCopy(image);
    ASSERT_NE(grey, 0u);
    EXPECT_EQ(planeOf<uint8_t>(grey), (std::vector<uint8_t>{100, 28}));
    EXPECT_EQ(MM_GetImageType(grey), MM_8_BIT_GREY);
}

TEST_F(MaskedPictures, MismatchedMaskGivesZeroAndLeavesNoImage) {
    const HGLOBAL capture = makeDib24(4, 4, [](int, int) { return Bgr{255, 255, 255}; });
    // One column narrower than the capture and the image, with the height the same, so the width
    // alone must cause the refusal.
    const HGLOBAL small = makeDib24(3, 4, [](int, int) { return Bgr{}; });
    const MM_IMAGE_HANDLE image = create(4, 4, MM_8_BIT_GREY);
    char name[256] = {};
    EXPECT_EQ(rasterkit::PictureToImage(1, capture, 0, image, small), 0u);
    EXPECT_EQ(rasterkit::PictureToImage(0, capture, 0, image, small), 0u);
    // After both refusals the image's name still leads to the image itself.
    EXPECT_EQ(MM_NameToHandle(MM_GetName(image, name)), image);
    GlobalFree(capture);
    GlobalFree(small);
}

TEST_F(MaskedPictures, ModeZeroPutsTheSelectedPictureOverTheRenderedImage) {
    const MM_IMAGE_HANDLE image = imageOf(MM_8_BIT_GREY, 4, 2, std::vector<uint8_t>(8, 50));
    // An identity map and a grey ramp as LUT make the rendered image equal to its stored levels,
    // so the unmasked pixels must come back as 50.
    std::vector<uint8_t> identity(256);
    for (int i = 0; i < 256; ++i)
        identity[i] = uint8_t(i);
    setMap(image, identity);
    MM_LUT grey{};
    for (int i = 0; i < 256; ++i)
        grey.Entry[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    MM_SetLUT(image, grey.Entry);
    MM_SetYres(image, 2.5);
    // Only green is set. The result of 222 shows that mode 0 takes the green byte, where an
    // average of the three would give 74.
    const HGLOBAL capture = makeDib24(4, 2, [](int, int) { return Bgr{0, 222, 0}; });
    const HGLOBAL mask = makeDib24(4, 2, [](int x, int) {
        return x < 2 ? Bgr{0, 0, 0} : Bgr{255, 255, 255};
    });
    const MM_IMAGE_HANDLE result = rasterkit::PictureToImage(0, capture, 0, image, mask);
    GlobalFree(capture);
    GlobalFree(mask);
    ASSERT_NE(result, 0u);
    // The mask is black in the first two columns, so both rows take the capture there and keep the
    // rendered image in the other two.
    EXPECT_EQ(planeOf<uint8_t>(result), (std::vector<uint8_t>{222, 222, 50, 50, 222, 222, 50, 50}));
    EXPECT_DOUBLE_EQ(MM_GetYres(result), 2.5);
}

} // namespace rastertest
