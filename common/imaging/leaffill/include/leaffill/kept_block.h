// Working memory that a library keeps between its calls: the sums, planes
// and work images of an operation are as large as its images, and memory
// handed back to the system after each call is faulted in afresh, page by
// page, by the next, which costs more than the operation's own pass. A
// block is leased whole by one call at a time, so calls on two threads
// never share one; the blocks kept are bounded in number and bytes, and
// unmapped when the library is unloaded (each library linking this keeps
// its own).
//
//   leaffill::KeptBlock sums(bytes);   // zeroed; throws std::bad_alloc
//   float* cells = sums.as<float>();
#pragma once

#include <cstddef>
#include <cstdint>

namespace leaffill {

// At most this many blocks, of at most this many bytes together, wait for
// the next lease; a block of its own larger than the bytes is unmapped when
// its lease ends.
inline constexpr size_t kKeptBlocksMost = 8;
inline constexpr size_t kKeptBlockBytesMost = size_t{256} << 20;

class KeptBlock {
public:
    KeptBlock() = default;
    // At least `bytes`, every one zero: a kept block where one is free and
    // large enough, else a new one. Throws std::bad_alloc when no memory
    // can be mapped.
    explicit KeptBlock(size_t bytes);
    ~KeptBlock();
    KeptBlock(KeptBlock&& other) noexcept;
    KeptBlock& operator=(KeptBlock&& other) noexcept;
    KeptBlock(const KeptBlock&) = delete;
    KeptBlock& operator=(const KeptBlock&) = delete;

    uint8_t* data() const { return data_; }
    template <class T> T* as() const { return reinterpret_cast<T*>(data_); }
    // The bytes asked for.
    size_t size() const { return size_; }
    bool empty() const { return data_ == nullptr; }
    // Ends the lease: the block goes back to be kept.
    void reset();

private:
    uint8_t* data_ = nullptr;
    size_t capacity_ = 0;
    size_t size_ = 0;
    // Bytes from the start that a lease may have written.
    size_t written_ = 0;
};

// Unmaps every block not leased now.
void releaseKeptBlocks();
// The blocks kept and not leased now, and their bytes.
size_t keptBlockCount();
size_t keptBlockBytes();

} // namespace leaffill
