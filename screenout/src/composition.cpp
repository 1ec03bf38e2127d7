#include "composition.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "channel_maps.h"
#include "compose_rows.h"
#include "pixel/pixel_types.h"

namespace screenout {

namespace {

// 64-bit pixels have no display level: they compose black.
bool IsBlackType(int type) {
    return type == MM_64_BIT_GREY || type == MM_64_BIT_FLOAT || type == MM_64_BIT_COMPLEX;
}

// Display levels of the grey pixels at rowStart + xs[j] for the columns
// marked inside, one pass per row with the type chosen once.
template <class Read>
void LevelsOf(const ChannelRecord& r, std::size_t rowStart, const std::int64_t* xs,
              const std::uint8_t* inside, std::uint32_t n, std::uint8_t* levels, Read read) {
    const std::uint8_t* map = r.map.data();
    const std::byte* p = r.plane->bytes();
    for (std::uint32_t j = 0; j < n; ++j)
        levels[j] = inside[j] ? map[read(p, rowStart + std::size_t(xs[j]))] : 0;
}

std::uint8_t ByteAt(const std::byte* p, std::size_t i) {
    return std::to_integer<std::uint8_t>(p[i]);
}

void Levels(const ChannelRecord& r, int type, std::size_t rowStart, const std::int64_t* xs,
            const std::uint8_t* inside, std::uint32_t n, std::uint8_t* levels) {
    // The type's level reader, chosen once for the row: no level for
    // 1 and 4-bit binary; 12 and 16-bit grey as value AND the type's
    // maximum; 32-bit grey at most 65535; float scaled over the map range;
    // one byte otherwise.
    const bool known = pixel::VisitPixelType(type, [&](auto tag) {
        using Tag = decltype(tag);
        using P = typename Tag::Pixel;
        constexpr ImageType kType = Tag::kType;
        if constexpr (kType == MM_1_BIT_BINARY || kType == MM_4_BIT_BINARY) {
            std::memset(levels, 0, n);
        } else if constexpr (kType == MM_12_BIT_GREY || kType == MM_16_BIT_GREY) {
            LevelsOf(r, rowStart, xs, inside, n, levels, [](const std::byte* p, std::size_t i) {
                std::uint16_t v;
                std::memcpy(&v, p + 2 * i, 2);
                return v & P(Tag::kMaximum);
            });
        } else if constexpr (kType == MM_32_BIT_GREY) {
            LevelsOf(r, rowStart, xs, inside, n, levels, [](const std::byte* p, std::size_t i) {
                std::uint32_t v;
                std::memcpy(&v, p + 4 * i, 4);
                return std::min<std::uint32_t>(v, 65535);
            });
        } else if constexpr (kType == MM_32_BIT_FLOAT) {
            const double low = r.mapMin, scale = r.floatScale;
            LevelsOf(r, rowStart, xs, inside, n, levels,
                     [low, scale](const std::byte* p, std::size_t i) -> std::size_t {
                         float f;
                         std::memcpy(&f, p + 4 * i, 4);
                         const double k = (double(f) - low) * scale;
                         if (!(k > 0))
                             return 0;
                         return k > 65535 ? 65535 : std::size_t(k);
                     });
        } else {
            LevelsOf(r, rowStart, xs, inside, n, levels, ByteAt);
        }
    });
    if (!known)
        LevelsOf(r, rowStart, xs, inside, n, levels, ByteAt);
}

// Blue, green, red of a colour pixel through the three parts of the map.
void ColourPixel(const ChannelRecord& r, int type, std::size_t i, std::uint8_t* out) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(r.plane->bytes());
    std::uint8_t red = 0, green = 0, blue = 0;
    pixel::VisitPixelType(type, [&](auto tag) {
        using P = typename decltype(tag)::Pixel;
        if constexpr (pixel::kIsColour<P>) {
            const std::uint8_t* at = p + sizeof(P) * i;
            red = at[offsetof(P, red)];
            green = at[offsetof(P, green)];
            blue = at[offsetof(P, blue)];
        }
    });
    out[0] = r.map[512 + blue];
    out[1] = r.map[256 + green];
    out[2] = r.map[red];
}

} // namespace

bool Composer::prepare(const CompositionSource& source) {
    release();
    source_ = source;
    const int count = source.multi ? std::clamp(source.channelCount, 1, kMaxChannels) : 1;
    try {
        for (int i = 0; i < count; ++i) {
            MM_VECTOR at = source.position;
            if (source.multi && source.channelDim >= 2 && source.channelDim < 10)
                at.Position[source.channelDim] = std::uint32_t(i);
            ChannelRecord& r = records_[i];
            r.plane.emplace(source.image, at);
            auto map = PaddedMap(source.image, at, source.type);
            if (!map)
                throw pixel::PlaneError(pixel::PlaneFailure::LockFailed, "no map table");
            r.map = std::move(*map);
            MM_GetChannelMapMin(source.image, at, &r.mapMin);
            MM_GetChannelMapMax(source.image, at, &r.mapMax);
            const double span = r.mapMax - r.mapMin;
            r.floatScale = span > 0.00001 ? 65535.0 / span : 1.0;
            if (!MM_GetChannelLUT(source.image, at, r.lut.Entry))
                throw pixel::PlaneError(pixel::PlaneFailure::LockFailed, "no LUT");
            for (int k = 0; k < 256; ++k) {
                const RGBQUAD& q = r.lut.Entry[k];
                r.wide[k] = std::uint64_t(q.rgbBlue) | std::uint64_t(q.rgbGreen) << 16 |
                            std::uint64_t(q.rgbRed) << 32;
                r.packed[k] = std::uint32_t(q.rgbBlue) | std::uint32_t(q.rgbGreen) << 8 |
                              std::uint32_t(q.rgbRed) << 16;
            }
            prepared_ = i + 1;
        }
    } catch (const pixel::PlaneError&) {
        release();
        return false;
    }
    return true;
}

