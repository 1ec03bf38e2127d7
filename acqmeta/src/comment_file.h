// Get, Set, Delete and List on a text file of comment sections: the whole
// file is read in text mode, handled as a caller's text, and for Set and
// Delete written back whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace acqmeta {

// The whole value (or keyless body); nothing when the file cannot be read
// or holds no such section or key.
std::optional<std::string> fileValue(const char* path, const char* section, const char* key);

std::int32_t fileGet(const char* path, const char* section, const char* key, char* buffer,
                     std::uint32_t bufferSize);
std::int32_t fileSet(const char* path, const char* section, const char* key, const char* value);
std::int32_t fileDelete(const char* path, const char* section, const char* key);
std::int32_t fileList(const char* path, char* buffer, std::uint32_t bufferSize);

} // namespace acqmeta
