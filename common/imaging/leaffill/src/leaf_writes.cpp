// The writer threads and their scratch blocks. Blocks are kept between
// reads up to a bound: the first time the system copies out of a fresh
// page costs far more than the copy, so a kept block writes faster. The
// bytes of blocks handed out at once are bounded too; a reader waits for a
// block when its writers are that far behind.
#include "leaffill/leaf_writes.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace leaffill {

struct LeafWrites::Batch {
    std::mutex lock;
    std::condition_variable changed;
    int open = 0; // writes not ended yet
    bool failed = false;

    void add() {
        std::lock_guard<std::mutex> g(lock);
        ++open;
    }
    void end(bool ok) {
        std::lock_guard<std::mutex> g(lock);
        failed = failed || !ok;
        if (--open == 0)
            changed.notify_all();
    }
    // A leaf stored on the reader's thread.
    void record(bool ok) {
        std::lock_guard<std::mutex> g(lock);
        failed = failed || !ok;
    }
    // Adds a write unless `most` are open already.
    bool addBelow(int most) {
        std::lock_guard<std::mutex> g(lock);
        if (open >= most)
            return false;
        ++open;
        return true;
    }
    bool wait() {
        std::unique_lock<std::mutex> g(lock);
        changed.wait(g, [&] { return open == 0; });
        return !failed;
    }
};

struct LeafWrites::Pending {
    MM_IMAGE_HANDLE image = 0;
    MM_VECTOR position{};
    size_t bytes = 0;
    FillScratch::Block block;
    bool lookedUp = false;
    uint32_t leafBytes = 0; // 0: no leaf
    size_t handed = 0;      // bytes from the start already handed over in parts

    Pending() = default;
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    ~Pending() { giveBack(); }
    // The leaf's size, looked up once (the lookup makes a leaf that the
    // image's allocation thread has not made yet); 0 when it is missing.
    uint32_t lookUp();
    // Returns the scratch to the writers' blocks, remembering how far the
    // reader wrote into it.
    void giveBack();
};

namespace {

// Threads that write leaves: enough for the store's page allocation and
// copies of several leaves to run at once, few enough to leave the reader
// its core.
constexpr int kLeafWriterThreads = 3;
// Scratch handed out at once, and kept unused between reads; a block
// larger than either goes alone and is unmapped after its write.
constexpr size_t kLeafWritesInFlightMost = size_t{16} << 20;
constexpr size_t kLeafWritesKeptMost = size_t{64} << 20;

class LeafWriterPool {
public:
    static LeafWriterPool& instance() {
        // Never destroyed: its threads wait for work until the process ends.
        static LeafWriterPool* pool = new LeafWriterPool;
        return *pool;
    }

    FillScratch::Block acquire(size_t bytes) {
        std::unique_lock<std::mutex> g(lock_);
        blockFreed_.wait(
            g, [&] { return inFlight_ == 0 || inFlight_ + bytes <= kLeafWritesInFlightMost; });
        // A kept block much larger than the leaf would count against the
        // bound for bytes no one uses: a small leaf gets a block its size.
        const size_t fits = fillScratchCapacity(bytes);
        auto best = kept_.end();
        for (auto it = kept_.begin(); it != kept_.end(); ++it) {
            if (it->capacity >= bytes && it->capacity / 2 <= fits &&
                (best == kept_.end() || it->capacity < best->capacity))
                best = it;
        }
        if (best != kept_.end()) {
            FillScratch::Block block = *best;
            kept_.erase(best);
            keptBytes_ -= block.capacity;
            inFlight_ += block.capacity;
            return block;
        }
        g.unlock();
        FillScratch::Block block = mapFillScratchBlock(bytes);
        if (block.data) {
            g.lock();
            inFlight_ += block.capacity;
        }
        return block;
    }

    void release(FillScratch::Block& block) {
        if (!block.data)
            return;
        std::unique_lock<std::mutex> g(lock_);
        inFlight_ -= block.capacity;
        if (keptBytes_ + block.capacity <= kLeafWritesKeptMost) {
            keptBytes_ += block.capacity;
            kept_.push_back(block);
            block = {};
        }
        g.unlock();
        blockFreed_.notify_all();
        unmapFillScratchBlock(block);
    }

    void submit(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> g(lock_);
            try {
                while (threads_ < kLeafWriterThreads) {
                    std::thread([this] { work(); }).detach();
                    ++threads_;
                }
            } catch (const std::system_error&) {
                // Fewer writers, or none: then the caller does the work.
            }
            if (threads_ > 0) {
                jobs_.push_back(std::move(job));
                jobAdded_.notify_one();
                return;
            }
        }
        job();
    }

private:
    LeafWriterPool() = default;

    void work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> g(lock_);
                jobAdded_.wait(g, [&] { return !jobs_.empty(); });
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    std::mutex lock_;
    std::condition_variable jobAdded_;
    std::condition_variable blockFreed_;
    std::deque<std::function<void()>> jobs_;
    std::vector<FillScratch::Block> kept_;
    size_t keptBytes_ = 0;
    size_t inFlight_ = 0;
    int threads_ = 0;
};

