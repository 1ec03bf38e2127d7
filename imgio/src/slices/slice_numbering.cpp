// Numbered names of the ND slice files.
#include "slice_numbering.h"

#include "imgio/imgio.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace imgio {

// Derives the file names of a region's planes and the running index that picks one of them.
// numberRegion turns the region into extents, a plane count and a digit width, and splits the path
// through splitPathForNumbering. nameAt and indexOf work only from those stored values, so both
// need a SliceNumbering that numberRegion has filled. The C exports at the end take plain char
// buffers and report 1 or 0.
bool splitPathForNumbering(const std::string& path, std::string& base, std::string& extension) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    extension = path.substr(dot);
    base = path.substr(0, dot);
    return true;
}

SliceNumbering numberRegion(const std::string& path, const MM_NDROI& region) {
    SliceNumbering n;
    for (auto& s : n.sizes.Position)
        s = 1;
    uint64_t count = 1;
    for (int d = 2; d < 10; ++d) {
        const uint32_t start = region.v_StartIndex.Position[d];
        const uint32_t end = region.v_EndIndex.Position[d];
        n.sizes.Position[d] = end < start ? 1 : end - start + 1;
        // Clamping after every factor keeps the next product within 64 bits, since both operands
        // then fit in 32.
        count = std::min<uint64_t>(count * n.sizes.Position[d], 0xFFFFFFFF);
    }
    n.count = static_cast<uint32_t>(count);
    if (!splitPathForNumbering(path, n.base, n.extension)) {
        n.base = path;
        n.extension.clear();
    }
    // With no buffer, snprintf only returns the length: 120 planes print 119, so three digits and
    // names from 000 to 119.
    n.digits = std::snprintf(nullptr, 0, "%u", n.count - 1);
    return n;
}

std::string SliceNumbering::nameAt(uint32_t index) const {
    if (count == 1)
        return base + extension;
    char number[16];
    std::snprintf(number, sizeof number, "%0*u", digits, index);
    return base + number + extension;
}

uint32_t SliceNumbering::indexOf(const MM_VECTOR& position, const MM_NDROI& region) const {
    MM_VECTOR offset{};
    for (int d = 2; d < 10; ++d)
        offset.Position[d] = position.Position[d] - region.v_StartIndex.Position[d];
    return MM_CalculateVectorIndex(offset, sizes);
}

} // namespace imgio

extern "C" IMGIO_API int32_t SplitPathForNumbering(char* path, MM_VECTOR, char* base,
                                                   char* extension) {
    if (!path || !base || !extension)
        return 0;
    std::string b, e;
    if (!imgio::splitPathForNumbering(path, b, e) || b.size() > 255 || e.size() > 7)
        return 0;
    // The caller's path is cut at the dot as well and holds the base afterwards.
    path[b.size()] = '\0';
    std::memcpy(base, b.c_str(), b.size() + 1);
    std::memcpy(extension, e.c_str(), e.size() + 1);
    return 1;
}

extern "C" IMGIO_API int32_t FileExists(const char* path) {
    struct stat st {};
    return path && ::stat(path, &st) == 0 ? 1 : 0;
}
