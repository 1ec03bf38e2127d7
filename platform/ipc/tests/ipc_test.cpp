#include "platform/ipc/change_signal.h"
#include "platform/ipc/mapped_file.h"
#include "platform/ipc/robust_mutex.h"
#include "platform/ipc/shared_folder.h"

#include "testsupport/testsupport.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

using namespace platform::ipc;
namespace fs = std::filesystem;

namespace ipc_test {

template <class T> T* sharedAnon() {
    void* p = mmap(nullptr, sizeof(T), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return static_cast<T*>(p);
}

int waitChild(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(RobustMutex, HolderKilledCountsAsAcquiredAndIsRecursive) {
    auto* mx = sharedAnon<RobustMutex>();
    ASSERT_EQ(mx->init(), 0);
    pid_t pid = fork();
    if (pid == 0) {
        mx->lock(-1);
        pause(); // killed while holding it
        _exit(0);
    }
    // Wait until the child holds it.
    while (mx->lock(0) != LockResult::TimedOut) {
        mx->unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(mx->lock(20), LockResult::TimedOut);
    kill(pid, SIGKILL);
    waitChild(pid);
    EXPECT_EQ(mx->lock(2000), LockResult::Abandoned);
    EXPECT_EQ(mx->lock(0), LockResult::Acquired); // recursive
    EXPECT_EQ(mx->unlock(), 0);
    EXPECT_EQ(mx->unlock(), 0);
    EXPECT_NE(mx->unlock(), 0); // no longer ours
    munmap(mx, sizeof(RobustMutex));
}

TEST(ChangeSignal, WakesAWaiterInAnotherProcess) {
    auto* word = sharedAnon<std::atomic<uint32_t>>();
    word->store(7);
    pid_t pid = fork();
    if (pid == 0) {
        ChangeSignal s(word);
        // Long time-out: only a wake from the parent ends the wait in time.
        uint32_t g = s.wait(7, 20000);
        _exit(g == 8 ? 0 : 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto start = std::chrono::steady_clock::now();
    ChangeSignal(word).notify();
    int status = waitChild(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(ChangeSignal, TimeOutReturnsWithoutChange) {
    std::atomic<uint32_t> word{3};
    EXPECT_EQ(ChangeSignal(&word).wait(3, 10), 3u);
    EXPECT_EQ(ChangeSignal(&word).wait(2, 10000), 3u); // already different: at once
}

TEST(MapFile, ModesAndSizeChecks) {
    testsupport::TempDir dir;
    std::string p = (dir / "f").string();
    // ExistingOnly on a missing file fails.
    EXPECT_FALSE(mapFile({p, FileOpen::ExistingOnly, 0, 0, 16}).region);
    auto a = mapFile({p, FileOpen::CreateOrExtend, 100, 0, 100});
    ASSERT_TRUE(a.region);
    EXPECT_TRUE(a.created);
    EXPECT_EQ(fileSize(p), 100);
    std::memcpy(a.region.data(), "abc", 3);
    // A second mapping of the same file shares the bytes.
    auto b = mapFile({p, FileOpen::ExistingOnly, 0, 0, 0});
    ASSERT_TRUE(b.region);
    EXPECT_FALSE(b.created);
    EXPECT_EQ(b.region.size(), 100u);
    EXPECT_EQ(std::memcmp(b.region.data(), "abc", 3), 0);
    // Views past the end are refused, not mapped into SIGBUS land.
    auto c = mapFile({p, FileOpen::ExistingOnly, 0, 50, 51});
    EXPECT_FALSE(c.region);
    EXPECT_EQ(c.error, ERANGE);
    // An offset view lands on the byte asked for.
    auto d = mapFile({p, FileOpen::ExistingOnly, 0, 1, 2});
    ASSERT_TRUE(d.region);
    EXPECT_EQ(static_cast<char*>(d.region.data())[d.viewOffset], 'b');
    // CreateOrExtend on a longer file keeps it; on a shorter one extends.
    auto e = mapFile({p, FileOpen::CreateOrExtend, 4096, 0, 4096});
    ASSERT_TRUE(e.region);
    EXPECT_EQ(fileSize(p), 4096);
    EXPECT_EQ(std::memcmp(e.region.data(), "abc", 3), 0);
    // CreateFresh replaces the file; the old mapping keeps the old bytes.
    auto f = mapFile({p, FileOpen::CreateFresh, 10, 0, 10});
    ASSERT_TRUE(f.region);
    EXPECT_EQ(fileSize(p), 10);
    EXPECT_EQ(static_cast<char*>(f.region.data())[0], 0);
    EXPECT_EQ(static_cast<char*>(e.region.data())[0], 'a');
    EXPECT_EQ(e.region.flush(0, 0, true), 0);
}

TEST(MapFile, FullFilesystemFailsInsteadOfSparseFile) {
    // A size no file system here can reserve.
    testsupport::TempDir dir;
    auto r = mapFile({(dir / "huge").string(), FileOpen::CreateFresh, 1ull << 50, 0, 0});
    EXPECT_FALSE(r.region);
    EXPECT_NE(r.error, 0);
    EXPECT_FALSE(fs::exists(dir / "huge"));
}

TEST(ObjectIdentity, DiffersPerKeyAndIsStable) {
    EXPECT_EQ(objectIdentity("/a/b1/"), objectIdentity("/a/b1/"));
    // Keys that lose their separators to the same text stay apart.
    EXPECT_NE(objectIdentity("/a/b1/"), objectIdentity("/a/b/1/"));
    EXPECT_EQ(objectIdentity("x").rfind("tarvine-" + std::to_string(geteuid()) + "-", 0), 0u);
}

TEST(SharedFolder, LastDetachRemovesAndCrashLeftoversAreCleaned) {
    testsupport::TempDir base;
    testsupport::ScopedEnv env("TARVINE_SHM_DIR", base.path().string());
    int err = 0;
    auto a = SharedFolder::attach("store", &err);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->first());
    testsupport::writeFile(a->path() + "data", "x");
    auto b = SharedFolder::attach("store", &err);
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->first());
    a.reset();
    EXPECT_TRUE(fs::exists(b->path() + "data")); // b still attached
    std::string path = b->path();
    b.reset();
    EXPECT_FALSE(fs::exists(path));

    // A process that dies attached leaves the folder; the next one cleans it.
    pid_t pid = fork();
    if (pid == 0) {
        int e = 0;
        auto f = SharedFolder::attach("store", &e);
        testsupport::writeFile(f->path() + "stale", "x");
        _exit(0); // no detach
    }
    waitChild(pid);
    EXPECT_TRUE(fs::exists(path + "stale"));
    auto c = SharedFolder::attach("store", &err);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->first());
    EXPECT_FALSE(fs::exists(path + "stale"));
}

} // namespace ipc_test
