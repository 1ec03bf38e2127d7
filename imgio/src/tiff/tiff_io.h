// Where a TIFF handle's bytes live: a file (read or write) or a byte span
// in memory (read only), so the engine's readers run alone on a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace imgio {

class TifIo {
public:
    virtual ~TifIo() = default;
    // Bytes read at the offset; fewer at the end of the data, -1 on error.
    virtual int64_t readAt(uint64_t offset, void* buffer, size_t n) = 0;
    // True when all n bytes were written at the offset.
    virtual bool writeAt(uint64_t offset, const void* buffer, size_t n) = 0;
    virtual uint64_t size() = 0;
    virtual bool flush() = 0;
    // Hands gathered writes to the system without waiting for the disk;
    // false when one of them failed.
    virtual bool sendPending() = 0;
    // The descriptor of the file, for copies the system makes from it; -1
    // for bytes in memory.
    virtual int descriptor() const { return -1; }
    // Appends the parts, in order, at the end of the data after the
    // gathered writes; true when every byte was written.
    virtual bool append(std::span<const std::span<const uint8_t>> parts);
    // Appends n bytes at the end of the data after the gathered writes,
    // which `send` writes into the file's descriptor at the offset it is
    // given (a copy the system makes); false for bytes in memory or when a
    // write failed.
    virtual bool appendBySystem(uint64_t n, const std::function<bool(int fd, uint64_t at)>& send);
    // Gives the next n bytes appended their space on the medium at once,
    // the file's length unchanged; a medium that cannot is left to give it
    // as the bytes come.
    virtual void reserveAppend(uint64_t) {}

    // Bytes read at the offset into `count` rows of rowBytes each, the first
    // bytes into rows[0]; fewer at the end of the data, -1 on error.
    virtual int64_t readRowsAt(uint64_t offset, uint8_t* const* rows, size_t count,
                               size_t rowBytes);

    // True when exactly n bytes could be read at the offset.
    bool readExact(uint64_t offset, void* buffer, size_t n) {
        return readAt(offset, buffer, n) == static_cast<int64_t>(n);
    }
};

// An existing file opened for reading; null when it cannot be opened.
std::unique_ptr<TifIo> openFileForReading(const std::string& path);
// A new (emptied) file opened for reading and writing; null on failure,
// with errno as the system set it.
std::unique_ptr<TifIo> createFileForWriting(const std::string& path);
// Makes the next creation fail with the error as if the system had
// refused it (a read-only medium cannot be made on demand); 0 clears it.
void failNextCreation(int error);
// Makes every system write of a file send at most `bytes`, as a system
// may when a signal or a full pipe cuts a write short; 0 lifts the cap.
void capSystemWrites(size_t bytes);
// A view of bytes the caller keeps alive while the handle lives.
std::unique_ptr<TifIo> memoryIo(const uint8_t* data, size_t size);

} // namespace imgio
