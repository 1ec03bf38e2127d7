// The header probe on files from outside: it never reads past the file or
// the record, and a filled record keeps its texts terminated.
#include "last_error.h"

#include "imgio/imgio.h"

#include "testsupport/fuzz_memfile.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const testsupport::FuzzMemFile file(data, size);
    FM_IMAGE_HEADER header;
    std::memset(&header, 0x7F, sizeof header);
    imgio::resetLastError();
    if (FM_ReadImageHeader(file.path().c_str(), &header) != 1)
        return 0;
    if (header.Description[sizeof header.Description - 1] != 0 || header.Reserved1[0] != 0 ||
        header.Reserved2[0] != 0 || header.FileSize != size ||
        header.FileTime[std::strlen(header.FileTime) - 1] != '\n')
        std::abort();
    // Ten names, each terminated, inside the field.
    size_t at = 0;
    for (int d = 0; d < 10; ++d) {
        const size_t n = strnlen(header.DimNames + at, sizeof header.DimNames - at);
        if (at + n >= sizeof header.DimNames)
            std::abort();
        at += n + 1;
    }
    return 0;
}
