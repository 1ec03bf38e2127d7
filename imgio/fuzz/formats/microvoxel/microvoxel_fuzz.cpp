// Micro Voxel files from outside as ReadMVX reads them: the header checks,
// the colour table, and the frames with their rows bottom-up (at most 8,
// planes up to 16 MiB).
#include "fixed_source.h"
#include "fuzz_bound.h"
#include "microvoxel_format.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < imgio::kMvxHeaderSize)
        return 0;
    const imgio::MvxHeader h = imgio::mvxParseHeader(data);
    if (h.magic != imgio::kMvxMagic || (h.bits != 8 && h.bits != 16) || h.width <= 0 ||
        h.height <= 0 || h.frames <= 0 || !imgio::mvxDataFits(h, size) ||
        !fuzzbound::accepted(h.frameBytes() * uint32_t(h.frames), size,
                             uint64_t(h.height) * uint32_t(h.frames), imgio::DataCoding::Plain,
                             h.frameBytes()))
        return 0;
    imgio::fixedio::SpanSource source(data + imgio::kMvxHeaderSize, size - imgio::kMvxHeaderSize);
    RGBQUAD lut[256];
    if (h.hasColourTable) {
        uint8_t table[imgio::kMvxColourTableSize] = {};
        source.read(table, sizeof table);
        imgio::mvxLutFromTable(table, lut);
    }
    std::vector<uint8_t> plane(static_cast<size_t>(h.frameBytes()));
    const size_t rowBytes = static_cast<size_t>(h.width) * h.bytesPerPixel();
    for (int32_t i = 0; i < h.frames && i < 8; ++i)
        imgio::fixedio::readPlaneRows(source, plane.data(), rowBytes, static_cast<size_t>(h.height),
                                      true);
    return 0;
}
