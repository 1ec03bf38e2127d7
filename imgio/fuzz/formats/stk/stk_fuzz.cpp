// STK files from outside as ReadSTK takes them: the TIFF directory, the
// private tags, the planes' z positions and the planes that follow the
// first one, into buffers of the leaf layout; the store is left out.
#include "fuzz_bound.h"
#include "stk_layout.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    imgio::TifHandle* h = imgio::TIFOpenMemory(data, size, "fuzz.stk");
    if (!h)
        return 0;
    const imgio::StkTags tags = imgio::readStkTags(*h);
    const imgio::TifDirectory& dir = h->dir;
    const uint32_t bytes = dir.bitsPerSample == 16 ? 2 : dir.samplesPerPixel == 3 ? 3 : 1;
    const imgio::StkPlaneLayout layout = imgio::stkPlaneLayout(dir, bytes, bytes == 3);
    const uint32_t planes = imgio::stkPlanesInFile(layout, tags.planeCount(), size);
    imgio::stkPlanePositions(tags, planes);
    const uint64_t planeBytes = uint64_t{layout.width} * layout.height * bytes;
    if (planeBytes > 0 && imgio::stkDataFits(layout, size) &&
        fuzzbound::accepted(planeBytes * planes, size, uint64_t{layout.height} * planes,
                            imgio::DataCoding::Plain, planeBytes)) {
        std::vector<uint8_t> plane(static_cast<size_t>(planeBytes));
        std::vector<uint8_t> buffer;
        uint64_t position = layout.firstOffset;
        for (uint32_t p = 0; p < planes && p < 8; ++p)
            imgio::readStkPlane(*h, layout, position, plane.data(), buffer);
    }
    imgio::TIFClose(h);
    return 0;
}
