// The list of recently opened database files: full paths, most recent
// first, without empty entries.
#pragma once

#include <string>
#include <vector>

namespace slidebank {

using RecentFileList = std::vector<std::string>;

constexpr int kMaxRecentFiles = 5;

// After a successful open: the path (compared exactly; its last occurrence
// when listed twice) goes to the top, or is inserted there; a list that
// thereby holds one entry more than `max` loses its oldest one.
void noteOpenedFile(RecentFileList& list, const std::string& path, int max = kMaxRecentFiles);

// Moves the entry that names `path` without regard to letter case to the
// top. Nothing happens when no entry names it.
void moveRecentFileToTop(RecentFileList& list, const std::string& path);

// Removes the first entry that names `path` without regard to letter case.
void removeRecentFile(RecentFileList& list, const std::string& path);

bool sameTextIgnoringCase(const std::string& a, const std::string& b);

} // namespace slidebank
