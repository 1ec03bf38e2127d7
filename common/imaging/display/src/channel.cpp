/*
 * Each channel carries five function pointers, set once by Pick from the pixel type, and the
 * header's per-sample calls go straight through them to code compiled for that type. Both table
 * constructors bring the map to the type's index range before Pick runs, because the level kernels
 * index the map without a bound check. A channel with an empty map keeps the functions that write
 * zeros and never touch the map. The kernels only read the channel, so nothing here needs a lock.
 */
#include "display/channel.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "display/padded_map.h"
#include "pixel/pixel_types.h"
#include "pixel/type_sets.h"

namespace display {

namespace {

// The types whose samples have a grey level: every type but the narrow
// binaries, the colours and the 64-bit types. Unknown numbers are read as
// bytes, as the one-byte types are.
template <ImageType T>
constexpr bool kHasLevel =
    !pixel::kNarrowBinaryTypes.contains(T) && !pixel::kColourTypes.contains(T) &&
    !pixel::kSixtyFourBitTypes.contains(T);

// The map index of a sample of type T.
template <ImageType T>
inline std::uint32_t IndexOf(const pixel::FloatScale& scale, pixel::PixelOf<T> v) {
    // Callers use the result as a map index unchecked, so it has to stay inside the type's range:
    // the 12-bit sample 0x1005 becomes 5, the 32-bit sample 70000 becomes 65535.
    if constexpr (T == MM_12_BIT_GREY)
        return v & 0x0FFFu;
    else if constexpr (T == MM_32_BIT_GREY)
        return std::min<std::uint32_t>(v, 65535);
    else if constexpr (std::is_floating_point_v<pixel::PixelOf<T>>)
        return scale.Index(v);
    else
        return v;
}

// An integer type's number is saturated before the conversion, so 300 for 8-bit grey reads entry
// 255 and not 44, its low byte. A float type's number goes to the scale as a double, without being
// rounded to float first.
template <ImageType T> std::uint8_t LevelOfNumber(const Channel& c, double sample) {
    if constexpr (std::is_floating_point_v<pixel::PixelOf<T>>)
        return c.map()[c.floatScale().Index(sample)];
    else
        return c.map()[IndexOf<T>(c.floatScale(), pixel::SaturatePixel<T>(sample))];
}

template <ImageType T>
void NumbersRow(const Channel& c, const double* samples, std::size_t stride, std::size_t n,
                std::uint8_t* levels) {
    // The stride counts doubles, not bytes: 3 takes every third number.
    for (std::size_t i = 0; i < n; ++i)
        levels[i] = LevelOfNumber<T>(c, samples[i * stride]);
}

template <ImageType T>
void LevelRow(const Channel& c, const void* samples, std::size_t n, std::uint8_t* levels) {
    using P = pixel::PixelOf<T>;
    // Samples are read through a typed pointer here, so they must be aligned for P, unlike those
    // of LevelsGathered.
    const P* in = static_cast<const P*>(samples);
    // A store through the byte pointer levels could alias the channel's members; with local copies
    // the compiler need not reload them after each sample.
    const std::uint8_t* map = c.map().data();
    const pixel::FloatScale scale = c.floatScale();
    for (std::size_t i = 0; i < n; ++i)
        levels[i] = map[IndexOf<T>(scale, in[i])];
}

template <ImageType T>
void LevelsGathered(const Channel& c, const void* plane, std::size_t rowStart,
                    const std::int64_t* xs, const std::uint8_t* inside, std::uint32_t n,
                    std::uint8_t* levels) {
    using P = pixel::PixelOf<T>;
    // rowStart and xs count pixels, so both are scaled by the pixel size on a byte pointer.
    const auto* bytes = static_cast<const std::byte*>(plane) + rowStart * sizeof(P);
    const std::uint8_t* map = c.map().data();
    const pixel::FloatScale scale = c.floatScale();
    for (std::uint32_t j = 0; j < n; ++j) {
        // xs[j] is not looked at when inside[j] is 0, so it may then lie outside the plane.
        if (!inside[j]) {
            levels[j] = 0;
            continue;
        }
        // The copy into a local makes the read valid at any address; a typed read would need an
        // aligned plane.
        P v;
        std::memcpy(&v, bytes + std::size_t(xs[j]) * sizeof(P), sizeof(P));
        levels[j] = map[IndexOf<T>(scale, v)];
    }
}

std::uint8_t NoLevel(const Channel&, double) {
    return 0;
}
void NoLevelsOfNumbers(const Channel&, const double*, std::size_t, std::size_t n,
                       std::uint8_t* levels) {
    std::memset(levels, 0, n);
}
void NoLevels(const Channel&, const void*, std::size_t n, std::uint8_t* levels) {
    std::memset(levels, 0, n);
}
void NoLevelsGathered(const Channel&, const void*, std::size_t, const std::int64_t*,
                      const std::uint8_t*, std::uint32_t n, std::uint8_t* levels) {
    std::memset(levels, 0, n);
}

// The field offsets of P find each part, so one body serves every byte order of colour pixel.
template <class P> Bgr ColourOf(const Channel& c, const void* plane, std::size_t i) {
    const auto* at = static_cast<const std::uint8_t*>(plane) + sizeof(P) * i;
    return c.ColourLevels(at[offsetof(P, red)], at[offsetof(P, green)], at[offsetof(P, blue)]);
}
Bgr NoColour(const Channel& c, const void*, std::size_t) {
    return c.ColourLevels(0, 0, 0);
}
Bgr NoMapColour(const Channel&, const void*, std::size_t) {
    return Bgr{};
}

} // namespace

Channel::Channel() {
    Pick();
}

// Padding happens in the delegating call, so the other constructor finds a table of exactly the
// range and moves it.
Channel::Channel(int type, const std::uint8_t* table, std::size_t entries, const RGBQUAD* lut,
                 bool shown, const pixel::FloatRule& rule, double mapMin, double mapMax)
    : Channel(type, PaddedCopy(table, entries, pixel::MapIndexRange(type)), lut, shown, rule,
              mapMin, mapMax) {}

Channel::Channel(int type, std::vector<std::uint8_t> table, const RGBQUAD* lut, bool shown,
                 const pixel::FloatRule& rule, double mapMin, double mapMax)
    : type_(type), shown_(shown), float_(rule, mapMin, mapMax) {
    const std::size_t range = pixel::MapIndexRange(type);
    // A table of the right length is moved without a copy; a longer one is cut and a shorter one
    // padded. An empty one stays empty, which hasMap then reports.
    map_ = table.size() == range ? std::move(table) : PaddedCopy(table.data(), table.size(), range);
    if (lut)
        std::copy_n(lut, lut_.size(), lut_.begin());
    // Pick reads type_ and map_, so it has to come after both are set.
    Pick();
}

void Channel::Pick() {
    // These defaults stay for whatever the code below does not replace; 1- and 4-bit binary and
    // the 64-bit types match neither branch of the visit and so keep level 0.
    level_ = NoLevel;
    numbers_ = NoLevelsOfNumbers;
    row_ = NoLevels;
    gather_ = NoLevelsGathered;
    colour_ = NoMapColour;
    if (map_.empty())
        return;
    colour_ = NoColour;
    const bool known = pixel::VisitPixelType(type_, [this](auto tag) {
        constexpr ImageType kType = decltype(tag)::kType;
        using P = typename decltype(tag)::Pixel;
        if constexpr (kHasLevel<kType>) {
            level_ = LevelOfNumber<kType>;
            numbers_ = NumbersRow<kType>;
            row_ = LevelRow<kType>;
            gather_ = LevelsGathered<kType>;
        } else if constexpr (pixel::kIsColour<P>) {
            colour_ = ColourOf<P>;
        }
    });
    // A type number the visit does not know gets the kernels of 8-bit grey, one byte a sample.
    if (!known) {
        level_ = LevelOfNumber<MM_8_BIT_GREY>;
        numbers_ = NumbersRow<MM_8_BIT_GREY>;
        row_ = LevelRow<MM_8_BIT_GREY>;
        gather_ = LevelsGathered<MM_8_BIT_GREY>;
    }
}

} // namespace display
