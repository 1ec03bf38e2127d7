// Shared pieces of the small fixed-header readers.
#include "camera_file_io.h"

#include <algorithm>
#include <cstring>

namespace imgio::camera {

// Reads that tolerate short input, and a LUT helper: text stops at the header's end, unread bytes
// become zero, and a grey ramp replaces the upper entries.
std::string headerText(const uint8_t* header, size_t size, size_t offset, size_t most) {
    if (offset >= size)
        return {};
    const char* p = reinterpret_cast<const char*>(header + offset);
    return std::string(p, strnlen(p, std::min(size - offset, most)));
}

size_t readOrZero(TifIo& io, uint64_t offset, void* dst, size_t n) {
    const int64_t got = io.readAt(offset, dst, n);
    // A negative result counts as nothing read, so the whole buffer is cleared; 6 bytes got of 10
    // clears the last 4.
    const size_t kept = got > 0 ? static_cast<size_t>(got) : 0;
    if (kept < n)
        std::memset(static_cast<uint8_t*>(dst) + kept, 0, n - kept);
    return kept;
}

void setGreyRamp(MM_IMAGE_HANDLE image, int from) {
    RGBQUAD lut[256];
    MM_GetLUT(image, lut);
    for (int i = std::max(from, 0); i < 256; ++i) {
        const auto v = static_cast<uint8_t>(i);
        lut[i] = {v, v, v, 0};
    }
    MM_SetLUT(image, lut);
}

} // namespace imgio::camera
