/*
 * Runs the plane conversion on small images with known contents and compares the resulting DIBs
 * with values worked out in the tests. Most go through DM_UpdateCurrentDIB; the thread test calls
 * screenout::UpdateCurrentDib, which takes a thread count. They cover pixel layouts, float
 * scaling, padded and rebuilt maps, the reuse and freeing of blocks, size limits and row bands.
 * The tone-scale override is shared by the whole process, so the fixture clears it after each
 * test.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "display/dib_shape.h"
#include "plane_to_dib.h"
#include "screenout/screenout.h"
#include "store_fixture.h"
#include "tonescale_seam.h"

namespace conversion_test {

using screenouttest::scrambledMap;

class Conversion : public screenouttest::StoreTest {
protected:
    void TearDown() override {
        // The rebuild test installs pointers to its own local tables. Clearing them here, which
        // also happens after a failed ASSERT, keeps later tests from calling through them.
        screenout::SetToneScaleCalls(nullptr);
        StoreTest::TearDown();
    }
    static BITMAPINFOHEADER header(const std::vector<uint8_t>& dib) {
        BITMAPINFOHEADER h{};
        std::memcpy(&h, dib.data(), sizeof h);
        return h;
    }
};

TEST_F(Conversion, EightBitRowsAreCopiedAndMappedThroughTheColourTable) {
    const MM_IMAGE_HANDLE image = create(5, 3, MM_8_BIT_GREY);
    ASSERT_NE(image, 0u);
    std::vector<uint8_t> plane(15);
    // The values run from 0 to 14 x 17 = 238 without a repeat, so a swapped row or column shows.
    for (int i = 0; i < 15; ++i)
        plane[i] = uint8_t(i * 17);
    fill(image, plane);
    const MM_LUT lut = rampLut();
    setLut(image, lut);
    const auto map = scrambledMap(256);
    setMap(image, map);

    const HGLOBAL dib = DM_UpdateCurrentDIB(image, MM_VECTOR{}, 0);
    ASSERT_NE(dib, 0u);
    const auto b = bytes(dib);
    // Header, 256 colours of four bytes, and three rows of 5 pixels padded to 8 bytes.
    ASSERT_EQ(b.size(), 40u + 1024 + 8 * 3);
    const BITMAPINFOHEADER h = header(b);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 5);
    EXPECT_EQ(h.biHeight, 3);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biCompression, BI_RGB);
    EXPECT_EQ(h.biSizeImage, 24u);
    EXPECT_EQ(h.biClrUsed, 256u);
    EXPECT_EQ(h.biClrImportant, 256u);
    for (int i = 0; i < 256; ++i) {
        RGBQUAD q;
        std::memcpy(&q, b.data() + 40 + 4 * i, 4);
        // The map acts through the colour table here, while the pixels below must still be the
        // source bytes. A conversion that mapped both would fail the row check.
        const RGBQUAD& want = lut.Entry[map[i]];
        ASSERT_EQ(std::memcmp(&q, &want, 4), 0) << "colour " << i;
    }
    for (int r = 0; r < 3; ++r) {
        // Rows are stored bottom up: source row 0 begins 16 bytes into the pixels and row 2 at
        // their start.
        const uint8_t* row = b.data() + 40 + 1024 + 8 * (2 - r);
        EXPECT_EQ(std::memcmp(row, plane.data() + 5 * r, 5), 0) << "row " << r;
        EXPECT_EQ(row[5] | row[6] | row[7], 0) << "padding of row " << r;
    }
    GlobalFree(dib);
}

// One pixel of each type through a known table: the DIB's bytes of the
// first pixel.
TEST_F(Conversion, EveryPixelTypeWritesItsBytes) {
    struct Case {
        const char* what;
        int type;
        std::vector<uint8_t> pixel; // the source pixel's bytes
        std::size_t mapSize;
        WORD bits;
        std::vector<uint8_t> want; // the DIB pixel's bytes
    };
    // The level expected at map index i; it has to follow the same formula as scrambledMap, which
    // fills the map below. Index 0x123 is 291, and 291 x 7 + 3 = 2040 leaves 248.
    const auto m = [](std::size_t i) { return uint8_t((i * 7 + 3) % 256); };
    // Source samples are little-endian: {0x23, 0xF1} is 0xF123, which the 12-bit mask cuts to
    // 0x123. A colour map holds red levels from 0, green from 256 and blue from 512, so blue 1
    // reads m(513) = 3594 mod 256 = 10. The 64-bit type still gets a DIB, but its pixel stays 0.
    const Case cases[] = {
        {"12-bit 0xF123 reads map[0x123]", MM_12_BIT_GREY, {0x23, 0xF1}, 4096, 8, {m(0x123)}},
        {"16-bit 0xBEEF", MM_16_BIT_GREY, {0xEF, 0xBE}, 65536, 8, {m(0xBEEF)}},
        {"24-bit colour blue 1 green 2 red 3",
         MM_24_BIT_COLOUR,
         {1, 2, 3},
         768,
         24,
         {m(512 + 1), m(256 + 2), m(3)}},
        {"24-bit reversed red 3 green 2 blue 1",
         MM_24_BIT_REVCOLOUR,
         {3, 2, 1},
         768,
         24,
         {m(512 + 1), m(256 + 2), m(3)}},
        {"32-bit colour, byte 3 untouched",
         MM_32_BIT_COLOUR,
         {1, 2, 3, 99},
         768,
         32,
         {m(512 + 1), m(256 + 2), m(3), 0}},
        {"32-bit reversed: red, green, blue as the masks say",
         MM_32_BIT_REVCOLOUR,
         {3, 2, 1, 99},
         768,
         32,
         {m(3), m(256 + 2), m(512 + 1), 0}},
        {"64-bit grey is not converted", MM_64_BIT_GREY, {1, 2, 3, 4, 5, 6, 7, 8}, 256, 8, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MM_IMAGE_HANDLE image = create(1, 1, c.type);
        ASSERT_NE(image, 0u);
        fill(image, c.pixel);
        setMap(image, scrambledMap(c.mapSize));
        setLut(image, rampLut());
        const HGLOBAL dib = DM_UpdateCurrentDIB(image, MM_VECTOR{}, 0);
        ASSERT_NE(dib, 0u);
        const auto b = bytes(dib);
        const BITMAPINFOHEADER h = header(b);
        EXPECT_EQ(h.biBitCount, c.bits);
        const std::size_t colours = c.bits == 8 ? 256 : 0;
        EXPECT_EQ(h.biClrUsed, colours);
        // Offset of the first pixel: 1064 behind a colour table, 40 without one, and 52 once the
        // masks of the reversed 32-bit type are added.
        std::size_t at = 40 + 4 * colours;
        if (c.type == MM_32_BIT_REVCOLOUR) {
            EXPECT_EQ(h.biCompression, BI_BITFIELDS);
            DWORD masks[3];
            std::memcpy(masks, b.data() + 40, sizeof masks);
            // The masks come in the order red, green, blue. Red in the lowest bits means that it
            // is the first byte of the pixel in memory, which agrees with the wanted bytes of this
            // case.
            EXPECT_EQ(masks[0], 0x000000FFu);
            EXPECT_EQ(masks[1], 0x0000FF00u);
            EXPECT_EQ(masks[2], 0x00FF0000u);
            at += 12;
        } else {
            EXPECT_EQ(h.biCompression, BI_RGB);
        }
        ASSERT_GE(b.size(), at + c.want.size());
        // For the 32-bit types this covers the fourth byte too: it must be 0 although the source
        // has 99 there.
        EXPECT_EQ(std::vector<uint8_t>(b.begin() + long(at), b.begin() + long(at + c.want.size())),
                  c.want);
        if (c.bits == 8) { // the grey types' colour table is the LUT itself
            const MM_LUT lut = rampLut();
            EXPECT_EQ(std::memcmp(b.data() + 40, lut.Entry, 1024), 0);
        }
        GlobalFree(dib);
        MM_DeleteImage(image);
    }
}

TEST_F(Conversion, FloatValuesIndexTheMapFromItsRange) {
    struct Case {
        double low, high;
        float value;
        std::size_t index;
    };
    // The index is (value - low) x 65280 / (high - low): 15 in 10..20 gives 5 x 65280 / 10 =
    // 32640. The exact maximum gives 65280, and a value above it goes straight to 65535. With
    // equal limits, 10 gives 0 and 11, being above the maximum, gives 65535.
    const Case cases[] = {
        {10, 20, 20.0f, 65280},
        {10, 20, 20.5f, 65535},
        {10, 20, 9.9f, 0},
        {10, 20, 15.0f, 32640},
        {10, 20, std::numeric_limits<float>::quiet_NaN(), 0},
        {10, 20, std::numeric_limits<float>::infinity(), 65535},
        {10, 10, 10.0f, 0},
        {10, 10, 11.0f, 65535},
        {0, 3, 1.0f, 21760}, // 1 x 65280 / 3, truncated
    };
    // Modulo 251 the expected indices 0, 21760, 32640, 65280 and 65535 read the levels 0, 174, 10,
    // 20 and 24, so a wrong index shows. Modulo 256, the indices 0, 21760 and 65280 would all read
    // 0.
    std::vector<uint8_t> map(65536);
    for (std::size_t i = 0; i < map.size(); ++i)
        map[i] = uint8_t(i % 251);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.low << ".." << c.high);
        const MM_IMAGE_HANDLE image = create(1, 1, MM_32_BIT_FLOAT);
        ASSERT_NE(image, 0u);
        fill(image, std::vector<float>{c.value});
        setMap(image, map);
        setRange(image, c.low, c.high);
        const HGLOBAL dib = DM_UpdateCurrentDIB(image, MM_VECTOR{}, 0);
        ASSERT_NE(dib, 0u);
        EXPECT_EQ(bytes(dib)[40 + 1024], map[c.index]);
        GlobalFree(dib);
        MM_DeleteImage(image);
    }
}

TEST_F(Conversion, IndicesPastAShortTableRepeatItsLastEntry) {
    // A 12-bit image with the 10-bit state has 1024 entries, a 16-bit image
    // with the 14-bit state 16384; brighter pixels take the last one.
    struct Case {
        int type;
        std::size_t mapSize;
        uint16_t value;
    } const cases[] = {{MM_12_BIT_GREY, 1024, 0x0FFF}, {MM_16_BIT_GREY, 16384, 0xFFFF}};
    for (const Case& c : cases) {
        const MM_IMAGE_HANDLE image = create(2, 1, c.type);
        ASSERT_NE(image, 0u);
        // The second pixel, 5, lies inside the short table and shows that the stored entries are
        // kept as well.
        fill(image, std::vector<uint16_t>{c.value, 5});
        const auto map = scrambledMap(c.mapSize);
        // MapSizeFits accepts both sizes, so the table is padded as it stands and no rebuild is
        // asked for.
        setMap(image, map);
        const HGLOBAL dib = DM_UpdateCurrentDIB(image, MM_VECTOR{}, 0);
        ASSERT_NE(dib, 0u);
        const auto b = bytes(dib);
        EXPECT_EQ(b[40 + 1024], map.back()) << c.type;
        EXPECT_EQ(b[40 + 1024 + 1], map[5]) << c.type;
        GlobalFree(dib);
        MM_DeleteImage(image);
    }
}

// A global because the callback below must convert to a plain function pointer, and a lambda that
// captures cannot.
int g_rebuilds = 0;

TEST_F(Conversion, AStaleTableIsRebuiltAndAMissingOneBuilt) {
    const MM_IMAGE_HANDLE image = create(2, 1, MM_16_BIT_GREY);
    ASSERT_NE(image, 0u);
    fill(image, std::vector<uint16_t>{40000, 7});
    // 256 entries is not a size MapSizeFits takes for 16-bit grey, so PaddedMap calls the builder.
    setMap(image, scrambledMap(256)); // left from an 8-bit type
    screenout::ToneScaleCalls calls;
    // Gives the image a full table whose level is the high byte of the index, which tells it apart
    // from the scrambled one: 40000 reads 156. It must store the table in the image, since
    // PaddedMap ignores the returned handle and looks the map up again.
    calls.initialiseChannelMap = [](MM_IMAGE_HANDLE im, MM_VECTOR at) -> MM_HANDLE {
        ++g_rebuilds;
        if (MM_SetChannelMap(im, at, 65536) != 1)
            return 0;
        const MM_HANDLE h = MM_GetChannelMap(im, at);
        auto* p = static_cast<uint8_t*>(MM_Lock(h, 0));
        for (int i = 0; i < 65536; ++i)
            p[i] = uint8_t(i >> 8);
        MM_Unlock(h, MM_UNLOCK_WRITTEN_NOW);
        return h;
    };
    screenout::SetToneScaleCalls(&calls);
    g_rebuilds = 0;
    HGLOBAL dib = DM_UpdateCurrentDIB(image, MM_VECTOR{}, 0);
    ASSERT_NE(dib, 0u);
    EXPECT_EQ(g_rebuilds, 1);
    EXPECT_EQ(bytes(dib)[40 + 1024], 40000 >> 8);
    // The rebuilt table stays with the image.
    dib = DM_UpdateCurrentDIB(image, MM_VECTOR{}, dib);
    // Still 1, because the table now found has 65536 entries, which fits the type.
    EXPECT_EQ(g_rebuilds, 1);
    // No table at all: built the same way.
    ASSERT_EQ(MM_SetChannelMap(image, MM_VECTOR{}, 0), 1);
    dib = DM_UpdateCurrentDIB(image, MM_VECTOR{}, dib);
    ASSERT_NE(dib, 0u);
    EXPECT_EQ(g_rebuilds, 2);
    GlobalFree(dib);

    // Without the mapping library a stale table is padded, a missing one
    // fails.
    screenout::ToneScaleCalls none;
    // A table of null pointers still counts as an override, so the real library is not consulted
    // even where it is installed.
    screenout::SetToneScaleCalls(&none);
    setMap(image, scrambledMap(256));
    dib = DM_UpdateCurrentDIB(image, MM_VECTOR{}, 0);
    ASSERT_NE(dib, 0u);
    // Pixel 40000 lies past the 256 stored entries and so takes the last of them.
    EXPECT_EQ(bytes(dib)[40 + 1024], scrambledMap(256).back());
    ASSERT_EQ(MM_SetChannelMap(image, MM_VECTOR{}, 0), 1);
    EXPECT_EQ(DM_UpdateCurrentDIB(image, MM_VECTOR{}, dib), 0u);
    EXPECT_EQ(GlobalSize(dib), 0u); // freed
}

TEST_F(Conversion, ABlockIsReusedOnlyWhenItsHeaderAndSizeFit) {
    const MM_IMAGE_HANDLE image = create(6, 4, MM_8_BIT_GREY);
    const MM_IMAGE_HANDLE wider = create(7, 4, MM_8_BIT_GREY);
    const MM_IMAGE_HANDLE colour = create(6, 4, MM_24_BIT_COLOUR);
    ASSERT_TRUE(image && wider && colour);
    setMap(image, scrambledMap(256));
    setMap(wider, scrambledMap(256));
    setMap(colour, scrambledMap(768));

    const HGLOBAL first = DM_UpdateCurrentDIB(image, MM_VECTOR{}, 0);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(DM_UpdateCurrentDIB(image, MM_VECTOR{}, first), first);
    // Widths 6 and 7 both pad to rows of 8 bytes, so the two blocks are equally long and the
    // header alone tells them apart.
    const HGLOBAL other = DM_UpdateCurrentDIB(wider, MM_VECTOR{}, first);
    EXPECT_NE(other, first);
    // A size of 0 shows that the handle is no longer valid: the old block was freed, not leaked.
    EXPECT_EQ(GlobalSize(first), 0u);
    const HGLOBAL deeper = DM_UpdateCurrentDIB(colour, MM_VECTOR{}, other);
    EXPECT_NE(deeper, other);
    EXPECT_EQ(GlobalSize(other), 0u);
    GlobalFree(deeper);

    // A block whose header fits but which is too short for the rows is not
    // written into: it is replaced.
    const HGLOBAL good = DM_UpdateCurrentDIB(image, MM_VECTOR{}, 0);
    const auto b = bytes(good);
    // Room for the header and the colour table, but not for the 4 x 8 = 32 bytes of pixels.
    const HGLOBAL shortBlock = GlobalAlloc(GHND, 40 + 1024);
    std::memcpy(GlobalLock(shortBlock), b.data(), 40 + 1024);
    GlobalUnlock(shortBlock);
    const HGLOBAL replaced = DM_UpdateCurrentDIB(image, MM_VECTOR{}, shortBlock);
    EXPECT_NE(replaced, shortBlock);
    EXPECT_EQ(GlobalSize(shortBlock), 0u);
    EXPECT_EQ(bytes(replaced), b);
    GlobalFree(good);
    GlobalFree(replaced);
}

TEST_F(Conversion, FailuresFreeTheGivenBlockExceptForImageZero) {
    const MM_IMAGE_HANDLE image = create(4, 4, MM_8_BIT_GREY);
    ASSERT_NE(image, 0u);
    setMap(image, scrambledMap(256));
    const HGLOBAL dib = DM_UpdateCurrentDIB(image, MM_VECTOR{}, 0);
    // This call must leave the block alive, since the failing call further down hands the same one
    // over to be freed.
    EXPECT_EQ(DM_UpdateCurrentDIB(0, MM_VECTOR{}, dib), 0u);
    EXPECT_EQ(GlobalSize(dib), 24u * 0 + 40 + 1024 + 16); // left alone
    MM_VECTOR outside{};
    outside.Position[2] = 5; // no such plane
    EXPECT_EQ(DM_UpdateCurrentDIB(image, outside, dib), 0u);
    EXPECT_EQ(GlobalSize(dib), 0u);
    EXPECT_EQ(DM_UpdateCurrentDIB_ptr(image, nullptr, 0), 0u);
}

TEST_F(Conversion, SizesAreComputedWithoutOverflow) {
    // 65535 x 4 bytes x 65535 rows is 17,179,344,900, which does not fit in 32 bits and must be
    // refused instead of wrapping to a small size.
    EXPECT_FALSE(display::DisplayDibShape(MM_32_BIT_COLOUR, 65535, 65535)); // rows past 4 GiB
    EXPECT_FALSE(display::DisplayDibShape(MM_8_BIT_GREY, 65536, 1));
    EXPECT_FALSE(display::DisplayDibShape(MM_8_BIT_GREY, 0, 1));
    // 40000 is a multiple of four, so the rows have no padding and the size is simply 40000 x
    // 40000.
    const auto big = display::DisplayDibShape(MM_8_BIT_GREY, 40000, 40000);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->imageBytes, 1600000000u);
    EXPECT_EQ(big->total, 40u + 1024 + 1600000000u);
}

TEST_F(Conversion, RowBandsOnThreadsGiveTheSameBytes) {
    // Widths that leave 0 to 3 pixels after the last group of four; planes
    // of a million pixels and more, which the conversion splits by rows.
    struct Case {
        std::uint32_t width, height;
        int type;
    };
    // The widths leave 2, 3, 1 and 3 pixels after the groups of four, and the smallest plane has
    // 1,051,630 pixels.
    for (const Case c : {Case{1030, 1021, MM_16_BIT_GREY}, Case{1027, 1031, MM_16_BIT_GREY},
                         Case{1025, 1029, MM_12_BIT_GREY}, Case{1031, 1024, MM_12_BIT_GREY}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " type " << c.type);
        const MM_IMAGE_HANDLE image = create(c.width, c.height, c.type);
        ASSERT_NE(image, 0u);
        std::vector<uint16_t> plane(std::size_t(c.width) * c.height);
        // Taking bits 16 to 31 of the product scatters neighbouring samples over the 16-bit range,
        // yet gives the same plane on each run: sample 1 is 0x9E37.
        for (std::size_t i = 0; i < plane.size(); ++i)
            plane[i] = uint16_t(i * 2654435761u >> 16);
        fill(image, plane);
        const std::size_t mapSize = c.type == MM_12_BIT_GREY ? 4096 : 65536;
        setMap(image, scrambledMap(mapSize));
        const HGLOBAL one = screenout::UpdateCurrentDib(image, MM_VECTOR{}, 0, 1);
        ASSERT_NE(one, 0u);
        const auto a = bytes(one);
        // Source row 0 is the DIB's last row.
        const std::size_t stride = (c.width + 3) & ~std::size_t{3};
        const std::size_t last = 40 + 1024 + (c.height - 1) * stride;
        // The 12-bit samples have their top four bits set at random as well: 0x9E37 must look up
        // entry 0xE37.
        const unsigned mask = c.type == MM_12_BIT_GREY ? 0x0FFF : 0xFFFF;
        // Checks the first pixel, the last of the first group of four, and the last of the row,
        // which falls in the remainder.
        for (std::size_t x : {std::size_t{0}, std::size_t{3}, std::size_t{c.width - 1}})
            EXPECT_EQ(a[last + x], scrambledMap(mapSize)[plane[x] & mask]) << x;
        // Host threads converting at once, each with the row pool asked for:
        // one has the pool, the others convert alone; all bytes agree.
        std::vector<HGLOBAL> dibs(4, 0);
        {
            // The threads are joined when this vector goes out of scope, so the handles are all
            // written before they are read below. Each thread writes its own element of a vector
            // that no longer grows, so they need no lock.
            std::vector<std::jthread> hosts;
            for (HGLOBAL& dib : dibs)
                hosts.emplace_back(
                    [&dib, image] { dib = screenout::UpdateCurrentDib(image, MM_VECTOR{}, 0, 4); });
        }
        for (const HGLOBAL dib : dibs) {
            ASSERT_NE(dib, 0u);
            EXPECT_EQ(a, bytes(dib));
            GlobalFree(dib);
        }
        GlobalFree(one);
    }
}

} // namespace conversion_test
