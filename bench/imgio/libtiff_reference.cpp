// libtiff's strip reading and writing for the whole-image benchmarks.
#include "libtiff_reference.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace libtiffreference {

// Decoding and encoding each pass every plane through one reused plane-sized buffer, so both
// directions pay for a memcpy per plane on top of libtiff's strip work. Decoding walks the
// directories in file order and fills the buffer strip by strip; encoding cuts the buffer into
// strips and closes each plane with its own directory.
int64_t decodePlanes(const char* path, uint16_t* planes, size_t planePixels, uint32_t maxPlanes) {
    TIFF* t = TIFFOpen(path, "r");
    if (!t)
        return -1;
    std::vector<uint16_t> plane(planePixels);
    int64_t read = 0;
    do {
        // Checked before a plane is decoded, so a limit of 0 returns 0 and planes past the limit
        // are never touched.
        if (static_cast<uint32_t>(read) >= maxPlanes)
            break;
        auto* at = reinterpret_cast<uint8_t*>(plane.data());
        const size_t bytes = planePixels * 2;
        size_t done = 0;
        for (uint32_t s = 0; s < TIFFNumberOfStrips(t) && done < bytes; ++s) {
            // The room left in the buffer caps each strip, so a directory larger than planePixels
            // cannot write past its end.
            const tmsize_t n = TIFFReadEncodedStrip(t, s, at + done, tmsize_t(bytes - done));
            if (n < 0) {
                TIFFClose(t);
                return -1;
            }
            done += size_t(n);
        }
        std::memcpy(planes + size_t(read) * planePixels, plane.data(), bytes);
        ++read;
    } while (TIFFReadDirectory(t));
    TIFFClose(t);
    return read;
}

bool encodePlanes(const char* path, const uint16_t* planes, uint32_t width, uint32_t height,
                  uint32_t count, bool lzw) {
    TIFF* t = TIFFOpen(path, "w");
    if (!t)
        return false;
    const size_t planePixels = size_t{width} * height;
    // Width 512 gives 8192 / 1024 = 8 rows; above 4096 the division gives 0, so it is raised to
    // one row.
    const uint32_t rowsPerStrip = std::max<uint32_t>(8192 / (2 * width), 1);
    std::vector<uint16_t> plane(planePixels);
    bool ok = true;
    for (uint32_t z = 0; z < count && ok; ++z) {
        std::memcpy(plane.data(), planes + z * planePixels, planePixels * 2);
        // Writing a directory starts a fresh one, so the tags are set again for each plane.
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, z == 0 ? 0 : FILETYPE_PAGE);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_COMPRESSION, lzw ? COMPRESSION_LZW : COMPRESSION_NONE);
        // The predictor tag belongs to the LZW codec, so it is set only after the compression.
        if (lzw)
            TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        const size_t stripBytes = size_t{rowsPerStrip} * width * 2;
        auto* bytes = reinterpret_cast<uint8_t*>(plane.data());
        for (uint32_t s = 0; s < TIFFNumberOfStrips(t) && ok; ++s) {
            const size_t at = size_t{s} * stripBytes;
            // The last strip may be short: 512 x 100 has 102400 bytes, so strip 12 starts at 98304
            // and holds 4096.
            const size_t n = std::min(stripBytes, planePixels * 2 - at);
            ok = TIFFWriteEncodedStrip(t, s, bytes + at, tmsize_t(n)) >= 0;
        }
        ok = ok && TIFFWriteDirectory(t) == 1;
    }
    TIFFClose(t);
    return ok;
}

} // namespace libtiffreference
