// PackBits strips from outside, decoded row by row.
#include "fuzz_tiff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzztiff::readStripFile(fuzztiff::stripFileFromInput(data, size, 32773));
    return 0;
}
