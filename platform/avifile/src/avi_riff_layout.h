// The records of a RIFF AVI 1.0 file, as they lie on disk (little-endian,
// packed): the main header "avih", a stream header "strh" and an entry of
// the "idx1" index. A stream's "strf" is a BITMAPINFOHEADER and its colour
// table for video.
#pragma once

#include "platform/avifile.h"

#include <cstdint>

namespace platform::avi {

#pragma pack(push, 1)

struct MainHeader {
    DWORD microSecPerFrame;
    DWORD maxBytesPerSec;
    DWORD paddingGranularity;
    DWORD flags;
    DWORD totalFrames;
    DWORD initialFrames;
    DWORD streams;
    DWORD suggestedBufferSize;
    DWORD width;
    DWORD height;
    DWORD reserved[4];
};

struct StreamHeader {
    FOURCC type;
    FOURCC handler;
    DWORD flags;
    WORD priority;
    WORD language;
    DWORD initialFrames;
    DWORD scale;
    DWORD rate;
    DWORD start;
    DWORD length;
    DWORD suggestedBufferSize;
    DWORD quality;
    DWORD sampleSize;
    std::int16_t frame[4]; // left, top, right, bottom
};

struct IndexEntry {
    FOURCC id;
    DWORD flags;
    DWORD offset; // of the chunk's header, from the "movi" type or the file start
    DWORD size;
};

#pragma pack(pop)

static_assert(sizeof(MainHeader) == 56);
static_assert(sizeof(StreamHeader) == 56);
static_assert(sizeof(IndexEntry) == 16);
static_assert(sizeof(BITMAPINFOHEADER) == 40);

inline constexpr DWORD kHasIndex = 0x10; // main header flag: "idx1" follows "movi"

inline constexpr FOURCC kRiff = MakeFourCC('R', 'I', 'F', 'F');
inline constexpr FOURCC kList = MakeFourCC('L', 'I', 'S', 'T');
inline constexpr FOURCC kAvi = MakeFourCC('A', 'V', 'I', ' ');
inline constexpr FOURCC kHdrl = MakeFourCC('h', 'd', 'r', 'l');
inline constexpr FOURCC kAvih = MakeFourCC('a', 'v', 'i', 'h');
inline constexpr FOURCC kStrl = MakeFourCC('s', 't', 'r', 'l');
inline constexpr FOURCC kStrh = MakeFourCC('s', 't', 'r', 'h');
inline constexpr FOURCC kStrf = MakeFourCC('s', 't', 'r', 'f');
inline constexpr FOURCC kMovi = MakeFourCC('m', 'o', 'v', 'i');
inline constexpr FOURCC kRec = MakeFourCC('r', 'e', 'c', ' ');
inline constexpr FOURCC kIdx1 = MakeFourCC('i', 'd', 'x', '1');
inline constexpr FOURCC kUncompressedFrame = MakeFourCC('0', '0', 'd', 'b');

// Bytes of one row of a DIB: bits per pixel x width rounded up to 4 bytes.
inline std::uint64_t dibRowBytes(std::uint64_t width, unsigned bits) {
    return (width * bits + 31) / 32 * 4;
}

} // namespace platform::avi
