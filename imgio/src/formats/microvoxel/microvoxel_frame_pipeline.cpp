// The frame pipeline: work items are bands of rows of a frame, taken in
// order from one counter by the workers and the calling thread. Whoever
// takes a frame's first band locks its leaf, whoever finishes its last band
// unlocks it, so the store's locking runs beside the file write rather than
// in its way. The calling thread alone hands frames to the sink, in order.
#include "microvoxel_frame_pipeline.h"

#include "fixed_source.h"
#include "leaffill/fill_scratch.h"
#include "microvoxel_workers.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace imgio {
namespace {

// The ring's size: room for the workers to make several batches ahead
// while one is written, so that the write seldom waits for frames, and few
// enough that a batch is still in the caches when it is written.
constexpr size_t kMvxRingBytes = size_t{16} << 20;
// A band: rows of about this many bytes, the share one thread takes.
constexpr size_t kMvxBandBytes = size_t{256} << 10;
// A batch: frames of about this many bytes handed to the sink at once.
constexpr size_t kMvxBatchBytes = size_t{2} << 20;
// Stacks from this many frame bytes on are made on worker threads.
constexpr uint64_t kMvxThreadedBytes = uint64_t{2} << 20;

// A place in the ring and the frame it holds.
struct MvxRingSlot {
    // Held from the frame's first band to its last; only the threads making
    // those two bands touch it, the one after the other.
    std::optional<fixedio::LeafLock> leaf;
    const uint8_t* plane = nullptr;
    bool locked = false;
    size_t bandsLeft = 0;
    // Made and not yet handed on.
    bool ready = false;
};

class MvxPipeline {
public:
    MvxPipeline(const MvxFrameMaker& maker, const MvxFrameRun& run, const MvxPipelineShape& shape,
                uint8_t* ring)
        : maker_(maker), run_(run), bandRows_(shape.bandRows),
          bands_(std::max<size_t>(1, (maker.height() + shape.bandRows - 1) / shape.bandRows)),
          items_(uint64_t{run.count} * bands_), batch_(std::max<size_t>(1, shape.batch)),
          ring_(ring), slots_(shape.slots) {}
    MvxPipeline(const MvxPipeline&) = delete;
    MvxPipeline& operator=(const MvxPipeline&) = delete;

    // Stops and joins the workers; the leaves still locked are unlocked as
    // the slots go.
    ~MvxPipeline() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        workChanged_.notify_all();
        workers_.reset();
    }

    void startWorkers(unsigned count) {
        workers_.emplace(count, [this] { work(); });
    }

    bool run(const MvxFrameSink& sink) {
        std::unique_lock<std::mutex> lock(mutex_);
        while (handed_ < run_.count) {
            const size_t ready = handable();
            if (ready > 0) {
                const uint32_t first = handed_;
                lock.unlock();
                if (!sink(frame(first), ready))
                    return false;
                lock.lock();
                for (size_t i = 0; i < ready; ++i)
                    slot(first + static_cast<uint32_t>(i)).ready = false;
                handed_ = first + static_cast<uint32_t>(ready);
                workChanged_.notify_all();
            } else if (claimable()) {
                makeItem(lock);
            } else {
                frameReady_.wait(lock, [&] { return handable() > 0 || claimable(); });
            }
        }
        return true;
    }

private:
    MvxRingSlot& slot(uint32_t k) { return slots_[k % slots_.size()]; }
    uint8_t* frame(uint32_t k) const { return ring_ + (k % slots_.size()) * maker_.frameBytes(); }

    // An item is left whose frame has a free place in the ring.
    bool claimable() const {
        return next_ < items_ && next_ / bands_ < uint64_t{handed_} + slots_.size();
    }

    // The made frames from the next to hand on, up to the ring's end.
    size_t readyRun() {
        size_t n = 0;
        for (uint32_t k = handed_; k < run_.count && slot(k).ready; ++k) {
            ++n;
            if ((k + 1) % slots_.size() == 0)
                break;
        }
        return n;
    }

