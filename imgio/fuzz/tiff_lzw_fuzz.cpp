// LZW strips from outside (both code orders, with and without differencing,
// 8- and 16-bit, either byte order), decoded row by row.
#include "fuzz_tiff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzztiff::readStripFile(fuzztiff::stripFileFromInput(data, size, 5));
    return 0;
}
