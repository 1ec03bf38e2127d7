// The planes of a save read ahead of its writer. Threads of its own read
// the planes' bytes, in order, from their leaves' files into a ring of
// scratch memory while the writer sends the bytes read before to the file:
// the reads and the write of a save run side by side, and the file takes
// its bytes from memory that is mapped already. The ring is kept between
// saves, so its pages are faulted in once in a process. A chunk no reader
// has taken yet when the writer comes to it is read by the writer itself:
// a new thread can take milliseconds to be given a processor, and the save
// does not wait for it. Where the file has a descriptor and the caller
// gives a way to send parts by the system, the writer does not read such a
// chunk into the ring but has the system copy it from the leaf's file to
// the file: one copy of its bytes instead of two, which is what a save
// whose readers get no processor comes down to. A save starts only as many readers as there are
// processors left idle beside its writer: on a busy machine readers that
// wait for a processor only take turns from the writer, which then reads
// every chunk itself, as a writer of one thread does. It counts them again
// as the save goes on while it has fewer readers than it could use, so
// that a busy moment at its start does not leave the writer reading every
// chunk of a long save itself.
#pragma once

#include "tiff_io.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace imgio {

class PlanePipeline {
public:
    // The ring: chunks of the stream of planes, each read by the next free
    // reader.
    static constexpr uint64_t kChunkBytes = uint64_t{2} << 20;
    static constexpr uint64_t kChunks = 12;
    static constexpr uint64_t kReaders = 3;

    // Reads bytes [offset, offset + n) of plane `index` into `into`; true
    // when all of them were read. It runs on the pipeline's threads.
    using PartReader =
        std::function<bool(uint32_t index, uint64_t offset, uint8_t* into, size_t n)>;
    // Has the system copy bytes [offset, offset + n) of plane `index` into
    // the file's descriptor `fd` at `at`; true when all of them were
    // written. It runs on the writer's thread.
    using PartSender =
        std::function<bool(uint32_t index, uint64_t offset, size_t n, int fd, uint64_t at)>;
    // The threads of the whole system running or ready to run now, the
    // caller among them; 0 when unknown.
    using RunnableCount = std::function<unsigned()>;
    // Bytes of the stream written between two counts of the idle processors
    // while the save has fewer readers than it could use.
    static constexpr uint64_t kRecountBytes = uint64_t{8} << 20;

    // `planes` planes whose parts `read` gives, or `sendBySystem` copies
    // to the file (none when empty); nothing is read before the first
    // send(). `runnable` counts the system's runnable threads (the kernel's
    // count when empty).
    PlanePipeline(uint32_t planes, PartReader read, PartSender sendBySystem = {},
                  RunnableCount runnable = {});
    // Stops the reading and waits for the readers.
    ~PlanePipeline();
    PlanePipeline(const PlanePipeline&) = delete;
    PlanePipeline& operator=(const PlanePipeline&) = delete;

    // Appends the first `bytes` of plane `index` to the handle's data.
    // Planes go in increasing order (a plane left out is passed over), each
    // of the same size as the first. 1 sent, 0 when a read or a write
    // failed, -1 when the pipeline cannot send the plane (no thread or no
    // memory could be had, an earlier plane, another size): the caller
    // sends it another way.
    int send(uint32_t index, uint64_t bytes, TifIo& io);

    // Readers worth starting beside the writer, given the processors this
    // process may use and the threads of the system running or ready to run
    // (the caller's among them; 0 when unknown): one per processor no other
    // thread wants now, less the writer's own, at most kReaders.
    static unsigned ReadersFor(unsigned usable, unsigned runnable);

private:
    bool start(uint32_t index, uint64_t bytes);
    // Starts readers for the processors idle now, up to kReaders in all;
    // false when a reader was wanted and none could be started.
    bool addReaders();
    // A reader: takes the next chunk nobody has taken while the ring has
    // room for it, until none is left.
    void readAhead();
    // Watches, for a short while and without the lock, for the writer to
    // make room in the ring for the chunk.
    void watchForRoom(uint64_t chunk) const;
    // Reads the chunk and records it read, or where its read failed.
    bool readChunk(uint64_t chunk);
    void stopReaders();
    // Reads the chunk; where in the stream the read stopped.
    uint64_t fillChunk(uint64_t chunk);
    uint64_t chunkStart(uint64_t chunk) const;
    // Releases the chunks that end at or before the stream position.
    void releaseUpTo(uint64_t position);

    uint32_t planes_;
    PartReader read_;
    PartSender sendBySystem_;
    RunnableCount runnable_;
    // Where in the stream the idle processors were counted last.
    uint64_t countedAt_ = 0;
    uint8_t* scratch_ = nullptr;
    bool keptScratch_ = false;
    uint64_t planeBytes_ = 0;
    // Positions in the stream of the planes' bytes back to back; the
    // readers start at the first plane sent.
    uint64_t base_ = 0;
    uint64_t end_ = 0;
    uint64_t chunks_ = 0;  // chunks in the stream from base_ to end_
    uint64_t written_ = 0; // where the writer is in the stream
    // The chunk the writer took to send by the system, not through the ring.
    uint64_t ownChunk_ = UINT64_MAX;
    bool refused_ = false;
    bool started_ = false;

    std::mutex lock_;
    // The readers wait on one signal and the writer on another, so a chunk
    // released or filled wakes only a thread it lets on: a wake-up on this
    // kind of machine costs its sender tens of microseconds.
    std::condition_variable writerWake_;
    std::condition_variable readerWake_;
    uint64_t taken_ = 0; // chunks a reader or the writer has taken
    // The chunk each place of the ring holds, once read.
    std::array<uint64_t, kChunks> filled_{};
    // The places a reader is filling: a chunk the writer sent by the system
    // leaves its place to the next chunk only once its reader is done.
    std::array<bool, kChunks> reading_{};
    // Chunks the writer is done with; changed under the lock, watched
    // without it.
    std::atomic<uint64_t> released_{0};
    // Readers asleep until there is room, which the writer wakes.
    uint32_t sleeping_ = 0;
    // Whether readers watch for room before they sleep: only where each of
    // the pipeline's threads has a processor of its own.
    bool watches_ = false;
    // Readers started for this save, at most kReaders; changed by the
    // writer under the lock.
    unsigned readerCount_ = 0;
    // The first chunk whose read failed, and where in the stream it failed.
    uint64_t failedChunk_ = UINT64_MAX;
    uint64_t failedAt_ = 0;
    bool stopping_ = false;
    std::array<std::thread, kReaders> readers_;
};

} // namespace imgio
