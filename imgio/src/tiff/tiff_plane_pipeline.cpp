// The stream of a save's planes, back to back, read in chunks of a few MiB
// into a ring of chunks: a small plane takes part of a chunk, a large one
// several, so stacks of either kind keep the readers and the writer busy
// at once. The readers take the chunks in order, each the next one free (a
// file is read by several at once, while its writes go one at a time); a
// chunk is taken only when the writer is done with the chunk that held its
// place in the ring before.
#include "tiff_plane_pipeline.h"

#include "leaffill/fill_scratch.h"
#include "processors/spin_until.h"
#include "processors/usable_processors.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <span>
#include <system_error>

namespace imgio {
namespace {

constexpr uint64_t kChunkBytes = PlanePipeline::kChunkBytes;
constexpr uint64_t kChunks = PlanePipeline::kChunks;

// How long a reader waiting for room watches for it before it sleeps:
// about two of the writer's writes. Waking a sleeping thread costs the
// waker tens of microseconds on this kind of machine, for each reader
// after each write; a reader that watches costs the writer nothing.
constexpr auto kWatch = std::chrono::microseconds(2000);

// How long the writer waits for a chunk a reader is at before it has the
// system copy the chunk to the file itself: a few times what a reader on a
// processor of its own takes to read it.
constexpr auto kPassAfter = std::chrono::microseconds(1000);

// The ring one save at a time keeps between saves; a save beside it maps
// its own.
struct KeptRing {
    std::mutex lock;
    leaffill::FillScratch::Block block;
    bool leased = false;
    KeptRing() = default;
    KeptRing(const KeptRing&) = delete;
    KeptRing& operator=(const KeptRing&) = delete;
    ~KeptRing() { leaffill::unmapFillScratchBlock(block); }
};

KeptRing& keptRing() {
    static KeptRing ring;
    return ring;
}

uint8_t* leaseRing(bool& kept) {
    KeptRing& ring = keptRing();
    {
        std::lock_guard<std::mutex> g(ring.lock);
        if (!ring.leased) {
            if (!ring.block.data)
                ring.block = leaffill::mapFillScratchBlock(kChunkBytes * kChunks);
            if (ring.block.data) {
                ring.leased = true;
                kept = true;
                return ring.block.data;
            }
        }
    }
    kept = false;
    return leaffill::mapFillScratchBlock(kChunkBytes * kChunks).data;
}

void returnRing(uint8_t* data, bool kept) {
    if (!data)
        return;
    if (kept) {
        KeptRing& ring = keptRing();
        std::lock_guard<std::mutex> g(ring.lock);
        ring.leased = false;
        return;
    }
    leaffill::FillScratch::Block own{data, leaffill::fillScratchCapacity(kChunkBytes * kChunks), 0};
    leaffill::unmapFillScratchBlock(own);
}

// Threads of the whole system that are running or ready to run now, this
// one among them (the kernel's count in /proc/stat); 0 when it cannot be
// read.
unsigned RunnableThreads() {
    FILE* stat = std::fopen("/proc/stat", "re");
    if (!stat)
        return 0;
    char line[256];
    unsigned running = 0;
    while (std::fgets(line, sizeof line, stat))
        if (std::sscanf(line, "procs_running %u", &running) == 1)
            break;
    std::fclose(stat);
    return running;
}

} // namespace

unsigned PlanePipeline::ReadersFor(unsigned usable, unsigned runnable) {
    const unsigned others = runnable > 0 ? runnable - 1 : 0;
    const unsigned idle = usable > others ? usable - others : 0;
    return std::min<unsigned>(idle > 1 ? idle - 1 : 0, unsigned(kReaders));
}

PlanePipeline::PlanePipeline(uint32_t planes, PartReader read, PartSender sendBySystem,
                             RunnableCount runnable)
    : planes_(planes), read_(std::move(read)), sendBySystem_(std::move(sendBySystem)),
      runnable_(runnable ? std::move(runnable) : RunnableCount(RunnableThreads)) {}

PlanePipeline::~PlanePipeline() {
    stopReaders();
    returnRing(scratch_, keptScratch_);
}

void PlanePipeline::stopReaders() {
    {
        std::lock_guard<std::mutex> g(lock_);
        stopping_ = true;
    }
    readerWake_.notify_all();
    for (std::thread& reader : readers_)
        if (reader.joinable())
            reader.join();
}

bool PlanePipeline::start(uint32_t index, uint64_t bytes) {
    if (bytes == 0 || index >= planes_)
        return false;
    scratch_ = leaseRing(keptScratch_);
    if (!scratch_)
        return false;
    planeBytes_ = bytes;
    base_ = uint64_t{index} * bytes;
    end_ = uint64_t{planes_} * bytes;
    written_ = base_;
    chunks_ = (end_ - base_ + kChunkBytes - 1) / kChunkBytes;
    filled_.fill(UINT64_MAX);
    countedAt_ = base_;
    if (!addReaders()) {
        returnRing(scratch_, keptScratch_);
        scratch_ = nullptr;
        return false;
    }
    started_ = true;
    return true;
}

bool PlanePipeline::addReaders() {
    const unsigned usable = processors::UsableProcessors();
    // The readers running already are this save's, not the machine's
    // other work.
    const unsigned runnable = runnable_();
    const unsigned ours = std::min(readerCount_, runnable > 0 ? runnable - 1 : 0);
    const unsigned wanted = ReadersFor(usable, runnable - ours);
    bool started = true;
    for (unsigned i = readerCount_; i < wanted; ++i) {
        try {
            readers_[i] = std::thread([this] { readAhead(); });
        } catch (const std::system_error&) {
            // Chunks no reader has taken are read by the writer, so a save
            // goes on with the readers it has.
            started = readerCount_ > 0;
            break;
        }
        std::lock_guard<std::mutex> g(lock_);
        ++readerCount_;
    }
    std::lock_guard<std::mutex> g(lock_);
    watches_ = usable > readerCount_ + 1;
    return started;
}

uint64_t PlanePipeline::chunkStart(uint64_t chunk) const {
    return std::min(base_ + chunk * kChunkBytes, end_);
}

uint64_t PlanePipeline::fillChunk(uint64_t chunk) {
    uint8_t* into = scratch_ + (chunk % kChunks) * kChunkBytes;
    const uint64_t to = chunkStart(chunk + 1);
    uint64_t at = chunkStart(chunk);
    while (at < to) {
        const auto index = static_cast<uint32_t>(at / planeBytes_);
        const uint64_t offset = at % planeBytes_;
        const auto n = static_cast<size_t>(std::min(to - at, planeBytes_ - offset));
        bool read = false;
        try {
            read = read_(index, offset, into, n);
        } catch (...) {
            read = false;
        }
        if (!read)
            break;
        into += n;
        at += n;
    }
    return at;
}

bool PlanePipeline::readChunk(uint64_t chunk) {
    const uint64_t reached = fillChunk(chunk);
    const bool read = reached == chunkStart(chunk + 1);
    bool passed = false;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (read) {
            filled_[chunk % kChunks] = chunk;
        } else if (chunk < failedChunk_) {
            failedChunk_ = chunk;
            failedAt_ = reached;
        }
        reading_[chunk % kChunks] = false;
        // The writer sent it by the system while it was read: a reader may
        // wait for its place.
        passed = chunk < released_ && sleeping_ > 0;
    }
    if (passed)
        readerWake_.notify_all();
    return read;
}

