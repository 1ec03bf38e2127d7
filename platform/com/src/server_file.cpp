/*
 * Walks an absolute path one name at a time, checks the owner of each folder, link and file on it,
 * and loads the library through the descriptors that passed. LoadCheckedLibrary sets the order:
 * OpenServerFile fills a ServerFile, LoadPath confirms that the name still leads to the checked
 * file, and dlopen gets the path built from the folder's descriptor. After a successful load both
 * descriptors stay open and belong to the caller, who ends them with CloseServerFile. A refusal
 * leaves EACCES in errno, which tells it apart from system errors.
 */
#include "comlite/server_file.h"

#include <cerrno>
#include <climits>
#include <deque>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/unique_fd.h"

namespace comlite {

namespace {

// The most symbolic links followed on the way, as the kernel allows.
constexpr int kMaxLinks = 40;

bool OwnedByUserOrRoot(const struct stat& st) {
    return st.st_uid == geteuid() || st.st_uid == 0;
}

// An empty result means the folder is accepted. Mode 1777 owned by root passes, since the sticky
// bit stops users from renaming each other's files; 0775 without that bit is refused even for
// root, because the group could replace entries.
std::string FolderRefusal(const struct stat& st) {
    if (!OwnedByUserOrRoot(st))
        return "belongs to another user";
    const bool sharedLikeTmp = (st.st_mode & S_ISVTX) != 0 && st.st_uid == 0;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !sharedLikeTmp)
        return "is writable by others";
    return {};
}

// The link test comes first so that the message names the real cause: a link is not a regular file
// either. Unlike a folder, a file gets no exception for the sticky bit.
std::string FileRefusal(const struct stat& st) {
    if (S_ISLNK(st.st_mode))
        return "is a symbolic link";
    if (!S_ISREG(st.st_mode))
        return "is not a regular file";
    if (!OwnedByUserOrRoot(st))
        return "belongs to another user";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "is writable by group or others";
    return {};
}

// Returns -1 so that callers can pass the refusal straight on; errno is set last, after the string
// work that might change it.
int Refuse(const std::string& path, const std::string& reason, std::string* why) {
    if (why)
        *why = path + " " + reason;
    errno = EACCES;
    return -1;
}

// The names of a path, last first, so that the next one is at the back.
void PushNames(const std::string& path, std::vector<std::string>& names) {
    // Empty names from doubled or trailing slashes are dropped: "/usr//lib/x.so" pushes "x.so",
    // "lib", "usr". A path without a slash, such as a relative link target, starts its last piece
    // at 0.
    size_t end = path.size();
    while (end > 0) {
        size_t start = path.rfind('/', end - 1);
        start = start == std::string::npos ? 0 : start + 1;
        if (end > start)
            names.push_back(path.substr(start, end - start));
        end = start > 0 ? start - 1 : 0;
    }
}

// True for an empty list too. It lets "/a/x.so/." still treat x.so as the final name, while a ".."
// behind it does not.
bool OnlyDots(const std::vector<std::string>& names) {
    for (const std::string& n : names)
        if (n != ".")
            return false;
    return true;
}

// A checked folder on the way: its descriptor and its path for messages.
struct Folder {
    int fd;
    std::string path;
};

std::string Below(const Folder& folder, const std::string& name) {
    return folder.path == "/" ? "/" + name : folder.path + "/" + name;
}

} // namespace

