// Named sets of the store's pixel types: the groups of types that code
// picks out ("the byte grey types", "the reversed colours"), each defined
// once, from the per-type facts of pixel_types.h where a fact decides it and
// listed with its meaning where none does.
//
// A set answers contains(type) for a run-time type number and in constant
// expressions, so the same set serves a test on a header's type and an
// `if constexpr` over the tag VisitPixelType hands out:
//
//   if (!pixel::kByteOrWordGreyTypes.contains(MM_GetImageType(image)))
//       return false;
//   pixel::VisitPixelType(type, [&](auto tag) {
//       if constexpr (pixel::kWordGreyTypes.contains(decltype(tag)::kType))
//           ...
//   });
//
//   set                     types
//   kNarrowBinaryTypes      1- and 4-bit binary
//   kBinaryTypes            1-, 4- and 8-bit binary
//   kByteGreyTypes          8-bit binary, 8-bit grey
//   kWordGreyTypes          12-bit grey, 16-bit grey
//   kByteOrWordGreyTypes    the four above
//   kGreyLevelTypes         8-, 12-, 16-bit grey
//   kValueIndexedGreyTypes  8-bit binary, 8-, 12-, 16-, 32-bit grey
//   kToolTypes              8-bit binary, 8-, 12-, 16-bit grey, 24-bit colour,
//                           32-bit float
//   kToolGreyTypes          kToolTypes but 24-bit colour
//   kToolIntegerTypes       kToolTypes but 32-bit float
//   kSixtyFourBitTypes      64-bit grey, 64-bit float, 64-bit complex
//   kColourTypes            24-, 32-bit colour and reversed colour
//   kBgrColourTypes         24-, 32-bit colour
//   kReversedColourTypes    24-, 32-bit reversed colour
//   kWideColourTypes        36-, 48-bit colour and reversed colour
//   kAllColourTypes         kColourTypes and kWideColourTypes
#pragma once

#include "pixel/pixel_types.h"

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace pixel {

class TypeSet {
public:
    constexpr TypeSet() = default;
    constexpr TypeSet(std::initializer_list<ImageType> types) {
        for (ImageType type : types)
            bits_ |= BitOf(type);
    }

    // The types whose PixelTag satisfies `fact` (a function of the tag that
    // answers a bool in a constant expression).
    template <class Fact> static constexpr TypeSet Where(Fact fact) {
        TypeSet set;
        for (int type = 0; type < kPixelTypeCount; ++type)
            VisitPixelType(type, [&](auto tag) {
                if (fact(tag))
                    set.bits_ |= BitOf(type);
            });
        return set;
    }

    // Whether the number is a type of the set: false for a number that is
    // no pixel type.
    constexpr bool contains(int type) const { return (bits_ & BitOf(type)) != 0; }
    constexpr int size() const { return std::popcount(bits_); }

    friend constexpr TypeSet operator|(TypeSet a, TypeSet b) { return TypeSet(a.bits_ | b.bits_); }
    // The types of a that are not in b.
    friend constexpr TypeSet operator-(TypeSet a, TypeSet b) { return TypeSet(a.bits_ & ~b.bits_); }
    friend constexpr bool operator==(TypeSet, TypeSet) = default;

private:
    explicit constexpr TypeSet(std::uint32_t bits) : bits_(bits) {}
    static constexpr std::uint32_t BitOf(int type) {
        return type >= 0 && type < kPixelTypeCount ? std::uint32_t{1} << type : 0;
    }

    std::uint32_t bits_ = 0;
};

// The types whose C++ pixel is one of Pixels.
template <class... Pixels> constexpr TypeSet TypesWithPixel() {
    return TypeSet::Where(
        [](auto tag) { return (std::is_same_v<typename decltype(tag)::Pixel, Pixels> || ...); });
}

// 1- and 4-bit binary: fewer bits than the byte the store gives each pixel,
// so they have no level to show or measure.
inline constexpr TypeSet kNarrowBinaryTypes{MM_1_BIT_BINARY, MM_4_BIT_BINARY};
inline constexpr TypeSet kBinaryTypes = kNarrowBinaryTypes | TypeSet{MM_8_BIT_BINARY};

// The grey types whose whole byte is the value: 8-bit binary and 8-bit
// grey (the narrow binaries take a byte too, but not as their value).
inline constexpr TypeSet kByteGreyTypes{MM_8_BIT_BINARY, MM_8_BIT_GREY};
// The grey types kept in 16-bit words: 12- and 16-bit grey.
inline constexpr TypeSet kWordGreyTypes = TypesWithPixel<std::uint16_t>();
inline constexpr TypeSet kByteOrWordGreyTypes = kByteGreyTypes | kWordGreyTypes;
// The grey types that hold intensity levels over their type's range, one
// histogram bin or map entry per level: 8-, 12- and 16-bit grey. Binary
// images are left out.
inline constexpr TypeSet kGreyLevelTypes = kByteOrWordGreyTypes - kBinaryTypes;
// The integer grey types whose value indexes their display map, so that the
// map is built level by level: the byte and word greys (12-bit through its
// low 12 bits) and 32-bit grey (held at the map's last entry).
inline constexpr TypeSet kValueIndexedGreyTypes = kByteOrWordGreyTypes | TypeSet{MM_32_BIT_GREY};

// The six types the imaging tools (operations, filters, measurements,
// charts) work on: the byte and word greys, 24-bit colour and 32-bit float.
inline constexpr TypeSet kToolTypes =
    kByteOrWordGreyTypes | TypeSet{MM_24_BIT_COLOUR, MM_32_BIT_FLOAT};
inline constexpr TypeSet kToolGreyTypes = kToolTypes - TypeSet{MM_24_BIT_COLOUR};
inline constexpr TypeSet kToolIntegerTypes = kToolTypes - TypeSet{MM_32_BIT_FLOAT};

// The types of 64-bit pixels: 64-bit grey, float and complex.
inline constexpr TypeSet kSixtyFourBitTypes =
    TypeSet::Where([](auto tag) { return sizeof(typename decltype(tag)::Pixel) == 8; });

// The four colour types with channels (IsColourType), by their byte order:
// blue first as the store's own colour, red first as its reversed colour.
inline constexpr TypeSet kColourTypes =
    TypeSet::Where([](auto tag) { return kIsColour<typename decltype(tag)::Pixel>; });
inline constexpr TypeSet kBgrColourTypes = TypesWithPixel<Bgr24, Bgra32>();
inline constexpr TypeSet kReversedColourTypes = TypesWithPixel<Rgb24, Rgba32>();
// The 36- and 48-bit colours, in either order: three channels of 12 or 16
// bits, which the store keeps as one byte a pixel.
inline constexpr TypeSet kWideColourTypes{MM_36_BIT_COLOUR, MM_36_BIT_REVCOLOUR, MM_48_BIT_COLOUR,
                                          MM_48_BIT_REVCOLOUR};
// Every colour type, the wide ones with their three-part map among them.
inline constexpr TypeSet kAllColourTypes = kColourTypes | kWideColourTypes;

} // namespace pixel
