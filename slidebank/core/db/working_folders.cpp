#include "core/db/working_folders.h"

#include "core/db/db_error.h"
#include "platform/replacement_file.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace slidebank::db {

namespace fs = std::filesystem;

namespace {

constexpr const char* kOwnerFile = "owner";
// A ledger entry's name starts so; the entry holds one temporary file's path.
constexpr const char* kLedgerEntryPrefix = "temporary-";

// Start time of a process, in clock ticks after boot; 0 when there is no
// such process (or it has ended and waits to be reaped).
unsigned long long ProcessStart(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold blanks and brackets: fields follow the last ')'.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 1));
    std::string state;
    fields >> state; // field 3
    if (state == "Z" || state == "X")
        return 0;
    std::string skip;
    for (int field = 4; field < 22 && fields >> skip; ++field) {
    }
    unsigned long long start = 0;
    fields >> start; // field 22
    return start;
}

// The folders the signal handler removes. Written only outside the
// handler; a slot's path is complete before it is marked in use.
constexpr std::size_t kSlots = 32;
constexpr std::size_t kPathBytes = 1024;
struct Slot {
    std::atomic<int> state{0}; // 0 free, 1 being written, 2 listed
    char path[kPathBytes];
};
std::array<Slot, kSlots> g_slots;

