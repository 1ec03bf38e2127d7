// Two processes on one store: shared blocks, abandoned locks, reused slots.
#include "store_fixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

using namespace storetest;

namespace {

const std::string kHelper = std::string(TARVINE_BINARY_DIR) + "/bin/imagestore_store_helper";

// A helper process whose standard output is read line by line.
class Helper {
public:
    explicit Helper(const std::vector<std::string>& args) {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(kHelper.c_str()));
            for (auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(kHelper.c_str(), argv.data());
            _exit(127);
        }
        close(fds[1]);
        out_ = fdopen(fds[0], "r");
    }
    ~Helper() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_)
            fclose(out_);
    }
    std::string line() {
        char buf[4096];
        if (!out_ || !fgets(buf, sizeof buf, out_))
            return {};
        std::string s(buf);
        if (!s.empty() && s.back() == '\n')
            s.pop_back();
        return s;
    }
    std::string rest() {
        std::string s;
        char buf[4096];
        size_t n;
        while (out_ && (n = fread(buf, 1, sizeof buf, out_)) > 0)
            s.append(buf, n);
        return s;
    }
    int exitCode() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void killHard() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
};

MM_HANDLE parseHandle(const std::string& s) {
    return static_cast<MM_HANDLE>(std::strtoul(s.c_str(), nullptr, 0));
}

std::string hex(MM_HANDLE h) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08x", h);
    return b;
}

// Runs each case on a disk store and on a store without folder.
class SharedStoreTest : public StoreTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        if (!GetParam())
            clearSettings();
    }
};

} // namespace

TEST_P(SharedStoreTest, BlockWrittenInOneProcessIsReadInTheOther) {
    // This process writes, the helper reads.
    MM_HANDLE mine = MM_Alloc(64, MM_EXTENDED_TAG);
    ASSERT_NE(mine, 0u);
    std::memcpy(MM_Lock(mine, 0), "from parent", 11);
    ASSERT_EQ(MM_Unlock(mine, MM_UNLOCK_WRITTEN_NOW), 1);
    Helper reader({"read", hex(mine), "11"});
    EXPECT_EQ(reader.rest(), "from parent");
    EXPECT_EQ(reader.exitCode(), 0);
    // The helper writes, this process reads; both see one header.
    Helper writer({"write", "32", "from helper"});
    MM_HANDLE theirs = parseHandle(writer.line());
    ASSERT_EQ(writer.exitCode(), 0);
    EXPECT_NE(theirs, mine);
    auto* p = static_cast<const char*>(MM_Lock(theirs, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p, 11), "from helper");
    MM_Unlock(theirs, 0);
    EXPECT_EQ(s().header->LastHandle, theirs);
}

TEST_P(SharedStoreTest, ProcessKilledHoldingTheVolumeDoesNotBlockTheNext) {
    MM_HANDLE block = MM_Alloc(16, MM_EXTENDED_TAG);
    ASSERT_NE(block, 0u);
    Helper holder({"hold-volume"});
    ASSERT_EQ(holder.line(), "held");
    // While it holds the volume, calls time out and leave the data mutex free.
    s().timeoutMs = 100;
    EXPECT_EQ(MM_Lock(block, 0), nullptr);
    EXPECT_EQ(MM_GetHandleSize(block), 0u);
    EXPECT_TRUE(s().data.try_lock());
    s().data.unlock();
    holder.killHard();
    s().timeoutMs = 10000;
    EXPECT_NE(MM_Lock(block, 0), nullptr);
    EXPECT_EQ(MM_Unlock(block, 0), 1);
}

TEST_P(SharedStoreTest, ProcessKilledHoldingTheChangeLockDoesNotBlockChanges) {
    ASSERT_EQ(MM_Initialise(), 1);
    Helper holder({"hold-change"});
    ASSERT_EQ(holder.line(), "held");
    s().timeoutMs = 100;
    {
        imagestore::VolumeGuard v;
        ASSERT_TRUE(v);
        EXPECT_EQ(imagestore::lockChange(), 1);
    }
    holder.killHard();
    s().timeoutMs = 10000;
    imagestore::VolumeGuard v;
    ASSERT_EQ(imagestore::lockChange(), 0);
    imagestore::notifyChange();
    imagestore::unlockChange();
}

TEST_P(SharedStoreTest, SlotFreedAndTakenAgainElsewhereIsNeverReadStale) {
    MM_HANDLE block = MM_Alloc(4096, MM_EXTENDED_TAG);
    auto* p = static_cast<char*>(MM_Lock(block, 0));
    ASSERT_NE(p, nullptr);
    std::memset(p, 'A', 4096);
    MM_Unlock(block, MM_UNLOCK_WRITTEN_NOW); // the view stays cached here
    Helper other({"refill", hex(block), "new owner"});
    MM_HANDLE again = parseHandle(other.line());
    ASSERT_EQ(other.exitCode(), 0);
    ASSERT_EQ(again, block); // the same slot, taken anew
    auto* q = static_cast<const char*>(MM_Lock(again, 0));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(std::string(q, 9), "new owner");
    EXPECT_EQ(q[100], 0);
    MM_Unlock(again, 0);
}

TEST_P(SharedStoreTest, LockHeldInAnotherProcessKeepsTheSlot) {
    MM_HANDLE ext = MM_Alloc(16, MM_EXTENDED_TAG);
    MM_HANDLE leaf = MM_Alloc(16, ext);
    ASSERT_NE(leaf, 0u);
    Helper holder({"hold-lock", hex(leaf)});
    ASSERT_EQ(holder.line(), "held");
    EXPECT_EQ(MM_Free(ext), 0);
    EXPECT_EQ(MM_GetHandleSize(ext), 16u);
}

INSTANTIATE_TEST_SUITE_P(DiskAndMemory, SharedStoreTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Disk" : "Memory"; });
