// ICS data samples into plane pixels, with the running value range the
// reader gives the image's map.
#pragma once

#include <cstddef>
#include <cstdint>

namespace imgio {

// How the file holds one sample and what the plane keeps of it.
enum class IcsSampleKind {
    Byte,           // 8 bits -> 8-bit grey
    Word,           // 16 bits little-endian -> 16-bit grey
    WordSwapped,    // 16 bits big-endian
    LongLow,        // 32-bit integer little-endian -> its low 16 bits
    LongLowSwapped, // 32-bit integer big-endian -> its low 16 bits
    Float,          // 32-bit IEEE little-endian -> float
    FloatSwapped,   // 32-bit IEEE big-endian
};

// The kind for the header's bits and format; false for bits the reader
// does not take (anything but 8, 16 and 32).
bool icsSampleKind(int64_t bits, bool isReal, bool swapped, IcsSampleKind& kind);
size_t icsFileSampleBytes(IcsSampleKind kind);
size_t icsPlaneSampleBytes(IcsSampleKind kind);
// True when the file's bytes are the plane's bytes (no conversion).
bool icsSamplesAsStored(IcsSampleKind kind);

struct IcsRange {
    double min = 1073741824.0;
    double max = -1073741824.0;
};

// Converts `samples` file samples into plane pixels (the two may be the
// same memory for kinds stored as they are) and widens the range.
void icsConvertSamples(IcsSampleKind kind, const uint8_t* file, size_t samples, uint8_t* plane,
                       IcsRange& range);

} // namespace imgio
