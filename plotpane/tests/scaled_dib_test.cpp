// The keyed row of the scaled bitmap's composition against the plain rule,
// for every width around the four-pixel steps and words whose only set bits
// are the unused top byte (black, so keyed out).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "scaled_dib.h"

namespace {

TEST(ScaledDib, KeyedRowsTakeTheOverlayWhereItIsNotBlack) {
    std::mt19937 random(5);
    const std::uint32_t words[] = {0x00000000u, 0xFF000000u, 0x01000000u, 0x00000001u,
                                   0x00FFFFFFu, 0xFF800000u, 0x00008000u};
    for (std::size_t width = 0; width <= 13; ++width) {
        std::vector<std::uint32_t> plane(width), overlay(width), out(width, 0xDEADBEEFu);
        for (std::size_t x = 0; x < width; ++x) {
            plane[x] = std::uint32_t(random());
            overlay[x] = words[random() % std::size(words)];
        }
        plotpane::KeyRow(out.data(), plane.data(), overlay.data(), width);
        for (std::size_t x = 0; x < width; ++x)
            EXPECT_EQ(out[x], (overlay[x] & 0x00FFFFFFu) != 0 ? overlay[x] : plane[x])
                << width << " " << x;
        // In place over the plane row.
        std::vector<std::uint32_t> inPlace = plane;
        plotpane::KeyRow(inPlace.data(), inPlace.data(), overlay.data(), width);
        EXPECT_EQ(inPlace, out);
    }
}

} // namespace
