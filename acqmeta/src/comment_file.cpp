#include "comment_file.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "acqmeta_core/caller_text.h"
#include "acqmeta_core/text_mode_file.h"

namespace acqmeta {

namespace {

// A writable copy of the file's text with its NUL and room to grow.
std::string workCopy(const std::string& text, std::size_t capacity) {
    std::string copy(capacity, '\0');
    std::memcpy(copy.data(), text.data(), std::min(text.size(), capacity - 1));
    return copy;
}

} // namespace

std::optional<std::string> fileValue(const char* path, const char* section, const char* key) {
    const auto file = readTextFile(path);
    if (!file)
        return std::nullopt;
    return textValue(file->text.c_str(), 0, section, key);
}

std::int32_t fileGet(const char* path, const char* section, const char* key, char* buffer,
                     std::uint32_t bufferSize) {
    const auto file = readTextFile(path);
    if (!file)
        return 0;
    return textGet(file->text.c_str(), 0, section, key, buffer, bufferSize);
}

std::int32_t fileSet(const char* path, const char* section, const char* key, const char* value) {
    if (path == nullptr || section == nullptr || value == nullptr)
        return 0;
    const auto file = readTextFile(path);
    // Only a file that does not exist yet starts empty; one that exists but
    // cannot be read is not replaced by the new section alone.
    std::error_code ec;
    if (!file && (std::filesystem::exists(path, ec) || ec))
        return 0;
    const std::string text = file ? file->text : std::string{};
    // Room for the old text and a whole new section with its NUL.
    const std::uint64_t capacity = (file ? file->diskSize : 0) + 2 * std::strlen(section) +
                                   (key == nullptr ? 0 : std::strlen(key)) + std::strlen(value) +
                                   18;
    if (capacity > std::numeric_limits<std::uint32_t>::max())
        return 0;
    std::string copy = workCopy(text, capacity);
    const std::int32_t result =
        textSet(copy.data(), static_cast<std::uint32_t>(capacity), section, key, value);
    if (!writeTextFile(path, copy.c_str()))
        return 0;
    return result;
}

std::int32_t fileDelete(const char* path, const char* section, const char* key) {
    const auto file = readTextFile(path);
    if (!file)
        return 0;
    std::string copy = workCopy(file->text, file->text.size() + 1);
    const std::int32_t result = textDelete(copy.data(), 0, section, key);
    if (!writeTextFile(path, copy.c_str()))
        return 0;
    return result;
}

std::int32_t fileList(const char* path, char* buffer, std::uint32_t bufferSize) {
    const auto file = readTextFile(path);
    if (!file)
        return 0;
    return textList(file->text.c_str(), 0, buffer, bufferSize);
}

} // namespace acqmeta
