#include "rowbands/row_bands.h"
#include "rowbands/worker_threads.h"

#include "processors/spin_until.h"
#include "processors/usable_processors.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace rowbands {

namespace {

// Threads taking bands, the caller's among them, at most: display rows and
// their kin are bound by memory bandwidth, and more threads than this gain
// nothing on the machines measured.
constexpr unsigned kMaxBandThreads = 8;
// Bands per taking thread: small enough that the others absorb a late
// worker's share, large enough that each band is many rows.
constexpr std::uint32_t kBandsPerThread = 8;
// How long a thread polls before it sleeps: a worker that has just finished
// a plane stays awake for the next (a view redrawing live frames, the rows
// others still convert), and the caller for its last bands.
constexpr auto kBandSpinTime = std::chrono::microseconds(250);

// Polls `word` until it differs from `seen` or the spin time is over; true
// when it changed.
template <class T> bool SpinWhileEqual(const std::atomic<T>& word, T seen) {
    return processors::SpinUntil([&] { return word.load(std::memory_order_acquire) != seen; },
                                 kBandSpinTime);
}

// The state of the current plane in one word, so that a band is claimed
// only for the plane it belongs to: generation (24 bits), threads taking
// part (8), bands (16), next band to take (16).
struct BandWord {
    std::uint64_t value;
    std::uint32_t generation() const { return std::uint32_t(value >> 40); }
    unsigned takers() const { return unsigned(value >> 32) & 0xFF; }
    std::uint32_t bands() const { return std::uint32_t(value >> 16) & 0xFFFF; }
    std::uint32_t next() const { return std::uint32_t(value) & 0xFFFF; }
    static std::uint64_t make(std::uint32_t generation, unsigned takers, std::uint32_t bands) {
        return std::uint64_t(generation & 0xFFFFFF) << 40 | std::uint64_t(takers & 0xFF) << 32 |
               std::uint64_t(bands) << 16;
    }
};

// The cap a host set in the environment; 0 (the default) when it set none
// or set no number.
unsigned CapFromEnvironment() {
    const char* text = std::getenv("TARVINE_WORKER_THREADS");
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    const unsigned long cap = std::strtoul(text, &end, 10);
    if (*end != '\0' || text[0] == '-')
        return 0;
    return unsigned(std::min<unsigned long>(cap, kMaxBandThreads));
}

// Threads are started at the first plane that wants them, never before, so
// a host that caps the pool at 1 before its first call sees none.
class BandPool {
public:
    explicit BandPool(unsigned cap)
        : default_(std::min(processors::UsableProcessors(), kMaxBandThreads)), cap_(cap) {}
    ~BandPool() { stopWorkers(); }
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    // Threads a plane may use, the caller's among them.
    unsigned threads() const {
        const unsigned cap = cap_.load(std::memory_order_relaxed);
        return cap == 0 ? default_ : cap;
    }

    // Waits for the plane in progress; ends the threads a lower cap leaves
    // without work. Returns the cap before.
    unsigned setCap(unsigned cap) {
        const std::lock_guard lock(busy_);
        const unsigned before = cap_.exchange(std::min(cap, kMaxBandThreads));
        if (workers_.size() + 1 > threads())
            stopWorkers();
        return before;
    }

