// Targa files from outside as ReadTGA decodes them: header checks, colour
// map, run-length packets and row order into a plane of the image's size.
#include "fuzz_bound.h"
#include "tga_decode.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const imgio::TgaLayout layout = imgio::tgaParse(data, size);
    if (!layout.valid)
        return 0;
    const uint64_t bytes = uint64_t{layout.imageWidth()} * layout.height * 3;
    if (!fuzzbound::accepted(bytes, size, layout.height,
                             layout.imageType >= 9 ? imgio::DataCoding::TargaRunLength
                                                   : imgio::DataCoding::Plain,
                             bytes))
        return 0;
    std::vector<uint8_t> plane(static_cast<size_t>(bytes));
    imgio::tgaDecode(layout, data, size, plane.data());
    return 0;
}
