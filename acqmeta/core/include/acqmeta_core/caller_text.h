// Get, Set, Delete and List on a comment text that the caller holds. The text
// ends at its NUL; a text size other than 0 also bounds it, so a text read
// from a file without its NUL is never read past its end. Set edits in place
// only when the whole result and its NUL fit the caller's capacity.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace acqmeta {

// The whole value (or keyless body); nothing for a null text or a missing
// section, end line or key.
std::optional<std::string> textValue(const char* text, std::uint32_t textSize, const char* section,
                                     const char* key);

std::int32_t textGet(const char* text, std::uint32_t textSize, const char* section, const char* key,
                     char* buffer, std::uint32_t bufferSize);
std::int32_t textSet(char* text, std::uint32_t capacity, const char* section, const char* key,
                     const char* value);
std::int32_t textDelete(char* text, std::uint32_t textSize, const char* section, const char* key);
std::int32_t textList(const char* text, std::uint32_t textSize, char* buffer,
                      std::uint32_t bufferSize);

} // namespace acqmeta
