// TIFF files from outside: the header and every directory of the chain,
// with every fetch the directory reader makes.
#include "fuzz_tiff.h"
#include "last_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    imgio::resetLastError();
    imgio::TifHandle* h = imgio::TIFOpenMemory(data, size, "fuzz.tif");
    if (!h) {
        // A refused file always says why.
        if (imgio::lastErrorCode() == 0)
            __builtin_trap();
        return 0;
    }
    while (imgio::TIFReadDirectory(*h)) {
    }
    imgio::TIFClose(h);
    return 0;
}
