// Zeiss LSM files as the reader walks them: the directory chain, tag
// values, the LSM information block and its channel, scan and time stamp
// blocks, and the pixels of one channel plane. Qt-free and store-free, so
// a fuzzer drives the same code; every offset and count from the file is
// bounded by the file's size.
#pragma once

#include "tiff_engine.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace imgio {

constexpr uint16_t kLsmInfoTag = 34412;
constexpr size_t kLsmInfoSize = 512;
constexpr uint32_t kLsmMaxChannels = 8;
constexpr uint16_t kLsmSubfileTypeTag = 254;
constexpr uint16_t kLsmCompressionTag = 259;
constexpr uint16_t kLsmStripOffsetsTag = 273;
constexpr uint16_t kLsmStripByteCountsTag = 279;
constexpr uint32_t kLsmMaxLineScanChannels = 3;

struct LsmDirectory {
    uint32_t offset = 0;
    std::vector<TifEntry> entries;
    const TifEntry* find(uint16_t tag) const;
};

// The 8-byte header and the directory chain in file order, each directory's
// entries read by the TIFF engine. False when the file is not a
// little-endian TIFF or a directory of the chain (its entries and the next
// directory's offset) cannot be read whole; a chain that leads back to a
// directory already read ends there.
bool lsmReadDirectories(TifIo& io, std::vector<LsmDirectory>& out);

// Up to `limit` values of a tag, by its type (1- and 2-byte types at their
// size, every other type as 4-byte values; inline when they fit the value
// field); fewer when they pass the end of
// the file. Empty when the directory lacks the tag.
std::vector<uint32_t> lsmTagValues(TifIo& io, const LsmDirectory& dir, uint16_t tag,
                                   uint32_t limit = kLsmMaxChannels);
// The first value of a tag, or `absent`.
uint32_t lsmTagValue(TifIo& io, const LsmDirectory& dir, uint16_t tag, uint32_t absent);
// The first BitsPerSample value, 0 when absent. Older writers keep two
// 16-bit values at an offset although they fit the value field.
uint32_t lsmBitsPerSample(TifIo& io, const LsmDirectory& dir);

struct LsmInfo {
    int32_t sizeX = 0, sizeY = 0, sizeZ = 0, channels = 0, times = 0, dataType = 0;
    double voxelX = 0, voxelY = 0, voxelZ = 0;
    uint32_t colourBlock = 0, scanInfo = 0, timeStamps = 0;
};
// From tag 34412 of the directory; all zero when the tag is absent (short
// reads leave the rest zero).
LsmInfo lsmReadInfo(TifIo& io, const LsmDirectory& first);

struct LsmChannels {
    std::vector<std::string> names;                     // at most 8, each at most 3 characters
    std::vector<std::array<uint8_t, 3>> colours;        // red, green, blue per channel
    std::array<int32_t, kLsmMaxChannels> wavelengths{}; // nanometres
};
// Colours of at most maxColours channels, names of at most 8.
void lsmReadNamesAndColours(TifIo& io, uint32_t block, uint32_t maxColours, LsmChannels& out);
void lsmReadWavelengths(TifIo& io, uint32_t scanInfo, LsmChannels& out);
std::vector<double> lsmReadTimeStamps(TifIo& io, uint32_t block);

// The pixel layout the samples give; refused (0 bytes) for sizes the
// reader has no pixel type for.
struct LsmSamples {
    int32_t pixelType = 0;
    uint32_t bytes = 0;
    double mapMax = 0;
};
LsmSamples lsmSampleLayout(uint32_t bitsPerSample, int32_t dataType);

// True when the file can hold an image of imageBytes whose planes take
// planeBytes and rows rowBytes: the first directory's first strip holds the
// first row (plain data) or, LZW coded, the first plane within the codec's
// largest ratio, and the whole file every plane.
bool lsmDataFits(TifIo& io, const LsmDirectory& first, uint64_t rowBytes, uint64_t planeBytes,
                 uint64_t imageBytes);

// One channel plane of a directory into a leaf of planeBytes bytes:
// plain (`lzw` false) or as one whole LZW strip with the differencing
// undone. Bytes the file does not give stay as they were.
void lsmReadPlainPlane(TifIo& io, uint64_t offset, uint8_t* leaf, size_t planeBytes);
void lsmReadLzwPlane(TifIo& io, uint32_t offset, uint32_t byteCount, uint32_t width,
                     uint32_t height, uint32_t sampleBytes, bool undoDifferencing, uint8_t* leaf,
                     std::vector<uint8_t>& scratch);

// The TIFF engine's LZW decoder over a whole strip, fresh for the strip:
// codes most significant bit first, widths 9 to 12 switching one code
// early, entries up to 4095, stopping at EOI, at the bit limit, at the end
// of the input or when the output is full. Codes no table entry backs end
// the strip. Returns the bytes written.
size_t lsmDecodeLzw(const uint8_t* in, size_t inBytes, uint64_t bitLimit, uint8_t* out,
                    size_t outBytes);
// Horizontal differencing undone, row by row, on 1- or 2-byte values.
void lsmUndoDifferencing(uint8_t* plane, uint32_t width, uint32_t height, uint32_t sampleBytes);

} // namespace imgio