bool leafWritesHolds(uint32_t leafBytes, const LeafWrites::Pending& leaf) {
    return leafBytes != 0 && leafBytes >= leaf.bytes && leafBytes <= leaf.block.capacity;
}

bool leafWritesStore(LeafWrites::Pending& leaf, const LeafWrites::Prepare& prepare,
                     bool missingPassedOver) {
    const uint32_t leafBytes = leaf.lookUp();
    if (!leafWritesHolds(leafBytes, leaf))
        return missingPassedOver;
    FillScratch::Block& block = leaf.block;
    if (prepare)
        prepare(block.data);
    // Bytes past the reader's part read as zero: only those an earlier
    // fill of the block wrote need clearing.
    const size_t dirtyEnd = std::min<size_t>(leafBytes, block.written);
    if (dirtyEnd > leaf.bytes)
        std::memset(block.data + leaf.bytes, 0, dirtyEnd - leaf.bytes);
    if (leaf.handed == 0)
        return MM_WriteBufferToLeaf_ptr(leaf.image, &leaf.position, block.data, leafBytes) == 1;
    return leaf.handed >= leafBytes ||
           MM_WriteBufferToLeafPart(leaf.image, &leaf.position, static_cast<uint32_t>(leaf.handed),
                                    block.data + leaf.handed,
                                    static_cast<uint32_t>(leafBytes - leaf.handed)) == 1;
}

} // namespace

uint32_t LeafWrites::Pending::lookUp() {
    if (!lookedUp) {
        const MM_HANDLE handle = MM_GetData_ptr(image, &position);
        leafBytes = handle != 0 ? MM_GetHandleSize(handle) : 0;
        lookedUp = true;
    }
    return leafBytes;
}

void LeafWrites::Pending::giveBack() {
    if (!block.data)
        return;
    block.written = std::max(block.written, bytes);
    LeafWriterPool::instance().release(block);
}

LeafWrites::LeafWrites() : batch_(std::make_shared<Batch>()) {}

LeafWrites::~LeafWrites() {
    batch_->wait();
}

bool LeafWrites::finish() {
    return batch_->wait();
}

bool LeafWrites::failed() const {
    std::lock_guard<std::mutex> g(batch_->lock);
    return batch_->failed;
}

std::shared_ptr<LeafWrites::Pending> LeafWrites::begin(MM_IMAGE_HANDLE image,
                                                       const MM_VECTOR& position, size_t bytes) {
    auto leaf = std::make_shared<Pending>();
    leaf->image = image;
    leaf->position = position;
    leaf->bytes = bytes;
    leaf->block = LeafWriterPool::instance().acquire(bytes);
    if (!leaf->block.data)
        return nullptr;
    return leaf;
}

uint8_t* LeafWrites::data(const Pending& leaf) {
    return leaf.block.data;
}

bool LeafWrites::found(Pending& leaf) {
    return leafWritesHolds(leaf.lookUp(), leaf);
}

void LeafWrites::commitPart(const std::shared_ptr<Pending>& leaf, size_t end) {
    if (end <= leaf->handed || end > leaf->bytes || !found(*leaf))
        return;
    const size_t from = leaf->handed;
    leaf->handed = end;
    batch_->add();
    try {
        LeafWriterPool::instance().submit([handed = leaf, from, end, batch = batch_] {
            batch->end(MM_WriteBufferToLeafPart(
                           handed->image, &handed->position, static_cast<uint32_t>(from),
                           handed->block.data + from, static_cast<uint32_t>(end - from)) == 1);
        });
    } catch (...) {
        batch_->end(false);
        throw;
    }
}

void LeafWrites::commit(std::shared_ptr<Pending> leaf, Prepare prepare, bool missingPassedOver) {
    batch_->add();
    try {
        LeafWriterPool::instance().submit([handed = std::move(leaf), prepare = std::move(prepare),
                                           missingPassedOver, batch = batch_] {
            bool stored = false;
            try {
                stored = leafWritesStore(*handed, prepare, missingPassedOver);
            } catch (...) {
                stored = false;
            }
            // A part of the leaf still on its way keeps the scratch; it goes
            // back when the last of them ends.
            if (handed.use_count() == 1)
                handed->giveBack();
            batch->end(stored);
        });
    } catch (...) {
        batch_->end(false);
        throw;
    }
}

void LeafWrites::run(std::function<bool()> store) {
    auto stored = [store = std::move(store)] {
        try {
            return store();
        } catch (...) {
            return false;
        }
    };
    if (!batch_->addBelow(kLeafWriterThreads)) {
        batch_->record(stored());
        return;
    }
    try {
        LeafWriterPool::instance().submit(
            [stored = std::move(stored), batch = batch_] { batch->end(stored()); });
    } catch (...) {
        batch_->end(false);
        throw;
    }
}

} // namespace leaffill
