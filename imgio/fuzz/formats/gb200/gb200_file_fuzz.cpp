// GB200 headers and companion records from outside: the layout decided on
// a header (with the input's length as the file's), every plane's offset
// inside the file, the companion's texts and the companion path.
#include "fuzz_bound.h"
#include "gb200_layout.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= imgio::kGb200HeaderBytes) {
        const imgio::Gb200Layout l = imgio::gb200Parse(data, size);
        if (l.refusal == imgio::Gb200Refusal::None) {
            if (l.planeOffset(l.planes - 1, l.channels - 1) + l.planeBytes() > size)
                std::abort();
            if (l.names[l.dims() - 1] == nullptr || l.units[l.dims() - 1] == nullptr)
                std::abort();
            const uint64_t planes = uint64_t{l.planes} * l.channels;
            fuzzbound::accepted(l.planeBytes() * planes, size, l.height * planes,
                                imgio::DataCoding::Plain, 0);
        }
    }
    if (size >= imgio::kGb200CompanionBytes)
        imgio::gb200ParseCompanion(data);
    imgio::gb200CompanionPath(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
