// Locks contended between two processes: this process and a partner process
// of the same store lock and unlock one block as fast as they can, at the
// same time. Reference, in the same run: the same two processes locking and
// unlocking a robust, process-shared pthread mutex in a shared mapping.
// Counter "ratio": store pair / pthread pair, both contended.
//
// The partner is this program started again with "--partner"; it inherits
// the store's settings and shared memory folder through the environment.
#include "imagestore/imagestore.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

// Handed to posix_spawn, so the partner sees the TARVINE_ variables that main sets.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Pairs done by each process, so a round has 40 000 in all. Both sides are built with the same
// number.
constexpr long kContendedPairs = 20000;

// Set by main in the benchmark process only. The partner leaves it empty and gets the mutex file's
// path as an argument.
fs::path g_contendedRoot;

fs::path SharedMutexFile() {
    return g_contendedRoot / "shared_mutex";
}

// Returns null when the file cannot be opened or mapped. The mapping outlives the closed
// descriptor, and the caller unmaps it.
pthread_mutex_t* MapSharedMutex(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDWR);
    if (fd < 0)
        return nullptr;
    void* p = ::mmap(nullptr, sizeof(pthread_mutex_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    return p == MAP_FAILED ? nullptr : static_cast<pthread_mutex_t*>(p);
}

// Run once, before any partner starts; the partners only map the finished mutex and never
// initialise it.
void CreateSharedMutex() {
    {
        // The file needs its full size before it is mapped, as touching a page beyond its end
        // raises a bus error. The inner block closes the stream and so writes the zeros out.
        std::ofstream file(SharedMutexFile(), std::ios::binary);
        const std::string zeros(sizeof(pthread_mutex_t), '\0');
        file << zeros;
    }
    pthread_mutex_t* m = MapSharedMutex(SharedMutexFile());
    if (!m)
        std::abort();
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Without this attribute, using the mutex from a second process is undefined.
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    // If a process dies holding the lock, the next locker gets EOWNERDEAD instead of waiting for
    // ever.
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(m, &attr);
    pthread_mutexattr_destroy(&attr);
    ::munmap(m, sizeof(pthread_mutex_t));
}

bool PthreadPairs(pthread_mutex_t* m, long pairs) {
    for (long i = 0; i < pairs; ++i) {
        // EOWNERDEAD still means that the lock was taken. The mutex has to be marked consistent
        // before it is unlocked, or it becomes unusable for everyone.
        if (pthread_mutex_lock(m) == EOWNERDEAD)
            pthread_mutex_consistent(m);
        benchmark::ClobberMemory();
        pthread_mutex_unlock(m);
    }
    return true;
}

// Stops at the first lock that yields no pointer, which makes the whole round count as failed.
bool StorePairs(MM_HANDLE block, long pairs) {
    for (long i = 0; i < pairs; ++i) {
        void* p = MM_Lock(block, 0);
        if (!p)
            return false;
        benchmark::DoNotOptimize(p);
        MM_Unlock(block, MM_UNLOCK_READ);
    }
    return true;
}

// The partner's side: "store <handle>" or "pthread <mutex file>". Says "ready", waits for
// one byte on its input, runs its pairs and says "done" (or "failed").
int PartnerMain(const std::string& mode, const char* what) {
    // Also tells the modes apart further down: it stays null for the store and is set for the
    // pthread mutex.
    pthread_mutex_t* m = nullptr;
    MM_HANDLE block = 0;
    if (mode == "store") {
        if (MM_Initialise() != 1)
            return 1;
        // Base 0 accepts the "0x" form the parent writes, so "0x0000002a" becomes 42.
        block = static_cast<MM_HANDLE>(std::strtoul(what, nullptr, 0));
    } else if (!(m = MapSharedMutex(what))) {
        return 1;
    }
    std::printf("ready\n");
    // Output to a pipe is held in a buffer. Without the flush the parent would wait for "ready"
    // while this side waits for its byte.
    std::fflush(stdout);
    char go = 0;
    // Blocks until the parent starts the round. If the parent closes the pipe instead, read
    // returns 0 and the partner leaves.
    if (::read(STDIN_FILENO, &go, 1) != 1)
        return 1;
    const bool ok = m ? PthreadPairs(m, kContendedPairs) : StorePairs(block, kContendedPairs);
    std::printf(ok ? "done\n" : "failed\n");
    std::fflush(stdout);
    if (!m)
        MM_Uninitialise();
    return ok ? 0 : 1;
}

// Owns one partner process and the parent's ends of two pipes, one to its input and one from its
// output. A failed start is not reported by the constructor; it shows when Line returns an empty
// text.
class Partner {
public:
    explicit Partner(const std::vector<std::string>& args) {
        int toPartner[2], fromPartner[2];
        if (::pipe(toPartner) != 0 || ::pipe(fromPartner) != 0)
            return;
        std::vector<std::string> argv = {"/proc/self/exe", "--partner"};
        argv.insert(argv.end(), args.begin(), args.end());
        // posix_spawn wants a null-terminated array of char pointers. They point into argv's
        // strings, so argv must not change from here on.
        std::vector<char*> a;
        for (auto& s : argv)
            a.push_back(s.data());
        a.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toPartner[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromPartner[1], STDOUT_FILENO);
        // The child drops its copies of the parent's ends. If it kept the write end of its own
        // input, it would never see that input close.
        posix_spawn_file_actions_addclose(&actions, toPartner[1]);
        posix_spawn_file_actions_addclose(&actions, fromPartner[0]);
        if (::posix_spawn(&pid_, "/proc/self/exe", &actions, nullptr, a.data(), environ) != 0)
            pid_ = -1;
        // The parent then closes the child's ends, so that Line meets the end of the output if the
        // partner dies, rather than blocking.
        posix_spawn_file_actions_destroy(&actions);
        ::close(toPartner[0]);
        ::close(fromPartner[1]);
        in_ = toPartner[1];
        out_ = ::fdopen(fromPartner[0], "r");
    }
    // The input is closed before the wait: a partner still waiting for its start byte then sees
    // the end of input and exits. Waiting first would block both processes.
    ~Partner() {
        if (in_ >= 0)
            ::close(in_);
        if (out_)
            std::fclose(out_);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }
    // Waits for the partner's next line and returns it without the newline, or an empty text once
    // the output has ended.
    std::string Line() {
        char buf[64] = {};
        if (!out_ || !std::fgets(buf, sizeof buf, out_))
            return {};
        std::string s(buf);
        if (!s.empty() && s.back() == '\n')
            s.pop_back();
        return s;
    }
    bool Go() { return in_ >= 0 && ::write(in_, "g", 1) == 1; }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    FILE* out_ = nullptr;
};

// One contended round; nanoseconds per pair over both processes, or a
// negative value when a side failed.
template <typename Mine>
double ContendedRound(const std::vector<std::string>& partnerArgs, Mine mine) {
    Partner partner(partnerArgs);
    if (partner.Line() != "ready")
        return -1;
    // The clock starts after "ready", so starting the process and opening the store are not
    // counted.
    const auto start = std::chrono::steady_clock::now();
    if (!partner.Go())
        return -1;
    const bool ok = mine();
    // Waiting for the partner's "done" makes the time run until the slower side has finished.
    const bool partnerOk = partner.Line() == "done";
    const std::chrono::duration<double, std::nano> d = std::chrono::steady_clock::now() - start;
    // Divided by the pairs of both processes: 8 ms over 40 000 pairs is 200 ns per pair.
    return ok && partnerOk ? d.count() / (2.0 * kContendedPairs) : -1;
}

double PthreadContendedRound() {
    pthread_mutex_t* m = MapSharedMutex(SharedMutexFile());
    if (!m)
        return -1;
    const double ns = ContendedRound({"pthread", SharedMutexFile().string()},
                                     [m] { return PthreadPairs(m, kContendedPairs); });
    ::munmap(m, sizeof(pthread_mutex_t));
    return ns;
}

// The reference, best of five rounds, measured once per run.
double PthreadContendedReference() {
    static const double best = [] {
        double b = 1e30;
        for (int i = 0; i < 5; ++i) {
            const double ns = PthreadContendedRound();
            // Failed rounds are passed over. If all five fail, the result stays 1e30, which
            // BM_ContendedLockUnlock tests for.
            b = ns < 0 ? b : std::min(b, ns);
        }
        return b;
    }();
    return best;
}

// Points the store at a folder (disk store) or at none (tmpfs store) through
// the registry files, then reopens it.
void UseContendedStore(bool disk) {
    MM_Uninitialise();
    const fs::path key = g_contendedRoot / "registry/HKLM/Software/Tarvine/DU50/Default";
    fs::create_directories(key);
    // The setting left by an earlier disk run is removed first, since its absence is what selects
    // the tmpfs store.
    fs::remove(key / "DiskImage.sz");
    if (disk)
        std::ofstream(key / "DiskImage.sz") << (g_contendedRoot / "store").string() + "/";
    MM_Initialise();
}

void BM_ContendedPthreadMutexPair(benchmark::State& state) {
    for (auto _ : state) {
        const double ns = PthreadContendedRound();
        if (ns < 0) {
            state.SkipWithError("the partner failed");
            return;
        }
        // Turns the time per pair back into the round's seconds: 200 ns times 40 000 pairs is
        // 0.008 s.
        state.SetIterationTime(ns * 2.0 * kContendedPairs * 1e-9);
    }
    state.counters["pair_ns"] = PthreadContendedReference();
}
BENCHMARK(BM_ContendedPthreadMutexPair)->UseManualTime()->Iterations(5);

void BM_ContendedLockUnlock(benchmark::State& state) {
    const double reference = PthreadContendedReference();
    if (reference >= 1e30) {
        state.SkipWithError("the reference failed");
        return;
    }
    UseContendedStore(state.range(0) != 0);
    const MM_HANDLE block = MM_Alloc(1 << 20, MM_EXTENDED_TAG);
    // One uncontended lock and unlock shows that the block is usable before a partner is started
    // on it.
    if (!block || !MM_Lock(block, 0) || !MM_Unlock(block, MM_UNLOCK_READ)) {
        state.SkipWithError("no block");
        return;
    }
    char handle[16];
    // The handle travels as text, "0x" and eight digits, which with the terminator fits the 16
    // bytes.
    std::snprintf(handle, sizeof handle, "0x%08x", block);
    double best = 1e30;
    for (auto _ : state) {
        const double ns = ContendedRound({"store", handle},
                                         [block] { return StorePairs(block, kContendedPairs); });
        if (ns < 0) {
            // Leaves the loop rather than the function, so the block is still freed below.
            state.SkipWithError("a lock failed");
            break;
        }
        best = std::min(best, ns);
        state.SetIterationTime(ns * 2.0 * kContendedPairs * 1e-9);
    }
    state.counters["pair_ns"] = best;
    state.counters["pthread_pair_ns"] = reference;
    state.counters["ratio"] = best / reference;
    MM_Free(block);
}
BENCHMARK(BM_ContendedLockUnlock)->Arg(0)->Arg(1)->ArgName("disk")->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    // Tested before anything else, so that a partner neither makes its own folder nor runs the
    // benchmarks.
    if (argc == 4 && std::strcmp(argv[1], "--partner") == 0)
        return PartnerMain(argv[2], argv[3]);
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array.
    char tmpl[] = "/tmp/imagestore-contended-bench-XXXXXX";
    const char* made = ::mkdtemp(tmpl);
    if (!made)
        return 1;
    g_contendedRoot = made;
    // Both variables are set before the store is first opened and before a partner is spawned, so
    // both processes work in the same folders.
    setenv("TARVINE_REGISTRY_ROOT", (g_contendedRoot / "registry").c_str(), 1);
    setenv("TARVINE_SHM_DIR", (g_contendedRoot / "shm").c_str(), 1);
    CreateSharedMutex();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The store is closed before its folder is deleted. With the error code, a failed removal does
    // not throw.
    MM_Uninitialise();
    std::error_code ec;
    fs::remove_all(g_contendedRoot, ec);
    return 0;
}
