/*
 * Builds new contents in a temporary file beside the target and renames it into place, so a reader
 * opens either the old file or the whole new one. The constructor makes the file, Write fills it,
 * Commit syncs and renames it, and the destructor closes it and removes it if no commit succeeded.
 * Two process-wide hooks hear the temporary path when it is made and when it ends.
 */
#include "platform/replacement_file.h"
#include "platform/write_all.h"

#include <atomic>
#include <cerrno>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<void (*)(const std::filesystem::path&)> g_made{nullptr};
std::atomic<void (*)(const std::filesystem::path&)> g_ended{nullptr};

void Tell(const std::atomic<void (*)(const std::filesystem::path&)>& hook,
          const std::string& path) {
    if (auto call = hook.load(std::memory_order_acquire))
        call(path);
}

} // namespace

void WatchTemporaryFiles(TemporaryFileWatch watch) {
    g_made.store(watch.made, std::memory_order_release);
    g_ended.store(watch.ended, std::memory_order_release);
}

ReplacementFile::ReplacementFile(const std::filesystem::path& target, mode_t mode)
    : target_(target) {
    auto folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    // Built by appending: GCC 12 misreads "." + name + "..." as an
    // overlapping copy (-Wrestrict) at -O2 and above.
    std::string leaf(1, '.');
    // Target "conf/a.ini" gives "conf/.a.ini.XXXXXX", whose X's mkostemp overwrites in place.
    // Staying in the target's folder keeps the later rename within one file system.
    leaf += target.filename().string();
    leaf += ".XXXXXX";
    tempPath_ = (folder / leaf).string();
    fd_ = ::mkostemp(tempPath_.data(), O_CLOEXEC);
    // mkostemp creates the file as 0600; fchmod then sets the bits exactly, with no umask applied.
    if (fd_ >= 0 && ::fchmod(fd_, mode & 07777) != 0) {
        // close and unlink may change errno, which must still tell why the constructor failed.
        int saved = errno;
        ::close(fd_);
        ::unlink(tempPath_.c_str());
        fd_ = -1;
        errno = saved;
    }
    if (fd_ >= 0)
        Tell(g_made, tempPath_);
}

ReplacementFile::~ReplacementFile() {
    if (fd_ < 0)
        return;
    ::close(fd_);
    if (!committed_)
        ::unlink(tempPath_.c_str());
    Tell(g_ended, tempPath_);
}

bool ReplacementFile::Write(const void* data, std::size_t size) {
    return WriteAll(fd_, data, size);
}

bool ReplacementFile::Commit() {
    // The data is synced before the rename, or a crash could leave the target's name on incomplete
    // contents.
    if (fd_ < 0 || ::fsync(fd_) != 0 || ::rename(tempPath_.c_str(), target_.c_str()) != 0)
        return false;
    committed_ = true;
    auto folder = target_.parent_path();
    // The new name is an entry in the folder, so the folder is synced too. The replacement has
    // already happened, so trouble here does not turn the result into a failure.
    int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

mode_t FileCreationMask() {
    // /proc tells the mask without changing it (umask() would, for a moment,
    // for every thread).
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return mode_t(std::stoul(line.substr(6), nullptr, 8));
    return 022;
}

mode_t DefaultNewFileMode() {
    return 0666 & ~FileCreationMask();
}

} // namespace platform
