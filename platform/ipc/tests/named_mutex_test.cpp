/*
 * Exercises the named mutex through real files, threads and a forked process. Handles opened under
 * one name act on one recursive lock, and a lock whose holder was killed is handed on as
 * abandoned.
 */
#include "platform/ipc/named_mutex.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <thread>

#include <gtest/gtest.h>

using platform::ipc::LockResult;
using platform::ipc::NamedMutex;

TEST(NamedMutex, SameNameSameMutexAcrossThreads) {
    auto a = NamedMutex::open("unit-mutex-1");
    auto b = NamedMutex::open("unit-mutex-1");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->path(), b->path());
    struct stat st {};
    ASSERT_EQ(stat(a->path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    ASSERT_EQ(a->lock(100), LockResult::Acquired);
    // Recursive for its owner.
    EXPECT_EQ(b->lock(100), LockResult::Acquired);
    EXPECT_EQ(b->unlock(), 0);
    // This thread still holds one level and would simply re-enter, so only another thread can show
    // the 50 ms wait running out.
    auto other = std::async(std::launch::async, [&]() { return b->lock(50); });
    EXPECT_EQ(other.get(), LockResult::TimedOut);
    EXPECT_EQ(a->unlock(), 0);
    auto after = std::async(std::launch::async, [&]() {
        LockResult r = b->lock(1000);
        b->unlock();
        return r;
    });
    EXPECT_EQ(after.get(), LockResult::Acquired);
    EXPECT_NE(NamedMutex::open("unit-mutex-2")->path(), a->path());
}

// A process killed while it holds the mutex blocks no other: the next
// waiter gets it, told that it was abandoned, and can release it.
TEST(NamedMutex, HolderKilledLeavesItAbandoned) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto m = NamedMutex::open("unit-mutex-killed");
        // The byte is sent after the lock attempt, so the parent kills the child only once it
        // holds the mutex.
        char c = m && m->lock(1000) == LockResult::Acquired ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    auto m = NamedMutex::open("unit-mutex-killed");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->lock(1000), LockResult::Abandoned);
    EXPECT_EQ(m->unlock(), 0);
    // Taking the abandoned mutex marked it consistent, so after one release it locks normally
    // again.
    EXPECT_EQ(m->lock(1000), LockResult::Acquired);
    EXPECT_EQ(m->unlock(), 0);
    close(ready[0]);
    close(ready[1]);
}