int OpenServerFile(const std::string& path, ServerFile* out, std::string* why) {
    if (path.empty() || path[0] != '/')
        return Refuse(path, "is not an absolute path", why);
    // Owns every folder descriptor until the function returns; `folders` merely borrows the
    // numbers. Dropping a folder for ".." or an absolute link therefore closes nothing early.
    std::deque<platform::UniqueFd> held;
    std::vector<Folder> folders;
    auto enter = [&](int fd, const std::string& at) {
        held.emplace_back(fd);
        folders.push_back({fd, at});
    };
    int root = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        return -1;
    enter(root, "/");
    struct stat st {};
    if (fstat(root, &st) != 0)
        return -1;
    if (std::string reason = FolderRefusal(st); !reason.empty())
        return Refuse("/", reason, why);

    std::vector<std::string> names;
    PushNames(path, names);
    int links = 0;
    while (!names.empty()) {
        const std::string name = names.back();
        names.pop_back();
        if (name == ".")
            continue;
        if (name == "..") {
            // The root stays in the list, so ".." at the top remains at "/" and folders.back() is
            // valid throughout.
            if (folders.size() > 1)
                folders.pop_back();
            continue;
        }
        // Judged afresh for each name, since a followed link can put more names in front of the
        // remaining ones.
        const bool last = OnlyDots(names);
        const std::string at = Below(folders.back(), name);
        // Opening relative to the checked parent keeps later renames higher up from redirecting
        // the walk. O_NOFOLLOW with O_PATH yields a descriptor for a link itself, so fstat and
        // readlinkat below see that same link.
        platform::UniqueFd fd(
            openat(folders.back().fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (fd.get() < 0 || fstat(fd.get(), &st) != 0)
            return -1;
        if (last) {
            if (std::string reason = FileRefusal(st); !reason.empty())
                return Refuse(at, reason, why);
            // The caller needs a folder descriptor that outlives `held`, hence the duplicate. It
            // is made before `out` is touched, so a failure leaves `out` unchanged.
            int folder = fcntl(folders.back().fd, F_DUPFD_CLOEXEC, 0);
            if (folder < 0)
                return -1;
            out->file = fd.release();
            out->folder = folder;
            out->name = name;
            return 0;
        }
        if (S_ISLNK(st.st_mode)) {
            // A link on the way is followed when its maker is trusted; the
            // folder it sits in was checked already.
            if (!OwnedByUserOrRoot(st))
                return Refuse(at, "belongs to another user", why);
            if (++links > kMaxLinks) {
                errno = ELOOP;
                return -1;
            }
            char buffer[PATH_MAX];
            ssize_t n = readlinkat(fd.get(), "", buffer, sizeof buffer);
            if (n < 0)
                return -1;
            // A completely filled buffer may mean a truncated target, so it counts as too long.
            if (static_cast<size_t>(n) >= sizeof buffer) {
                errno = ENAMETOOLONG;
                return -1;
            }
            const std::string target(buffer, static_cast<size_t>(n));
            // An absolute target restarts at the root; a relative one continues from the folder
            // that holds the link. Its names go on top of those still to be walked.
            if (!target.empty() && target[0] == '/')
                folders.resize(1);
            PushNames(target, names);
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return -1;
        }
        if (std::string reason = FolderRefusal(st); !reason.empty())
            return Refuse(at, reason, why);
        enter(fd.release(), at);
    }
    // Reached when the names run out before a final one is found, as with "/" or "/tmp/..".
    return Refuse(path, "is not a regular file", why);
}

void CloseServerFile(ServerFile& file) {
    for (int* fd : {&file.file, &file.folder}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

std::string LoadPath(const ServerFile& file) {
    struct stat checked {};
    struct stat named {};
    // Device and inode together identify a file, so a name that now leads to another file, or to a
    // link, gives an empty result.
    if (fstat(file.file, &checked) != 0 ||
        fstatat(file.folder, file.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        checked.st_dev != named.st_dev || checked.st_ino != named.st_ino)
        return {};
    return "/proc/self/fd/" + std::to_string(file.folder) + "/" + file.name;
}

void* LoadCheckedLibrary(const std::string& path, int flags, ServerFile* file, std::string* why) {
    if (OpenServerFile(path, file, why) != 0)
        return nullptr;
    const std::string loadPath = LoadPath(*file);
    if (loadPath.empty()) {
        CloseServerFile(*file);
        // Comes after the closing so that EACCES is what the caller finds in errno.
        Refuse(path, "changed while it was checked", why);
        return nullptr;
    }
    void* handle = dlopen(loadPath.c_str(), flags);
    if (!handle) {
        if (why) {
            // dlerror hands over the message of the latest failure and clears it, so it is read
            // once, before other calls.
            const char* error = dlerror();
            *why = error ? error : path + " cannot be loaded";
        }
        CloseServerFile(*file);
        errno = ENOEXEC;
    }
    return handle;
}

} // namespace comlite
