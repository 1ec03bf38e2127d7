// One plane in display bytes: grey through the image's map table, colour
// with red and blue exchanged. The row kernels here serve every writer that
// stores what the display shows (8-bit TIFF slices, bitmaps, AVI frames).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imgio {

// A map table with every index of a sample range present: entries past the
// table's end repeat its last one, so the row kernels below index it with
// no bound per pixel. Made once per plane; the table itself when it is long
// enough. An empty table gives no data.
class PaddedMapTable {
public:
    PaddedMapTable(const uint8_t* table, size_t tableSize, size_t range);
    PaddedMapTable(const PaddedMapTable&) = delete;
    PaddedMapTable& operator=(const PaddedMapTable&) = delete;
    const uint8_t* data() const { return data_; }

private:
    std::vector<uint8_t> storage_;
    const uint8_t* data_ = nullptr;
};

// Integer samples (masked) through a table of at least mask + 1 entries.
void mapU16Row(const uint16_t* in, size_t n, uint16_t mask, const uint8_t* padded, uint8_t* out);
// Float samples through a table of 65536 entries: (v - min) x 65280 /
// (max - min) truncated (span 1 when min = max), 0 below min, 65535 above
// max, NaN 0.
void mapFloatRow(const float* in, size_t n, double min, double max, const uint8_t* padded,
                 uint8_t* out);

// One row of any grey type in display bytes: 8-bit samples straight through
// the table, 12 and 16-bit masked, float scaled as above. `type` is the
// image's ImageType; colour types are not grey and are the caller's.
void mapGreyRow(int type, const uint8_t* in, size_t n, uint16_t mask, double min, double max,
                const uint8_t* padded, uint8_t* out);

// The same for a plane of `height` rows of `width` samples one after
// another; the rows of a large plane are shared among the row-band pool's
// threads. `threads` 0 chooses by the plane's size, 1 keeps the caller's
// thread alone.
void mapU16Plane(const uint16_t* in, uint32_t width, uint32_t height, uint16_t mask,
                 const uint8_t* padded, uint8_t* out, unsigned threads);
void mapFloatPlane(const float* in, uint32_t width, uint32_t height, double min, double max,
                   const uint8_t* padded, uint8_t* out, unsigned threads);

// The same for a table of any length, every index clamped to its last
// entry (the table is padded on each call: for single rows).
void convertFloatRow(const float* in, size_t n, double min, double max, const uint8_t* table,
                     size_t tableSize, uint8_t* out);
void convertU16Row(const uint16_t* in, size_t n, uint16_t mask, const uint8_t* table,
                   size_t tableSize, uint8_t* out);

} // namespace imgio
