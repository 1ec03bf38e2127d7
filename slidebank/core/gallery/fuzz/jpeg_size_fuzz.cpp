// The JPEG header walk of the gallery's measuring step on arbitrary bytes,
// from memory and from a file.
#include "core/gallery/jpeg_size.h"

#include <testsupport/fuzz_memfile.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto inMemory = slidebank::JpegSize(data, size);
    const testsupport::FuzzMemFile file(data, size);
    const auto fromFile = slidebank::JpegFileSize(file.path());
    if (inMemory.has_value() != fromFile.has_value())
        __builtin_trap();
    return 0;
}
