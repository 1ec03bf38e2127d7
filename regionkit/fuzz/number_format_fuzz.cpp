// The number formatter over hostile patterns: the first 8 bytes are the
// value, the rest the pattern. A result is never longer than 255
// characters, and only patterns with one floating conversion give one.
#include "number_format.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    double value = 0;
    if (size >= sizeof value) {
        std::memcpy(&value, data, sizeof value);
        data += sizeof value;
        size -= sizeof value;
    }
    const std::string pattern(reinterpret_cast<const char*>(data), size);
    const auto text = regionkit::FormatNumber(value, pattern.c_str());
    if (text && text->size() > regionkit::kMaximumFormatted)
        std::abort();
    return 0;
}
