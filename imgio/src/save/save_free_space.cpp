// Free space by statvfs on the nearest existing folder of a path.
#include "save_free_space.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace imgio {

namespace {

// stat follows symbolic links, so a link to a folder counts; a failed stat counts as no folder.
bool freeSpaceIsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string nearestExistingFolder(std::string_view path) {
    std::string p(path);
    for (char& c : p)
        if (c == '\\')
            c = '/';
    size_t cut = p.find_last_of('/');
    // With only /data existing, "/data/new/a.tif" tries "/data/new", then answers "/data".
    while (cut != std::string::npos) {
        const std::string folder = cut == 0 ? std::string("/") : p.substr(0, cut);
        if (freeSpaceIsFolder(folder))
            return folder;
        // Without this stop, cut - 1 would wrap round and the search would start again from the
        // end.
        if (cut == 0)
            break;
        cut = p.find_last_of('/', cut - 1);
    }
    return ".";
}

std::optional<uint64_t> freeBytesForPath(std::string_view path) {
    struct statvfs vfs {};
    if (::statvfs(nearestExistingFolder(path).c_str(), &vfs) != 0)
        return std::nullopt;
    // f_bavail counts blocks open to unprivileged users, in units of f_frsize.
    return uint64_t(vfs.f_bavail) * vfs.f_frsize;
}

FreeSpaceQuery& freeSpaceQuery() {
    static FreeSpaceQuery query = freeBytesForPath;
    return query;
}

} // namespace imgio
