// The free bytes the save road compares with what a save will write.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace imgio {

// The folder whose volume receives a file at the path: the nearest folder
// along the path that exists ("." for a bare file name, the path's folder
// part otherwise, then its parents).
std::string nearestExistingFolder(std::string_view path);

// Bytes free to the caller on the volume of that folder; nothing when the
// system cannot tell.
std::optional<uint64_t> freeBytesForPath(std::string_view path);

// The query the save road asks; tests put a volume of their own in its
// place and restore it.
using FreeSpaceQuery = std::function<std::optional<uint64_t>(std::string_view path)>;
FreeSpaceQuery& freeSpaceQuery();

} // namespace imgio
