// TIFF files from outside as ReadTIF turns them into planes: the pixel-type
// decision (with MMHeader), the row converter over every page of the
// header's sizes, and the LUT; the store is left out, the planes go into
// buffers of the decided leaf layout.
#include "fuzz_bound.h"
#include "tiff_image_layout.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    imgio::TifHandle* h = imgio::TIFOpenMemory(data, size, "fuzz.tif");
    if (!h)
        return 0;
    const imgio::TiffImageLayout layout = imgio::decideTiffLayout(h->dir);
    const uint64_t planeBytes = uint64_t{layout.leafRowBytes} * layout.sizes.Position[1];
    const imgio::DataCoding coding = h->dir.compression == 5       ? imgio::DataCoding::Lzw
                                     : h->dir.compression == 32773 ? imgio::DataCoding::PackBits
                                                                   : imgio::DataCoding::Plain;
    if (layout.refusal == imgio::LayoutRefusal::None && imgio::tiffDataFits(*h, layout) &&
        fuzzbound::accepted(imgio::declaredImageBytes(layout.sizes, layout.type), size,
                            uint64_t{layout.sizes.Position[1]} * layout.planes, coding,
                            planeBytes)) {
        RGBQUAD lut[256] = {};
        imgio::tiffLutFor(h->dir, layout.lutEntries, lut);
        const imgio::TifDirectory first = h->dir;
        std::vector<uint8_t> plane(static_cast<size_t>(planeBytes));
        std::vector<uint8_t> row;
        for (uint32_t p = 0; p < layout.planes && p < 8; ++p) {
            if (p > 0 && !imgio::TIFReadNextPage(*h))
                break;
            if (p == 0 || first.imageWidth == h->dir.imageWidth)
                imgio::readTiffPlane(*h, layout, plane.data(), row);
        }
    }
    imgio::TIFClose(h);
    return 0;
}
