#include "core/integrity/run_verifier.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "core/integrity/batch_checker.h"

namespace slidebank {

namespace {

// Records a run walks between two reports of its count.
constexpr std::int64_t kRunCountEvery = 256;

struct RunsShared {
    std::mutex mutex;
    std::condition_variable changed;
    std::int64_t records = 0;
    std::size_t finished = 0;
    bool walked = true;
    std::atomic<bool> differs{false};
    std::atomic<bool> abandoned{false}; // the caller left with an exception
};

// The runs' threads, stopped and joined however the caller leaves.
struct RunThreads {
    explicit RunThreads(RunsShared& s) : shared(s) {}
    RunThreads(const RunThreads&) = delete;
    RunThreads& operator=(const RunThreads&) = delete;
    ~RunThreads() {
        shared.abandoned.store(true, std::memory_order_release);
        for (auto& t : threads)
            if (t.joinable())
                t.join();
    }
    RunsShared& shared;
    std::vector<std::thread> threads;
};

void VerifyOneRun(ChecksumTable::Run& run, std::size_t fields, bool withProvider,
                  RunsShared& shared) {
    std::int64_t counted = 0;
    bool walked = false;
    try {
        BatchChecker checker(withProvider);
        walked = run.ForEachRecordBytes(
            fields, '.', [&](std::int64_t, std::string_view bytes, std::string_view stored) {
                if (!checker.Add(bytes, stored))
                    shared.differs.store(true, std::memory_order_release);
                if (++counted == kRunCountEvery) {
                    {
                        std::lock_guard lock(shared.mutex);
                        shared.records += counted;
                    }
                    shared.changed.notify_one();
                    counted = 0;
                }
                return !shared.differs.load(std::memory_order_acquire) &&
                       !shared.abandoned.load(std::memory_order_acquire);
            });
        if (!checker.Flush())
            shared.differs.store(true, std::memory_order_release);
    } catch (const std::exception&) {
        walked = false; // a record that cannot be checked fails the walk
    }
    {
        std::lock_guard lock(shared.mutex);
        shared.records += counted;
        shared.walked = shared.walked && walked;
        ++shared.finished;
    }
    shared.changed.notify_one();
}

} // namespace

RunsVerdict VerifyRuns(std::vector<std::unique_ptr<ChecksumTable::Run>>& runs, std::size_t fields,
                       bool withProvider, std::size_t threads,
                       const std::function<void(std::int64_t)>& progress) {
    RunsShared shared;
    std::atomic<std::size_t> next{0};
    const auto takeRuns = [&] {
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < runs.size();)
            VerifyOneRun(*runs[i], fields, withProvider, shared);
    };
    RunThreads running(shared); // joined before takeRuns and next go
    const std::size_t count = std::clamp<std::size_t>(threads, 1, runs.size());
    for (std::size_t k = 0; k < count; ++k) {
        try {
            running.threads.emplace_back(takeRuns);
        } catch (const std::system_error&) {
            break; // the threads there are take every run
        }
    }
    if (running.threads.empty())
        takeRuns(); // no thread at all: the caller's thread walks the runs itself
    {
        std::unique_lock lock(shared.mutex);
        std::int64_t shown = -1;
        while (true) {
            shared.changed.wait(
                lock, [&] { return shared.finished == runs.size() || shared.records != shown; });
            if (shared.records != shown) {
                shown = shared.records;
                if (progress) {
                    lock.unlock();
                    progress(shown);
                    lock.lock();
                }
            }
            // Records counted while progress was shown are shown before the
            // end, so the last position is the whole table's.
            if (shared.finished == runs.size() && shared.records == shown)
                break;
        }
    }
    for (auto& t : running.threads)
        t.join();
    RunsVerdict verdict;
    verdict.walked = shared.walked;
    verdict.differs = shared.differs.load(std::memory_order_acquire);
    verdict.records = shared.records;
    return verdict;
}

} // namespace slidebank