void PlanePipeline::readAhead() {
    for (;;) {
        uint64_t chunk = 0;
        {
            std::unique_lock<std::mutex> g(lock_);
            const auto over = [&] {
                return stopping_ || taken_ >= chunks_ || failedChunk_ != UINT64_MAX;
            };
            const auto mayGoOn = [&] {
                return over() || (taken_ < released_ + kChunks && !reading_[taken_ % kChunks]);
            };
            if (!mayGoOn() && watches_) {
                const uint64_t next = taken_;
                g.unlock();
                watchForRoom(next);
                g.lock();
            }
            if (!mayGoOn()) {
                ++sleeping_;
                readerWake_.wait(g, mayGoOn);
                --sleeping_;
            }
            if (over())
                return;
            chunk = taken_++;
            reading_[chunk % kChunks] = true;
        }
        const bool read = readChunk(chunk);
        writerWake_.notify_one();
        if (!read)
            return;
    }
}

void PlanePipeline::watchForRoom(uint64_t chunk) const {
    processors::SpinUntil(
        [&] { return chunk < released_.load(std::memory_order_acquire) + kChunks; }, kWatch);
}

void PlanePipeline::releaseUpTo(uint64_t position) {
    const uint64_t done = (position - base_) / kChunkBytes + (position == end_ ? 1 : 0);
    uint64_t wakes = 0;
    {
        std::lock_guard<std::mutex> g(lock_);
        const uint64_t before = released_;
        if (done <= before)
            return;
        released_.store(done, std::memory_order_release);
        // A sleeping reader for each chunk that now fits in the ring.
        wakes = std::min<uint64_t>(done - before, sleeping_);
    }
    for (uint64_t n = 0; n < wakes; ++n)
        readerWake_.notify_one();
}

