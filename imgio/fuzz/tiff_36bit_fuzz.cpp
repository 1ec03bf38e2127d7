// TIFF files from outside as the 36-bit colour reader takes them: the
// strips of every directory unpacked into red, green and blue planes.
#include "fuzz_bound.h"
#include "tiff_unpack36.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    imgio::TifHandle* h = imgio::TIFOpenMemory(data, size, "fuzz.tif");
    if (!h)
        return 0;
    const uint32_t width = h->dir.imageWidth;
    const uint32_t height = h->dir.imageLength;
    const uint64_t pixels = uint64_t{width} * height;
    // The order matters: stripOffsets must be non-empty before its first entry is read, and
    // plainDataFits must pass before accepted, which aborts on an image beyond its bound. At 8
    // bytes a pixel the 16 MiB budget admits 2097152 pixels.
    if (pixels > 0 && !h->dir.stripOffsets.empty() &&
        imgio::plainDataFits(size, h->dir.stripOffsets[0], imgio::packed36RowBytes(width)) &&
        fuzzbound::accepted(pixels * 6, size, uint64_t{height} * 3, imgio::DataCoding::Plain,
                            pixels * 8)) {
        std::vector<uint16_t> r(pixels), g(pixels), b(pixels);
        uint16_t* const planes[3] = {r.data(), g.data(), b.data()};
        std::vector<uint8_t> buffer;
        for (int d = 0; d < 8; ++d) {
            // The planes keep the first directory's size while TIFReadDirectory replaces h->dir,
            // so a directory of another width is skipped, as is one whose strip would unpack from
            // over 64 MiB.
            if (h->dir.imageWidth == width &&
                uint64_t{h->dir.rowsPerStrip} * imgio::packed36RowBytes(width) <= (64u << 20))
                imgio::read36BitStrips(*h, width, height, planes, buffer);
            if (!imgio::TIFReadDirectory(*h))
                break;
        }
    }
    imgio::TIFClose(h);
    return 0;
}
