// The magic tests on files from outside: every type's test on the file
// agrees with the test on its bytes, and identification ends in a type of
// the open road.
#include "last_error.h"
#include "open_identify.h"

#include "testsupport/fuzz_memfile.h"

#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const testsupport::FuzzMemFile file(data, size);
    const std::string path = file.path();
    const std::span<const uint8_t> bytes(data, size);
    imgio::resetLastError();
    for (int32_t type = 0; type <= 23; ++type) {
        const int32_t byFile = imgio::IdentifyByMagic(path.c_str(), type);
        if (byFile != (imgio::magicMatches(type, bytes) ? 1 : 0))
            std::abort();
    }
    for (const uint8_t openExt : {uint8_t{0}, uint8_t{10}, uint8_t{20}}) {
        const int32_t type = imgio::identifyFileFormat(path, openExt);
        if (type < 0 || type > 22 || type == 12 || type == 15 || type == 20)
            std::abort();
    }
    if (imgio::lastErrorCode() != 0)
        std::abort();
    return 0;
}
