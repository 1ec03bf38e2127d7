// Replacing a whole keyless section in each of the three places a comment
// text lives, so that a failure keeps the old section: the section is
// removed and the new one appended in a copy, and the copy is stored in one
// step only when both went through.
#pragma once

#include <cstdint>
#include <string_view>

#include "acqmeta_core/comment_access.h"

namespace palettefile {

// An image's comment, written back through the store once.
std::int32_t replaceImageSection(acqmeta::CommentAccess& store, std::uint32_t image,
                                 const char* section, const char* body);

// A caller's text of `capacity` bytes: changed only when the whole result
// and its NUL fit; never read past `capacity`.
std::int32_t replaceTextSection(char* text, std::uint32_t capacity, const char* section,
                                const char* body);

// A comment text file, rewritten whole (a missing file is created, one that
// exists but cannot be read is left alone).
std::int32_t replaceFileSection(const char* path, const char* section, const char* body);

} // namespace palettefile
