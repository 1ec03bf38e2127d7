// The writing thread: chunks taken from the queue in order and written
// whole; the caller writes them itself when no thread can be had.
#include "background_file_writer.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace imgio {

BackgroundFileWriter::BackgroundFileWriter(int fd) : fd_(fd) {
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread: write() writes each chunk before it returns.
    }
}

BackgroundFileWriter::~BackgroundFileWriter() {
    wait();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void BackgroundFileWriter::write(const uint8_t* data, size_t size) {
    if (!thread_.joinable()) {
        if (!failed_ && !writeChunk({data, size}))
            failed_ = true;
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        chunks_.push_back({data, size});
    }
    changed_.notify_all();
}

void BackgroundFileWriter::waitUntilPending(size_t chunks) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return chunks_.size() <= chunks; });
}

bool BackgroundFileWriter::wait() {
    waitUntilPending(0);
    const std::lock_guard<std::mutex> lock(mutex_);
    return !failed_;
}

void BackgroundFileWriter::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return closing_ || !chunks_.empty(); });
        if (chunks_.empty())
            return;
        const Chunk chunk = chunks_.front();
        const bool skip = failed_;
        lock.unlock();
        const bool written = skip || writeChunk(chunk);
        lock.lock();
        failed_ = failed_ || !written;
        // The chunk leaves the queue only once written: its bytes are the
        // caller's again from then on.
        chunks_.pop_front();
        changed_.notify_all();
    }
}

bool BackgroundFileWriter::writeChunk(const Chunk& chunk) {
    const uint8_t* p = chunk.data;
    size_t left = chunk.size;
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace imgio
