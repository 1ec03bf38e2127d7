// TIFF files from outside, read row by row through every directory: strip
// loading, byte order, fill order and the three codecs.
#include "fuzz_tiff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    imgio::TifHandle* h = imgio::TIFOpenMemory(data, size, "fuzz.tif");
    if (!h)
        return 0;
    for (int d = 0; d < 16; ++d) {
        fuzztiff::readRows(*h);
        if (!imgio::TIFReadDirectory(*h))
            break;
    }
    imgio::TIFClose(h);
    return 0;
}