// Removes a directory tree with async-signal-safe calls only.
void RemoveTreeAt(int parentFd, const char* name, int depth) {
    if (::unlinkat(parentFd, name, 0) == 0 || (errno != EISDIR && errno != EPERM))
        return;
    if (depth > 8)
        return;
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    alignas(8) char buf[4096];
    // Entries are removed while the directory is read: read again from the
    // start until nothing but "." and ".." is left.
    for (int round = 0; round < 64; ++round) {
        ::lseek(fd, 0, SEEK_SET);
        bool removedAny = false;
        long n;
        while ((n = ::syscall(SYS_getdents64, fd, buf, sizeof buf)) > 0) {
            // Each record: 8-byte inode, 8-byte offset, 2-byte record
            // length, 1-byte type, then the name with its terminating zero.
            for (long off = 0; off < n;) {
                unsigned short length = 0;
                std::memcpy(&length, buf + off + 16, sizeof length);
                const char* entryName = buf + off + 19;
                off += length;
                if (std::strcmp(entryName, ".") == 0 || std::strcmp(entryName, "..") == 0)
                    continue;
                RemoveTreeAt(fd, entryName, depth + 1);
                removedAny = true;
            }
        }
        if (!removedAny)
            break;
    }
    ::close(fd);
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

extern "C" void RemoveListedFoldersAndEnd(int sig) {
    const int savedErrno = errno;
    for (auto& slot : g_slots)
        if (slot.state.load(std::memory_order_acquire) == 2)
            RemoveTreeAt(AT_FDCWD, slot.path, 0);
    errno = savedErrno;
    // The handler was installed to run once: the signal, raised again, now
    // ends the process with its default action when the handler returns.
    ::raise(sig);
}

// Paths longer than a slot are still removed at exit and, after a kill, at
// the next start.
void ListForSignal(const std::string& path) {
    if (path.size() >= kPathBytes)
        return;
    for (auto& slot : g_slots) {
        int expected = 0;
        if (!slot.state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
            continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.state.store(2, std::memory_order_release);
        return;
    }
}

void UnlistForSignal(const std::string& path) {
    for (auto& slot : g_slots) {
        int expected = 2;
        if (std::strcmp(slot.path, path.c_str()) != 0 ||
            !slot.state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
            continue;
        slot.path[0] = '\0';
        slot.state.store(0, std::memory_order_release);
        return;
    }
}

// This process's ledger of temporary files: a working folder made on first
// use, with one entry per listed file. It goes at exit, when every
// temporary file has ended.
class Ledger {
public:
    ~Ledger() {
        if (folder_.empty())
            return;
        ReleaseWorkingFolder(folder_);
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    void Note(const std::string& path) {
        std::lock_guard lock(mutex_);
        if (folder_.empty())
            Make();
        const fs::path entry = folder_ / (kLedgerEntryPrefix + std::to_string(++counter_));
        std::ofstream out(entry, std::ios::trunc);
        out << path << '\n';
        if (out.flush())
            entries_[path] = entry;
    }

    void Forget(const std::string& path) {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(path);
        if (it == entries_.end())
            return;
        std::error_code ec;
        fs::remove(it->second, ec);
        entries_.erase(it);
    }

private:
    void Make() {
        std::string pattern =
            (WorkingFolderParent() / (std::string(kWorkingFolderPrefix) + "XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            throw DbError(std::string("cannot make a private folder: ") + std::strerror(errno));
        folder_ = pattern;
        try {
            AdoptWorkingFolder(folder_);
        } catch (...) {
            std::error_code ec;
            fs::remove_all(folder_, ec);
            folder_.clear();
            throw;
        }
    }

    std::mutex mutex_;
    fs::path folder_;
    std::map<std::string, fs::path> entries_;
    unsigned long counter_ = 0;
};

Ledger& TheLedger() {
    static Ledger ledger;
    return ledger;
}

// Removes a temporary file a ledger names, only while it is what this
// process would have made: a hidden regular file of this user.
void RemoveLeftTemporary(const fs::path& ledgerEntry) {
    std::ifstream in(ledgerEntry);
    std::string path;
    if (!std::getline(in, path) || path.empty() || path.front() != '/')
        return;
    const std::string name = fs::path(path).filename().string();
    struct stat st {};
    if (name.size() < 2 || name.front() != '.' || ::lstat(path.c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return;
    ::unlink(path.c_str());
}

} // namespace

fs::path WorkingFolderParent() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? fs::path(tmp) : fs::path("/tmp");
}

void AdoptWorkingFolder(const fs::path& folder) {
    {
        std::ofstream out(folder / kOwnerFile, std::ios::trunc);
        out << ::getpid() << ' ' << ProcessStart(::getpid()) << '\n';
        if (!out.flush())
            throw DbError("cannot write the owner of " + folder.string());
    }
    ListForSignal(fs::absolute(folder).string());
}

void ReleaseWorkingFolder(const fs::path& folder) {
    UnlistForSignal(fs::absolute(folder).string());
}

void ListTemporaryFile(const fs::path& file) noexcept {
    try {
        const std::string path = fs::absolute(file).string();
        ListForSignal(path);
        TheLedger().Note(path);
    } catch (...) {
        // Not noted: the file is still removed by its own code path.
    }
}

void UnlistTemporaryFile(const fs::path& file) noexcept {
    try {
        const std::string path = fs::absolute(file).string();
        UnlistForSignal(path);
        TheLedger().Forget(path);
    } catch (...) {
    }
}

void RemoveWorkingFoldersOnTermination() {
    platform::WatchTemporaryFiles({ListTemporaryFile, UnlistTemporaryFile});
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = RemoveListedFoldersAndEnd;
        sigfillset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(sig, &action, nullptr);
    }
}

int RemoveStaleWorkingFolders(const fs::path& parent) {
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path folder = it->path();
        if (folder.filename().string().rfind(kWorkingFolderPrefix, 0) != 0)
            continue;
        struct stat st {};
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        std::ifstream owner(folder / kOwnerFile);
        long pid = 0;
        unsigned long long start = 0;
        if (!(owner >> pid >> start) || pid <= 0)
            continue; // names no owner (yet): leave it
        if (ProcessStart(pid) == start && start != 0)
            continue;
        std::error_code listError;
        for (fs::directory_iterator entry(folder, listError), none; !listError && entry != none;
             entry.increment(listError))
            if (entry->path().filename().string().rfind(kLedgerEntryPrefix, 0) == 0)
                RemoveLeftTemporary(entry->path());
        std::error_code removeError;
        if (fs::remove_all(folder, removeError) != static_cast<std::uintmax_t>(-1) && !removeError)
            ++removed;
    }
    return removed;
}

} // namespace slidebank::db
