// MIF and Visilog files from outside as ReadMIF and ReadVLG read them: each
// input is tried as both; the store is left out.
#include "fuzz_bound.h"
#include "mif_vlg_file.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto io = imgio::memoryIo(data, size);
    for (const auto& layout :
         {imgio::mifvlg::parseMifHeader(data, size), imgio::mifvlg::parseVlgHeader(data, size)}) {
        if (!layout || !imgio::plainDataFits(size, layout->offset, layout->width) ||
            !fuzzbound::accepted(layout->planeBytes(), size, layout->height,
                                 imgio::DataCoding::Plain, layout->planeBytes()))
            continue;
        std::vector<uint8_t> plane(static_cast<size_t>(layout->planeBytes()));
        imgio::mifvlg::readGreyPlane(*io, *layout, plane.data());
    }
    return 0;
}
