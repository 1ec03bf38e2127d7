/*
 * Keeps the recent list in order by rotating, inserting and erasing within the caller's vector.
 * Noting an opened file matches paths exactly, while moving and removing ignore letter case and
 * take the first match.
 */
#include "core/session/recent_files.h"

#include <algorithm>
#include <cctype>

namespace slidebank {

bool sameTextIgnoringCase(const std::string& a, const std::string& b) {
    // Comparing sizes first keeps std::equal from reading past the end of b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

namespace {

void moveToTop(RecentFileList& list, RecentFileList::iterator it) {
    // The entries above the moved one keep their order: A, B, C with C moved becomes C, A, B.
    std::rotate(list.begin(), it, std::next(it));
}

RecentFileList::iterator findIgnoringCase(RecentFileList& list, const std::string& path) {
    return std::find_if(list.begin(), list.end(), [&](const std::string& entry) {
        return sameTextIgnoringCase(entry, path);
    });
}

} // namespace

void noteOpenedFile(RecentFileList& list, const std::string& path, int max) {
    // Searches from the end; base() points one past the match, hence the std::prev below.
    const auto last = std::find(list.rbegin(), list.rend(), path);
    if (last == list.rend())
        list.insert(list.begin(), path);
    else
        moveToTop(list, std::prev(last.base()));
    // Drops one entry at most: with max 5, a list of 6 is cut to 5, but a list of 8 stays at 8.
    if (int(list.size()) == max + 1)
        list.erase(list.begin() + max);
}

void moveRecentFileToTop(RecentFileList& list, const std::string& path) {
    const auto it = findIgnoringCase(list, path);
    if (it != list.end())
        moveToTop(list, it);
}

void removeRecentFile(RecentFileList& list, const std::string& path) {
    const auto it = findIgnoringCase(list, path);
    if (it != list.end())
        list.erase(it);
}

} // namespace slidebank
