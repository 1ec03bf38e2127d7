// Memory for bytes on their way to a file, kept for a whole file: backed by
// huge pages where the kernel gives them, since every first touch of a
// small page of fresh memory costs a fault of its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace imgio {

class StagingBuffer {
public:
    // At least `size` bytes; throws std::bad_alloc when they cannot be had.
    explicit StagingBuffer(size_t size);
    ~StagingBuffer();
    StagingBuffer(const StagingBuffer&) = delete;
    StagingBuffer& operator=(const StagingBuffer&) = delete;

    uint8_t* data() const { return data_; }

private:
    void* base_ = nullptr;
    size_t mapped_ = 0;
    uint8_t* data_ = nullptr;
};

} // namespace imgio
