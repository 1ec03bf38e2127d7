// Get, Set, Delete and List on the comment of an image. Each call reads the
// whole comment, edits a copy and writes it back whole with the stored size
// that readers of older comments expect.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "acqmeta_core/comment_access.h"

namespace acqmeta {

// The whole value (or keyless body); nothing for an invalid handle, an empty
// comment or a missing section or key.
std::optional<std::string> imageValue(CommentAccess& store, std::uint32_t image,
                                      const char* section, const char* key);

std::int32_t imageGet(CommentAccess& store, std::uint32_t image, const char* section,
                      const char* key, char* buffer, std::uint32_t bufferSize);
std::int32_t imageSet(CommentAccess& store, std::uint32_t image, const char* section,
                      const char* key, const char* value);
std::int32_t imageDelete(CommentAccess& store, std::uint32_t image, const char* section,
                         const char* key);
std::int32_t imageList(CommentAccess& store, std::uint32_t image, char* buffer,
                       std::uint32_t bufferSize);

} // namespace acqmeta
