// The file a printout to PDF is written to: never one that is already
// there, so that one printout never replaces another.
#pragma once

#include <filesystem>

namespace slidebank {

// The wanted path when nothing is there, else the first of
// "<stem> (2)<extension>", "<stem> (3)<extension>", ... in its folder that
// is free.
std::filesystem::path UnusedFileName(const std::filesystem::path& wanted);

} // namespace slidebank
