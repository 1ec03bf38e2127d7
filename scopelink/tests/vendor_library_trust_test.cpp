// A vendor library is loaded only when it is the file that was checked:
// a second user who can swap the configured folder (a link of theirs on
// the way, or a folder they may rename things in) while the server loads
// never gets their library run, however the loads and swaps interleave.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <fcntl.h>
#include <stdio.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testsupport/other_user.h"
#include "testsupport/testsupport.h"
#include "vendor_library.h"

namespace vendor_library_trust_test {

namespace fs = std::filesystem;

const fs::path kTrusted = fs::path(MTB_STANDIN_DIR) / "libmtb_focus.so";
// The other user's library: the same, lacking StopFoc, so a load shows
// whose file ran.
const fs::path kTheirs = fs::path(MTB_STANDIN_DIR) / "libmtb_focus_nostopfoc.so";
constexpr int kLoads = 1000;

// The trusted library loaded from `folder`: 1 when it is ours, 2 when it
// is theirs, 0 when refused.
int LoadFrom(const std::string& folder) {
    scopelink::VendorLibrary library;
    if (!library.Load(folder, "focus.so"))
        return 0;
    void (*stop)() = nullptr;
    library.Bind(stop, "StopFoc", false);
    return stop ? 1 : 2;
}

// Copies the open `source` to `path` as whoever runs it.
bool CopyOpen(int source, off_t size, const std::string& path) {
    int out = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0755);
    off_t at = 0;
    while (out >= 0 && at < size)
        if (sendfile(out, source, &at, static_cast<size_t>(size - at)) <= 0)
            return false;
    return out >= 0 && close(out) == 0;
}

TEST(VendorLibraryTrust, FoldersSwappedByAnotherUserDuringLoadsAreNeverLoadedFrom) {
    if (!testsupport::canActAsOtherUser())
        GTEST_SKIP() << "acting as a second user needs root";
    testsupport::TempDir dir;
    const fs::path mine = dir.path() / "vendor";
    fs::create_directories(mine);
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(mine.c_str(), 0755), 0);
    fs::copy_file(kTrusted, mine / "focus.so");
    ASSERT_EQ(LoadFrom(mine.string()), 1);

    int source = open(kTheirs.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(source, 0);
    struct stat st {};
    ASSERT_EQ(fstat(source, &st), 0);

    enum Swap { TheirLink, RootFolderInOpenFolder };
    for (Swap swap : {TheirLink, RootFolderInOpenFolder}) {
        SCOPED_TRACE(swap == TheirLink ? "their link" : "root's folder in an open folder");
        char pattern[] = "/tmp/tarvine-vendor-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        const std::string shared = pattern;
        // Shared as /tmp is, or open to everyone without the sticky bit.
        ASSERT_EQ(chmod(shared.c_str(), swap == TheirLink ? 01777 : 0777), 0);
        const std::string configured = shared + "/vendor";
        const std::string spare = shared + "/spare";
        const std::string theirs = shared + "/theirs";
        const std::string ready = shared + "/ready";
        const std::string stop = shared + "/stop";
        const std::string theirLibrary = theirs + "/focus.so";
        if (swap == RootFolderInOpenFolder) {
            ASSERT_EQ(mkdir(configured.c_str(), 0755), 0);
            fs::copy_file(kTrusted, configured + "/focus.so");
        }

        // The child forked below, and this thread while it may fork, only
        // make system calls: a forked child of a process with threads must
        // not allocate, as the other thread may hold the allocator's lock.
        std::atomic<int> swapper{-1};
        std::thread other([&] {
            swapper = testsupport::runAsOtherUser([&] {
                if (mkdir(theirs.c_str(), 0755) != 0 || !CopyOpen(source, st.st_size, theirLibrary))
                    return 1;
                if (swap == TheirLink) {
                    // Their link to root's folder, swapped with their link to
                    // their own.
                    if (symlink(mine.c_str(), configured.c_str()) != 0 ||
                        symlink(theirs.c_str(), spare.c_str()) != 0)
                        return 2;
                } else if (rename(theirs.c_str(), spare.c_str()) != 0) {
                    return 2;
                }
                if (mkdir(ready.c_str(), 0755) != 0)
                    return 3;
                long swaps = 0;
                while (access(stop.c_str(), F_OK) != 0) {
                    if (renameat2(AT_FDCWD, configured.c_str(), AT_FDCWD, spare.c_str(),
                                  RENAME_EXCHANGE) == 0)
                        ++swaps;
                }
                return swaps > 0 ? 0 : 4;
            });
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (access(ready.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        int outcomes[3] = {};
        for (int i = 0; i < kLoads; ++i)
            ++outcomes[LoadFrom(configured)];
        ASSERT_EQ(mkdir(stop.c_str(), 0700), 0);
        other.join();
        EXPECT_EQ(swapper, 0) << "the second user did not swap";
        EXPECT_EQ(outcomes[2], 0) << "their library was loaded";
        EXPECT_EQ(outcomes[0], kLoads) << "a folder others may swap was trusted";
        fs::remove_all(shared);
    }
    close(source);
}

} // namespace vendor_library_trust_test
