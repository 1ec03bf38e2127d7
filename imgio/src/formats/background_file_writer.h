// Writes the chunks of a file on a thread of its own, in the order given,
// so that the caller makes the next chunk while the kernel takes the last.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace imgio {

class BackgroundFileWriter {
public:
    // Writes at the descriptor's offset, which the caller leaves alone
    // until wait() has returned.
    explicit BackgroundFileWriter(int fd);
    // Waits for every chunk given.
    ~BackgroundFileWriter();
    BackgroundFileWriter(const BackgroundFileWriter&) = delete;
    BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

    // Queues the bytes, which stay untouched until waitUntilPending() says
    // their chunk is written.
    void write(const uint8_t* data, size_t size);
    // Returns once at most `chunks` of the chunks given are still unwritten.
    void waitUntilPending(size_t chunks);
    // Waits for every chunk given; false when any write failed (the chunks
    // after a failed one are not written).
    bool wait();

private:
    struct Chunk {
        const uint8_t* data;
        size_t size;
    };
    void run();
    bool writeChunk(const Chunk& chunk);

    int fd_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Chunk> chunks_;
    bool failed_ = false;
    bool closing_ = false;
    std::thread thread_;
};

} // namespace imgio
