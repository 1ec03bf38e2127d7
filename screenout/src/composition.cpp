/*
 * Turns source rows into blue, green, red bytes by sending samples through per-channel level maps
 * and LUTs. prepare fills the records that composeRow reads and release empties them, so a row
 * composed before prepare or after release is black. composeRow picks its path by pixel type and
 * columns: consecutive 16-bit columns go to the row kernel, colour pixels are mapped by component,
 * a single channel is looked up directly, and several channels are summed in wide lanes and then
 * cut.
 */
#include "composition.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "channel_maps.h"
#include "compose_rows.h"
#include "pixel/pixel_types.h"
#include "pixel/type_sets.h"

namespace screenout {

// Begins by releasing, so a composer can be prepared again without keeping records of the former
// image.
bool Composer::prepare(const CompositionSource& source) {
    release();
    source_ = source;
    const int count = source.multi ? std::clamp(source.channelCount, 1, kMaxChannels) : 1;
    try {
        for (int i = 0; i < count; ++i) {
            MM_VECTOR at = source.position;
            // A channelDim outside 2 to 9 leaves the position unchanged, so all records then use
            // the same one.
            if (source.multi && source.channelDim >= 2 && source.channelDim < 10)
                at.Position[source.channelDim] = std::uint32_t(i);
            ChannelRecord& r = records_[i];
            r.plane.emplace(source.image, at);
            auto map = PaddedMap(source.image, at, source.type);
            // Thrown as a PlaneError so that a missing table takes the same clean-up path as a
            // plane that cannot be had.
            if (!map)
                throw pixel::PlaneError(pixel::PlaneFailure::LockFailed, "no map table");
            double mapMin = 0, mapMax = 0;
            MM_GetChannelMapMin(source.image, at, &mapMin);
            MM_GetChannelMapMax(source.image, at, &mapMax);
            MM_LUT lut{};
            if (!MM_GetChannelLUT(source.image, at, lut.Entry))
                throw pixel::PlaneError(pixel::PlaneFailure::LockFailed, "no LUT");
            // In multi-channel mode a null shown array hides all channels; in single-channel mode
            // the flags are not read.
            const bool shown = !source.multi || (source.shown && source.shown[i]);
            r.channel = display::Channel(source.type, std::move(*map), lut.Entry, shown,
                                         pixel::kSpanFloatRule, mapMin, mapMax);
            for (int k = 0; k < 256; ++k) {
                const RGBQUAD& q = lut.Entry[k];
                r.wide[k] = std::uint64_t(q.rgbBlue) | std::uint64_t(q.rgbGreen) << 16 |
                            std::uint64_t(q.rgbRed) << 32;
                r.packed[k] = std::uint32_t(q.rgbBlue) | std::uint32_t(q.rgbGreen) << 8 |
                              std::uint32_t(q.rgbRed) << 16;
            }
            // Counted only once the record is complete, since composeRow reads records below
            // prepared_ without further checks.
            prepared_ = i + 1;
        }
    } catch (const pixel::PlaneError&) {
        release();
        return false;
    }
    return true;
}

// Clears the whole array and not just the first prepared_ records: when prepare fails at record i,
// that record may already hold a plane while prepared_ is still i.
void Composer::release() {
    for (ChannelRecord& r : records_) {
        r.plane.reset();
        r.channel = display::Channel();
        std::fill(std::begin(r.wide), std::end(r.wide), 0);
        std::fill(std::begin(r.packed), std::end(r.packed), 0);
    }
    prepared_ = 0;
}

void Composer::composeRow(std::int64_t y, const std::int64_t* xs, std::uint32_t n,
                          std::uint8_t* out) const {
    // scratch_ is shared by callers of this overload, so two threads must not use it on one
    // composer at the same time.
    composeRow(y, xs, n, out, scratch_);
}

void Composer::composeRow(std::int64_t y, const std::int64_t* xs, std::uint32_t n,
                          std::uint8_t* out, RowScratch& scratch) const {
    // 64-bit pixels have no display level: they compose black.
    if (prepared_ == 0 || y < 0 || y >= std::int64_t(source_.height) ||
        pixel::kSixtyFourBitTypes.contains(source_.type)) {
        std::memset(out, 0, std::size_t(n) * 3);
        return;
    }
    const std::size_t rowStart = std::size_t(y) * source_.width;
    // Unzoomed 16-bit rows, the views' common case, read straight from the
    // planes: no column table, no inside test and no stored partial sums.
    bool run = source_.type == MM_16_BIT_GREY && n > 0 && xs[0] >= 0 &&
               xs[n - 1] < std::int64_t(source_.width);
    // The ends are already known to be inside the image; if the columns also rise by one each,
    // those between are inside too. Columns 10, 11, 12 pass, while 10, 10, 11 from a magnified
    // view fail at the second and take the general path.
    if (run) {
        // Tested without stopping early, so the loop runs in vectors.
        bool gap = false;
        for (std::uint32_t j = 0; j < n; ++j)
            gap |= xs[j] != xs[0] + std::int64_t(j);
        run = !gap;
    }
    if (run) {
        ChannelRow16 rows[kMaxChannels];
        int count = 0;
        for (int c = 0; c < prepared_; ++c) {
            const ChannelRecord& r = records_[c];
            if (!r.channel.shown())
                continue;
            rows[count++] = {reinterpret_cast<const std::uint16_t*>(r.plane->bytes()) + rowStart +
                                 std::size_t(xs[0]),
                             r.channel.map().data(), r.packed};
        }
        // The kernel reads its first channel unconditionally, so a row with all channels hidden
        // must be blackened here.
        if (count == 0)
            std::memset(out, 0, std::size_t(n) * 3);
        else
            ComposeRow16Kernel()(rows, count, n, out);
        return;
    }
    // The colour and single-channel paths write only columns inside the image, so the others stay
    // black from this fill.
    std::memset(out, 0, std::size_t(n) * 3);
    scratch.inside.resize(n);
    for (std::uint32_t j = 0; j < n; ++j)
        scratch.inside[j] = xs[j] >= 0 && xs[j] < std::int64_t(source_.width);
    // The shown flags play no part for colour pixels.
    if (pixel::IsColourType(source_.type)) {
        // All three components come from record 0, the one prepared in
        // either mode.
        const ChannelRecord& r = records_[0];
        for (std::uint32_t j = 0; j < n; ++j)
            if (scratch.inside[j]) {
                const display::Bgr bgr =
                    r.channel.ColourLevelsAt(r.plane->bytes(), rowStart + std::size_t(xs[j]));
                out[3 * j] = bgr.blue;
                out[3 * j + 1] = bgr.green;
                out[3 * j + 2] = bgr.red;
            }
        return;
    }
    scratch.levels.resize(n);
    if (!source_.multi) {
        const ChannelRecord& r = records_[0];
        r.channel.LevelsAt(r.plane->bytes(), rowStart, xs, scratch.inside.data(), n,
                           scratch.levels.data());
        for (std::uint32_t j = 0; j < n; ++j)
            if (scratch.inside[j]) {
                const display::Bgr bgr = r.channel.Colour(scratch.levels[j]);
                out[3 * j] = bgr.blue;
                out[3 * j + 1] = bgr.green;
                out[3 * j + 2] = bgr.red;
            }
        return;
    }
    // assign, unlike resize, also zeroes the sums left by the previous row in this scratch.
    scratch.sums.assign(n, 0);
    std::uint64_t* __restrict sum = scratch.sums.data();
    for (int c = 0; c < prepared_; ++c) {
        const ChannelRecord& r = records_[c];
        if (!r.channel.shown())
            continue;
        r.channel.LevelsAt(r.plane->bytes(), rowStart, xs, scratch.inside.data(), n,
                           scratch.levels.data());
        const std::uint8_t* __restrict level = scratch.levels.data();
        const std::uint8_t* __restrict keep = scratch.inside.data();
        // The flag decides whether a level counts, so a column outside adds nothing whatever its
        // level entry holds.
        for (std::uint32_t j = 0; j < n; ++j)
            sum[j] += keep[j] ? r.wide[level[j]] : 0;
    }
    // The cut comes only after all channels are added. Blue values 200 and 100 make 300 in the low
    // lane and give 255; in 8-bit lanes they would have left 44 and carried into green. Sixteen
    // channels reach at most 16 x 255 = 4080, well within a lane.
    for (std::uint32_t j = 0; j < n; ++j) {
        const std::uint64_t v = sum[j];
        out[3 * j] = std::uint8_t(std::min<std::uint64_t>(v & 0xFFFF, 255));
        out[3 * j + 1] = std::uint8_t(std::min<std::uint64_t>((v >> 16) & 0xFFFF, 255));
        out[3 * j + 2] = std::uint8_t(std::min<std::uint64_t>((v >> 32) & 0xFFFF, 255));
    }
}

// Goes through the overload with the shared scratch, so its threading rule applies here too. Red
// 1, green 2, blue 3 give 65536 + 512 + 3 = 66051; a pixel outside the image gives 0.
std::uint32_t ComposedPixel(const Composer& composer, std::int64_t x, std::int64_t y) {
    std::uint8_t bgr[3];
    composer.composeRow(y, &x, 1, bgr);
    return std::uint32_t(bgr[2]) << 16 | std::uint32_t(bgr[1]) << 8 | bgr[0];
}

} // namespace screenout
