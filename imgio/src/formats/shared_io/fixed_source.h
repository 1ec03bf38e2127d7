// What the readers and writers of the fixed-header formats (Fenestra,
// Kontron, Micro Voxel, BioRad PIC) share: little-endian header fields,
// a byte source over a file or over bytes in memory (the fuzz targets read
// through the same code as the library), planes read row by row with the
// part a short file lacks left zero, output files that are deleted again
// on failure, and locked leaves.
#pragma once

#include "progress.h"

#include "file_progress.h"
#include "imagestore/imagestore.h"
#include "pixel/plane_view.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace imgio::fixedio {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the fixed-header formats are read as little-endian memory");

template <class T> T getField(const uint8_t* header, size_t offset) {
    T v;
    std::memcpy(&v, header + offset, sizeof v);
    return v;
}
template <class T> void putField(uint8_t* header, size_t offset, T v) {
    std::memcpy(header + offset, &v, sizeof v);
}
// A NUL-terminated text of at most `size` bytes at the offset.
std::string getText(const uint8_t* header, size_t offset, size_t size);

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Bytes read into dst, fewer only at the end of the data.
    virtual size_t read(void* dst, size_t n) = 0;
    // To an absolute offset; false when it lies beyond the data.
    virtual bool seek(uint64_t offset) = 0;
    // Forward from the current offset; past the end of the data it stops
    // at the end and gives false.
    virtual bool skip(uint64_t n) = 0;
    // Bytes from the current offset to the end.
    virtual uint64_t remaining() = 0;
};

class FileSource final : public ByteSource {
public:
    explicit FileSource(FILE* file) : file_(file) {}
    size_t read(void* dst, size_t n) override;
    bool seek(uint64_t offset) override;
    bool skip(uint64_t n) override;
    uint64_t remaining() override;

private:
    FILE* file_;
};

class SpanSource final : public ByteSource {
public:
    SpanSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t read(void* dst, size_t n) override;
    bool seek(uint64_t offset) override;
    bool skip(uint64_t n) override;
    uint64_t remaining() override { return size_ - at_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Reads `rows` rows of rowBytes each into the plane, the first row read
// into the top row or (bottomUp) into the bottom row. What the source
// cannot give stays zero in the plane. True when every row was there.
bool readPlaneRows(ByteSource& source, uint8_t* plane, size_t rowBytes, size_t rows, bool bottomUp);

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

FilePtr openForReading(const std::string& path);

enum class CreateFailure { None, WriteProtected, Other };

// A new output file replacing any file at the path, open for reading and
// writing, deleted again unless keep() is called.
class OutputFile {
public:
    OutputFile(std::string path, CreateFailure& failure);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    explicit operator bool() const { return file_ != nullptr; }
    bool write(const void* data, size_t n);
    // The file's descriptor, everything written so far passed to it, for
    // writes of its own at its offset; -1 when that fails. write() is not
    // called again after it.
    int descriptor();
    // Closes the file and keeps it; false when the close reports an error.
    bool keep();

private:
    std::string path_;
    FILE* file_ = nullptr;
};

// The leaf of a plane, locked while the object lives; null data when the
// image has no leaf there, the leaf is smaller than `bytes`, or it cannot
// be locked.
// unlockMode is MM_UNLOCK_READ or MM_UNLOCK_WRITTEN_NOW.
class LeafLock {
public:
    LeafLock(MM_IMAGE_HANDLE image, const MM_VECTOR& position, uint64_t bytes, int32_t unlockMode);
    uint8_t* data() const { return lock_.as<uint8_t>(); }
    // Unlocks with MM_UNLOCK_READ instead (nothing was written).
    void unchanged() { lock_.setAccess(pixel::PlaneAccess::ReadOnly); }

private:
    pixel::StoreLock lock_;
};

// The last of dimensions 2..9 whose name is "z" in any case; -1 when none.
int32_t lastZDimension(MM_IMAGE_HANDLE image);

// True for a handle of an image the store holds.
bool isImage(MM_IMAGE_HANDLE image);

// The zero position, or a copy of the caller's position.
MM_VECTOR positionOrZero(const MM_VECTOR* position);

// Runs a reader's or writer's body inside the busy flag; an exception
// (memory) gives `failed`, so none leaves an export.
template <class Result, class Body> Result guarded(Result failed, Body body) {
    BeginBusy();
    Result result = failed;
    try {
        result = body();
    } catch (...) {
        result = failed;
    }
    EndBusy();
    return result;
}

} // namespace imgio::fixedio
