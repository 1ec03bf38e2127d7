#include "result_naming.h"

#include <cstring>
#include <new>
#include <vector>

namespace stackxform {

namespace {

constexpr std::size_t kNameRoom = 246;

} // namespace

std::int32_t SetResultName(MM_IMAGE_HANDLE result, MM_IMAGE_HANDLE source, const char* suffix) {
    // One buffer for the library, as the store's names are read into one.
    static char name[256];
    name[0] = '\0';
    MM_GetName(source, name);
    name[255] = '\0';
    std::size_t length = std::strlen(name);
    if (length < kNameRoom)
        name[length++] = '_';
    name[length] = '\0';
    const std::size_t suffixLength = suffix != nullptr ? std::strlen(suffix) : 0;
    if (length + suffixLength < kNameRoom)
        std::memcpy(name + length, suffix, suffixLength + 1);
    return MM_SetName(result, name);
}

std::int32_t CopyImageComment(MM_IMAGE_HANDLE result, MM_IMAGE_HANDLE source) {
    if (MM_IsValidImageHandle(result) == 0 || MM_IsValidImageHandle(source) == 0)
        return 1;
    const std::uint32_t size = MM_GetCommentSize(source);
    if (size == 0)
        return 1;
    // A plain owned buffer where the comment was carried in movable memory.
    std::vector<char> comment;
    try {
        comment.assign(size, '\0');
    } catch (const std::bad_alloc&) {
        return 1;
    }
    if (MM_ReadCommentExt(source, comment.data(), size) == nullptr)
        return 1;
    return MM_WriteComment(result, comment.data(), size) != 0 ? 0 : 1;
}

} // namespace stackxform
