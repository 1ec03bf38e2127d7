// Bitmap files from outside as ReadDIB decides on them: headers, palette
// and data bounds, then the rows into a plane of the decided size.
#include "dib_layout.h"
#include "fuzz_bound.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const imgio::DibLayout layout = imgio::dibParse(data, size);
    if (layout.refusal != imgio::DibRefusal::None)
        return 0;
    const uint64_t bytes = uint64_t{layout.width} * layout.height * (layout.grey() ? 1 : 3);
    if (!fuzzbound::accepted(bytes, size, layout.height, imgio::DataCoding::Plain, bytes) ||
        !layout.readPixels)
        return 0;
    std::vector<uint8_t> plane(static_cast<size_t>(bytes));
    imgio::dibUnpack(layout, data, plane.data());
    return 0;
}
