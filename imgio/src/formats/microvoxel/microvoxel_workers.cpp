// The kept threads: each waits for a new job, takes it while fewer than
// the wanted number have, runs it and says so.
#include "microvoxel_workers.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace imgio {
namespace {

// Besides the pipeline's calling thread, which writes the file: more only
// fight the write for the memory bus.
constexpr unsigned kMvxKeptThreads = 3;

class MvxThreadPool {
public:
    MvxThreadPool() {
        const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
        const unsigned count = std::min(kMvxKeptThreads, processors - 1);
        for (unsigned i = 0; i < count; ++i) {
            try {
                threads_.emplace_back([this] { serve(); });
            } catch (const std::system_error&) {
                break; // fewer threads: the pipeline's caller does more
            }
        }
    }
    ~MvxThreadPool() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        changed_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }
    MvxThreadPool(const MvxThreadPool&) = delete;
    MvxThreadPool& operator=(const MvxThreadPool&) = delete;

    std::mutex& busy() { return busy_; }
    unsigned size() const { return static_cast<unsigned>(threads_.size()); }

    void start(unsigned wanted, std::function<void()> job) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            job_ = std::move(job);
            wanted_ = std::min(wanted, size());
            taken_ = 0;
            running_ = 0;
            ++generation_;
        }
        changed_.notify_all();
    }

    // No thread takes the job from now on; returns once those that took it
    // are done.
    void finish() {
        std::unique_lock<std::mutex> lock(mutex_);
        wanted_ = taken_;
        changed_.wait(lock, [&] { return running_ == 0; });
        job_ = nullptr;
    }

private:
    void serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        // Jobs count from 1: one started before this thread first waits is
        // still taken.
        uint64_t seen = 0;
        for (;;) {
            changed_.wait(lock,
                          [&] { return closing_ || (generation_ != seen && taken_ < wanted_); });
            if (closing_)
                return;
            seen = generation_;
            ++taken_;
            ++running_;
            const std::function<void()> job = job_;
            lock.unlock();
            job();
            lock.lock();
            if (--running_ == 0)
                changed_.notify_all();
        }
    }

    std::mutex busy_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> job_;
    uint64_t generation_ = 0;
    unsigned wanted_ = 0, taken_ = 0, running_ = 0;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

MvxThreadPool& mvxThreadPool() {
    static MvxThreadPool pool;
    return pool;
}

} // namespace

MvxWorkers::MvxWorkers(unsigned wanted, std::function<void()> job) {
    if (wanted == 0)
        return;
    MvxThreadPool& pool = mvxThreadPool();
    owner_ = pool.busy().try_lock();
    if (owner_)
        pool.start(wanted, std::move(job));
}

unsigned MvxWorkers::kept() {
    return mvxThreadPool().size();
}

MvxWorkers::~MvxWorkers() {
    if (!owner_)
        return;
    MvxThreadPool& pool = mvxThreadPool();
    pool.finish();
    pool.busy().unlock();
}

} // namespace imgio