    // The ready run when it is to be handed on now: a batch, or all up to
    // the ring's end or the run's end; zero while more should come first.
    size_t handable() {
        const size_t n = readyRun();
        const uint64_t end = uint64_t{handed_} + n;
        if (n >= batch_ || end == run_.count || end % slots_.size() == 0)
            return n;
        return 0;
    }

    // Takes the next item and makes it, the lock released meanwhile.
    void makeItem(std::unique_lock<std::mutex>& lock) {
        const uint64_t item = next_++;
        const auto k = static_cast<uint32_t>(item / bands_);
        const size_t first = static_cast<size_t>(item % bands_) * bandRows_;
        MvxRingSlot& s = slot(k);
        if (first == 0) {
            lock.unlock();
            s.leaf.emplace(maker_.image(), run_.position(k), maker_.planeBytes(), MM_UNLOCK_READ);
            lock.lock();
            s.plane = s.leaf->data();
            s.locked = true;
            s.bandsLeft = bands_;
            workChanged_.notify_all();
        } else {
            // The first band was taken before this one: its leaf comes.
            workChanged_.wait(lock, [&] { return s.locked || stop_; });
            if (!s.locked)
                return;
        }
        const uint8_t* plane = s.plane;
        lock.unlock();
        maker_.makeRows(plane, first, std::min(first + bandRows_, maker_.height()), frame(k));
        lock.lock();
        if (--s.bandsLeft > 0)
            return;
        s.plane = nullptr;
        s.locked = false;
        lock.unlock();
        s.leaf.reset();
        lock.lock();
        s.ready = true;
        frameReady_.notify_all();
    }

    void work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            workChanged_.wait(lock, [&] { return stop_ || next_ >= items_ || claimable(); });
            if (stop_ || next_ >= items_)
                return;
            makeItem(lock);
        }
    }

    const MvxFrameMaker& maker_;
    const MvxFrameRun& run_;
    const size_t bandRows_;
    const size_t bands_;
    const uint64_t items_;
    const size_t batch_;
    uint8_t* const ring_;

    std::mutex mutex_;
    std::condition_variable workChanged_;
    std::condition_variable frameReady_;
    // Under the mutex from here on, but for a slot's leaf.
    std::vector<MvxRingSlot> slots_;
    uint32_t handed_ = 0;
    uint64_t next_ = 0;
    bool stop_ = false;
    // Last, so that the workers are gone before anything they use.
    std::optional<MvxWorkers> workers_;
};

} // namespace

MvxPipelineShape mvxPipelineShape(const MvxFrameMaker& maker, uint32_t count) {
    MvxPipelineShape shape;
    const size_t frameBytes = std::max<size_t>(1, maker.frameBytes());
    shape.slots = std::min<size_t>(std::max<size_t>(kMvxRingBytes / frameBytes, 2),
                                   std::max<uint32_t>(count, 1));
    shape.bandRows = std::max<size_t>(1, kMvxBandBytes / std::max<size_t>(1, maker.width()));
    shape.batch = std::clamp<size_t>(kMvxBatchBytes / frameBytes, 1, shape.slots);
    const uint64_t bytes = uint64_t{frameBytes} * count;
    if (bytes >= kMvxThreadedBytes)
        shape.workers = MvxWorkers::kept();
    return shape;
}

MvxPipeEnd mvxPipeFrames(const MvxFrameMaker& maker, const MvxFrameRun& run,
                         const MvxPipelineShape& shape, const MvxFrameSink& sink,
                         const MvxPipeStart& start) {
    const auto started = [&] { return !start || start(); };
    const leaffill::FillScratch ring(std::max<size_t>(1, shape.slots * maker.frameBytes()));
    if (!ring.data())
        return started() ? MvxPipeEnd::NoMemory : MvxPipeEnd::StartRefused;
    MvxPipeline pipeline(maker, run, shape, ring.data());
    pipeline.startWorkers(shape.workers);
    if (!started())
        return MvxPipeEnd::StartRefused;
    return pipeline.run(sink) ? MvxPipeEnd::Done : MvxPipeEnd::SinkRefused;
}

} // namespace imgio