void Composer::release() {
    for (ChannelRecord& r : records_) {
        r.plane.reset();
        r.map.clear();
        r.mapMin = r.mapMax = 0;
        r.floatScale = 1.0;
        r.lut = MM_LUT{};
        std::fill(std::begin(r.wide), std::end(r.wide), 0);
        std::fill(std::begin(r.packed), std::end(r.packed), 0);
    }
    prepared_ = 0;
}

void Composer::composeRow(std::int64_t y, const std::int64_t* xs, std::uint32_t n,
                          std::uint8_t* out) const {
    composeRow(y, xs, n, out, scratch_);
}

void Composer::composeRow(std::int64_t y, const std::int64_t* xs, std::uint32_t n,
                          std::uint8_t* out, RowScratch& scratch) const {
    if (prepared_ == 0 || y < 0 || y >= std::int64_t(source_.height) || IsBlackType(source_.type)) {
        std::memset(out, 0, std::size_t(n) * 3);
        return;
    }
    const std::size_t rowStart = std::size_t(y) * source_.width;
    // Unzoomed 16-bit rows, the views' common case, read straight from the
    // planes: no column table, no inside test and no stored partial sums.
    bool run = source_.type == MM_16_BIT_GREY && n > 0 && xs[0] >= 0 &&
               xs[n - 1] < std::int64_t(source_.width);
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
            if (source_.multi && (!source_.shown || !source_.shown[c]))
                continue;
            const ChannelRecord& r = records_[c];
            rows[count++] = {reinterpret_cast<const std::uint16_t*>(r.plane->bytes()) + rowStart +
                                 std::size_t(xs[0]),
                             r.map.data(), r.packed};
        }
        if (count == 0)
            std::memset(out, 0, std::size_t(n) * 3);
        else
            ComposeRow16Kernel()(rows, count, n, out);
        return;
    }
    std::memset(out, 0, std::size_t(n) * 3);
    scratch.inside.resize(n);
    for (std::uint32_t j = 0; j < n; ++j)
        scratch.inside[j] = xs[j] >= 0 && xs[j] < std::int64_t(source_.width);
    if (pixel::IsColourType(source_.type)) {
        // All three components come from record 0, the one prepared in
        // either mode.
        for (std::uint32_t j = 0; j < n; ++j)
            if (scratch.inside[j])
                ColourPixel(records_[0], source_.type, rowStart + std::size_t(xs[j]), out + 3 * j);
        return;
    }
    scratch.levels.resize(n);
    if (!source_.multi) {
        const ChannelRecord& r = records_[0];
        Levels(r, source_.type, rowStart, xs, scratch.inside.data(), n, scratch.levels.data());
        for (std::uint32_t j = 0; j < n; ++j)
            if (scratch.inside[j]) {
                const RGBQUAD& q = r.lut.Entry[scratch.levels[j]];
                out[3 * j] = q.rgbBlue;
                out[3 * j + 1] = q.rgbGreen;
                out[3 * j + 2] = q.rgbRed;
            }
        return;
    }
    scratch.sums.assign(n, 0);
    std::uint64_t* __restrict sum = scratch.sums.data();
    for (int c = 0; c < prepared_; ++c) {
        if (!source_.shown || !source_.shown[c])
            continue;
        const ChannelRecord& r = records_[c];
        Levels(r, source_.type, rowStart, xs, scratch.inside.data(), n, scratch.levels.data());
        const std::uint8_t* __restrict level = scratch.levels.data();
        const std::uint8_t* __restrict keep = scratch.inside.data();
        for (std::uint32_t j = 0; j < n; ++j)
            sum[j] += keep[j] ? r.wide[level[j]] : 0;
    }
    for (std::uint32_t j = 0; j < n; ++j) {
        const std::uint64_t v = sum[j];
        out[3 * j] = std::uint8_t(std::min<std::uint64_t>(v & 0xFFFF, 255));
        out[3 * j + 1] = std::uint8_t(std::min<std::uint64_t>((v >> 16) & 0xFFFF, 255));
        out[3 * j + 2] = std::uint8_t(std::min<std::uint64_t>((v >> 32) & 0xFFFF, 255));
    }
}

std::uint32_t ComposedPixel(const Composer& composer, std::int64_t x, std::int64_t y) {
    std::uint8_t bgr[3];
    composer.composeRow(y, &x, 1, bgr);
    return std::uint32_t(bgr[2]) << 16 | std::uint32_t(bgr[1]) << 8 | bgr[0];
}

} // namespace screenout
