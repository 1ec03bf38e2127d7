// The image store's comment exports, held in memory by the test program and
// found by acqmeta by their names, as it finds the real store's.

#include "stand_in_image_store.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace {

// A function-local static is built on the first call, so the exports work even when they are
// reached while other source files are still initialising their globals. comments() does the same.
std::set<std::uint32_t>& images() {
    static std::set<std::uint32_t> s;
    return s;
}
std::map<std::uint32_t, std::string>& comments() {
    static std::map<std::uint32_t, std::string> m;
    return m;
}
bool g_refuseWrites = false;

} // namespace

namespace standin {

// The state is shared by the whole process, so whatever a test leaves here is seen by the next one
// until this is called.
void reset() {
    images().clear();
    comments().clear();
    g_refuseWrites = false;
}
void addImage(std::uint32_t image) {
    images().insert(image);
}
std::string& comment(std::uint32_t image) {
    // Creates an empty comment for an image that has none. The reference stays valid while other
    // images are added, but not across reset().
    return comments()[image];
}
void refuseWrites(bool refuse) {
    g_refuseWrites = refuse;
}

} // namespace standin

// The exports are looked up by name: extern "C" keeps the names unmangled, and default visibility
// keeps them exported in a build that hides symbols.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

STANDIN_EXPORT std::int32_t MM_IsValidImageHandle(std::uint32_t handle) {
    return images().count(handle) != 0 ? 1 : 0;
}

STANDIN_EXPORT std::int32_t MM_IsValidGrabHandle(std::uint32_t) {
    return 0;
}

STANDIN_EXPORT std::uint32_t MM_GetCommentSize(std::uint32_t image) {
    return static_cast<std::uint32_t>(comments()[image].size());
}

STANDIN_EXPORT char* MM_ReadCommentExt(std::uint32_t image, char* buffer,
                                       std::uint32_t bufferSize) {
    const std::string& c = comments()[image];
    if (c.empty())
        return nullptr;
    // Copies no more than the buffer holds and adds no terminator; 20 stored bytes and a buffer of
    // 8 give the first 8 bytes.
    std::memcpy(buffer, c.data(), std::min<std::size_t>(c.size(), bufferSize));
    return buffer;
}

STANDIN_EXPORT std::int32_t MM_WriteComment(std::uint32_t image, const char* text,
                                            std::uint32_t size) {
    if (g_refuseWrites || images().count(image) == 0)
        return 0;
    comments()[image].assign(text, size);
    return 1;
}