int PlanePipeline::send(uint32_t index, uint64_t bytes, TifIo& io) {
    if (refused_)
        return -1;
    if (!started_ && !start(index, bytes)) {
        refused_ = true;
        return -1;
    }
    const uint64_t from = uint64_t{index} * planeBytes_;
    if (bytes != planeBytes_ || index >= planes_ || from < written_)
        return -1;
    releaseUpTo(from);
    if (readerCount_ < kReaders && from >= countedAt_ + kRecountBytes) {
        countedAt_ = from;
        addReaders();
    }
    const uint64_t to = from + bytes;
    const bool bySystem = sendBySystem_ && io.descriptor() >= 0;
    std::array<std::span<const uint8_t>, kReaders + 1> pieces;
    for (uint64_t at = from; at < to;) {
        // The piece at `at`, waited for, and those after it already read,
        // in one write; or the piece of a chunk the writer sends by the
        // system, alone.
        size_t count = 0;
        uint64_t end = at;
        bool own = false;
        {
            std::unique_lock<std::mutex> g(lock_);
            while (end < to && count < pieces.size()) {
                const uint64_t chunk = (end - base_) / kChunkBytes;
                const uint64_t n = std::min(to, chunkStart(chunk + 1)) - end;
                const auto ready = [&] { return filled_[chunk % kChunks] == chunk; };
                // Without readers the chunks of planes passed over are
                // never read: the writer goes on from its own.
                if (readerCount_ == 0 && taken_ < chunk)
                    taken_ = chunk;
                if (count == 0 && !ready() && chunk != ownChunk_) {
                    if (bySystem) {
                        // A chunk a reader is at is waited for only about as
                        // long as the system takes to copy it: a reader that
                        // has lost its processor does not hold up the save.
                        if (taken_ > chunk)
                            writerWake_.wait_for(g, kPassAfter,
                                                 [&] { return ready() || failedChunk_ <= chunk; });
                        if (!ready()) {
                            taken_ = std::max(taken_, chunk + 1);
                            ownChunk_ = chunk;
                        }
                    } else if (taken_ == chunk && failedChunk_ == UINT64_MAX) {
                        // No reader has come to it yet: it is read here.
                        ++taken_;
                        g.unlock();
                        readChunk(chunk);
                        g.lock();
                    }
                }
                if (chunk == ownChunk_) {
                    if (count == 0) {
                        own = true;
                        end += n;
                    }
                    break;
                }
                if (count == 0)
                    writerWake_.wait(g, [&] { return ready() || failedChunk_ <= chunk; });
                if (!ready() && (count > 0 || failedChunk_ < chunk || failedAt_ < end + n))
                    break;
                pieces[count++] = {scratch_ + (chunk % kChunks) * kChunkBytes +
                                       (end - chunkStart(chunk)),
                                   static_cast<size_t>(n)};
                end += n;
            }
        }
        const bool written =
            own ? io.appendBySystem(end - at,
                                    [&](int fd, uint64_t position) {
                                        return sendBySystem_(index, at - from,
                                                             static_cast<size_t>(end - at), fd,
                                                             position);
                                    })
                : count > 0 && io.append({pieces.data(), count});
        if (!written)
            return 0;
        at = end;
        written_ = at;
        releaseUpTo(at);
    }
    return 1;
}

} // namespace imgio
