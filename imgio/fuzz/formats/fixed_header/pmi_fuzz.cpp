// Photometrics files from outside as ReadPMI reads them: the header test
// and the plane, read as far as the file goes; the store is left out.
#include "fuzz_bound.h"
#include "pmi_file.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto layout = imgio::pmi::parsePmiHeader(data, size);
    if (!layout || !imgio::pmi::pmiDataFits(*layout, size) ||
        !fuzzbound::accepted(layout->planeBytes(), size, layout->height, imgio::DataCoding::Plain,
                             layout->planeBytes()))
        return 0;
    const auto io = imgio::memoryIo(data, size);
    std::vector<uint8_t> plane(static_cast<size_t>(layout->planeBytes()));
    imgio::pmi::readPmiPixels(*io, *layout, plane.data());
    return 0;
}