    // False when another caller has the threads.
    bool run(std::uint32_t rows, unsigned threads, BandWork work, const void* context) {
        const std::unique_lock lock(busy_, std::try_to_lock);
        if (!lock.owns_lock())
            return false;
        startWorkers(std::min(threads, this->threads()) - 1);
        const unsigned takers = std::min(threads, unsigned(workers_.size()) + 1);
        if (takers <= 1)
            return false;
        const std::uint32_t wanted = std::min<std::uint32_t>(rows, takers * kBandsPerThread);
        rows_ = rows;
        bandRows_ = (rows + wanted - 1) / wanted;
        // Rounding the band up can leave the last wanted bands without rows.
        const std::uint32_t bands = (rows + bandRows_ - 1) / bandRows_;
        work_ = work;
        context_ = context;
        done_.store(0, std::memory_order_relaxed);
        const std::uint32_t generation = BandWord{word_.load()}.generation() + 1;
        word_.store(BandWord::make(generation, takers, bands), std::memory_order_release);
        word_.notify_all();
        take(0);
        for (std::uint32_t seen; (seen = done_.load(std::memory_order_acquire)) != bands;)
            if (!SpinWhileEqual(done_, seen))
                done_.wait(seen, std::memory_order_acquire);
        return true;
    }

private:
    // Up to `count` threads besides the caller's; fewer when the system
    // refuses more (the others take their bands).
    void startWorkers(unsigned count) {
        while (workers_.size() < count) {
            const unsigned rank = unsigned(workers_.size()) + 1;
            try {
                workers_.emplace_back([this, rank] { serve(rank); });
            } catch (const std::system_error&) {
                return;
            }
        }
    }

    void stopWorkers() {
        stop_.store(true);
        word_.fetch_add(std::uint64_t{1} << 40);
        word_.notify_all();
        for (std::thread& t : workers_)
            t.join();
        workers_.clear();
        stop_.store(false);
    }

    // Takes bands of the current plane until none is left; `rank` 0 is the
    // caller, workers are 1 and up and take part only when the plane wants
    // that many threads. Returns the word last seen.
    std::uint64_t take(unsigned rank) {
        std::uint64_t value = word_.load(std::memory_order_acquire);
        for (;;) {
            const BandWord w{value};
            if (rank >= w.takers() || w.next() >= w.bands())
                return value;
            if (!word_.compare_exchange_weak(value, value + 1, std::memory_order_acq_rel))
                continue;
            // The band is ours and its plane is not finished, so the
            // caller's description of it is still in place.
            const std::uint32_t first = w.next() * bandRows_;
            work_(context_, std::min(first, rows_), std::min(first + bandRows_, rows_));
            if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == w.bands())
                done_.notify_one();
            value = word_.load(std::memory_order_acquire);
        }
    }

    // The stop is read after the word: stopWorkers sets it before it
    // changes the word, so a worker that has seen the last change has seen
    // the stop too, and one that has not yet will be woken by the change.
    void serve(unsigned rank) {
        for (;;) {
            const std::uint64_t seen = take(rank);
            if (stop_.load())
                return;
            if (!SpinWhileEqual(word_, seen))
                word_.wait(seen, std::memory_order_acquire);
        }
    }

    const unsigned default_;
    std::atomic<unsigned> cap_;
    std::mutex busy_;
    std::atomic<std::uint64_t> word_{0};
    std::atomic<std::uint32_t> done_{0};
    std::atomic<bool> stop_{false};
    std::uint32_t rows_ = 0;
    std::uint32_t bandRows_ = 1;
    BandWork work_ = nullptr;
    const void* context_ = nullptr;
    std::vector<std::thread> workers_;
};

// One pool for the process, made at its first use; its threads end when
// this library is unloaded.
BandPool& ThePool() {
    static BandPool pool(CapFromEnvironment());
    return pool;
}

} // namespace

void RunInBands(std::uint32_t rows, unsigned threads, BandWork work, const void* context) {
    if (threads <= 1 || rows <= 1 || !ThePool().run(rows, threads, work, context))
        work(context, 0, rows);
}

unsigned BandWorkers() {
    return AllBandThreads() - 1;
}

unsigned AllBandThreads() {
    return ThePool().threads();
}

} // namespace rowbands

extern "C" TARVINE_ROWBANDS_EXPORT int32_t TV_SetWorkerThreads(int32_t threads) {
    if (threads < 0)
        return -1;
    return int32_t(rowbands::ThePool().setCap(unsigned(threads)));
}

extern "C" TARVINE_ROWBANDS_EXPORT int32_t TV_GetWorkerThreads(void) {
    return int32_t(rowbands::ThePool().threads());
}
