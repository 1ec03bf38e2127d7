/*
 * Checks how shown channels are added up into 24-bit pixels. One test runs each row kernel variant
 * on random channels and compares it with a plain sum worked out pixel by pixel. The other
 * composes a whole image on one thread, checks sample pixels against ComposedPixel, then demands
 * the same bytes from other thread counts. The generators have fixed seeds, so a failure comes
 * back with the same data.
 */
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "compose_rows.h"
#include "display_bitmaps.h"
#include "store_fixture.h"

namespace composition_test {

// Channels of 16-bit samples with random maps and LUTs; the LUT colours of
// channel 1 are all 255, so that any sum with it saturates.
struct Channels {
    // The outer index is the channel in all three. rows() hands out raw pointers into these
    // vectors, so a Channels object must outlive the rows taken from it.
    std::vector<std::vector<std::uint16_t>> samples;
    std::vector<std::vector<std::uint8_t>> maps;
    std::vector<std::vector<std::uint32_t>> luts;

    Channels(int count, std::size_t width, std::mt19937& random) {
        for (int c = 0; c < count; ++c) {
            samples.emplace_back(width);
            for (auto& v : samples.back())
                v = std::uint16_t(random());
            maps.emplace_back(65536);
            for (auto& m : maps.back())
                m = std::uint8_t(random());
            luts.emplace_back(256);
            for (auto& l : luts.back())
                l = c == 1 ? 0xFFFFFF : std::uint32_t(random()) & 0xFFFFFF;
        }
    }
    std::vector<screenout::ChannelRow16> rows() const {
        std::vector<screenout::ChannelRow16> r;
        for (std::size_t c = 0; c < samples.size(); ++c)
            r.push_back({samples[c].data(), maps[c].data(), luts[c].data()});
        return r;
    }
    // The total of the channels' colours cut at 255, blue, green, red.
    std::vector<std::uint8_t> expected() const {
        std::vector<std::uint8_t> out;
        for (std::size_t j = 0; j < samples[0].size(); ++j)
            for (int shift = 0; shift < 24; shift += 8) {
                // Each sample picks a map level, and the level picks a LUT colour, of which the
                // shift takes one byte. The sum is held in 32 bits so that sixteen channels at
                // 255, 4080 in all, do not wrap before the cut.
                std::uint32_t total = 0;
                for (std::size_t c = 0; c < samples.size(); ++c)
                    total += luts[c][maps[c][samples[c][j]]] >> shift & 0xFF;
                out.push_back(std::uint8_t(std::min<std::uint32_t>(total, 255)));
            }
        return out;
    }
};

TEST(ComposeRowVariants, GiveTheTotalCutAt255AndWriteNoFurther) {
    const auto variants = screenout::ComposeRow16Variants();
    ASSERT_FALSE(variants.empty());
    std::mt19937 random(11);
    // Widths around the vector steps and the kernels' blocks of pixels.
    for (const std::size_t width : {1, 2, 7, 8, 9, 15, 16, 17, 23, 31, 33, 1023, 1024, 1025, 2051})
        for (const int count : {1, 2, 3, 4, 16}) {
            const Channels channels(count, width, random);
            const auto rows = channels.rows();
            const auto expected = channels.expected();
            for (const auto& variant : variants) {
                SCOPED_TRACE(testing::Message()
                             << instruction_set::InstructionSetName(variant.level) << " width "
                             << width << " channels " << count);
                // The 64 bytes of 0xA5 after the row are a guard: a kernel that stores a whole
                // vector beyond the last pixel changes them, and the second check below fails.
                std::vector<std::uint8_t> out(3 * width + 64, 0xA5);
                variant.kernel(rows.data(), count, width, out.data());
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
                EXPECT_TRUE(std::all_of(out.begin() + std::ptrdiff_t(3 * width), out.end(),
                                        [](std::uint8_t b) { return b == 0xA5; }));
            }
        }
}

class Composition : public screenouttest::StoreTest {
protected:
    // A w x h image of `channels` planes along dimension 2, random samples,
    // maps and LUTs.
    MM_IMAGE_HANDLE channelImage(std::uint32_t w, std::uint32_t h, std::uint32_t channels,
                                 int type) {
        const MM_IMAGE_HANDLE image = channelStack(w, h, channels, type);
        if (image == 0)
            return 0;
        std::mt19937 random(13);
        // One map entry for each value a sample can have, so that no random sample falls outside
        // the table.
        const std::size_t mapSize = type == MM_16_BIT_GREY ? 65536 : 256;
        for (std::uint32_t c = 0; c < channels; ++c) {
            MM_VECTOR at{};
            at.Position[2] = c;
            if (type == MM_16_BIT_GREY) {
                std::vector<std::uint16_t> plane(std::size_t(w) * h);
                for (auto& v : plane)
                    v = std::uint16_t(random());
                fill(image, plane, at);
            } else {
                std::vector<std::uint8_t> plane(std::size_t(w) * h);
                for (auto& v : plane)
                    v = std::uint8_t(random());
                fill(image, plane, at);
            }
            std::vector<std::uint8_t> map(mapSize);
            for (auto& m : map)
                m = std::uint8_t(random());
            setMap(image, map, at);
            MM_LUT lut{};
            // Colour parts stay below 160 so that sums fall on both sides of the cut: 159 + 159 =
            // 318 becomes 255, while 70 + 80 = 150 is kept.
            for (auto& e : lut.Entry)
                e = RGBQUAD{std::uint8_t(random() % 160), std::uint8_t(random() % 160),
                            std::uint8_t(random() % 160), 0};
            setLut(image, lut, at);
        }
        return image;
    }
};

TEST_F(Composition, RowBandsOnThreadsGiveTheSameBytes) {
    // Over a million pixels, which the composition splits by rows by
    // default; 16-bit rows take the row kernels, 8-bit ones the general
    // path with its working rows per thread.
    const std::int32_t shown[screenout::kMaxChannels] = {1, 0, 1, 1};
    for (const int type : {MM_16_BIT_GREY, MM_8_BIT_GREY}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        // 1031 x 1027 is 1,058,837 pixels, a little above 2 to the power 20 (1,048,576).
        const std::uint32_t w = 1031, h = 1027;
        const MM_IMAGE_HANDLE image = channelImage(w, h, 4, type);
        ASSERT_NE(image, 0u);
        screenout::CompositionSource source;
        source.image = image;
        source.type = type;
        source.width = w;
        source.height = h;
        source.channelDim = 2;
        source.channelCount = 4;
        source.multi = true;
        // The zero at index 1 hides that channel, so three of the four are added. The entries past
        // the fourth are zero too.
        source.shown = shown;
        // The image composed on a single thread is the reference for the runs below.
        const HGLOBAL one = screenout::ComposeBitmap(source, 0, 1);
        ASSERT_NE(one, 0u);
        const auto a = bytes(one);
        GlobalFree(one);
        screenout::Composer composer;
        ASSERT_TRUE(composer.prepare(source));
        // Rows are padded to four bytes: 1031 x 3 = 3093 becomes 3096.
        const std::size_t stride = (3 * w + 3) & ~std::size_t{3};
        for (const std::int64_t x : {0, 1, 500, 1030})
            for (const std::int64_t y : {0, 513, 1026}) {
                const std::uint32_t pixel = screenout::ComposedPixel(composer, x, y);
                // Skips the 40-byte header and counts rows from the bottom, so y = 0 reads row
                // 1026 of the block. The bytes lie blue, green, red, while ComposedPixel has red
                // in bits 16 to 23, hence the shifts in the comparison.
                const std::uint8_t* p = a.data() + 40 + std::size_t(h - 1 - y) * stride + 3 * x;
                EXPECT_EQ(pixel, std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0])
                    << x << ", " << y;
            }
        // 0 leaves the number of threads to the composition, 4 asks for a split whatever the size.
        // The comparison takes in the whole block, header and row padding included.
        for (const unsigned threads : {0u, 4u}) {
            const HGLOBAL many = screenout::ComposeBitmap(source, 0, threads);
            ASSERT_NE(many, 0u);
            EXPECT_EQ(a, bytes(many)) << threads << " threads";
            GlobalFree(many);
        }
    }
}

} // namespace composition_test
