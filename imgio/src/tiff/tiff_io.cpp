// File and memory byte sources of the TIFF engine.
#include "tiff_io.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <span>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace imgio {
namespace {

// One cap for the whole process, shared by every FileIo; 0 means no cap.
size_t& systemWriteCap() {
    static size_t cap = 0;
    return cap;
}

// With a cap of 100, a write of 250 bytes goes out as 100, 100 and 50, the loop in writeAllPieces
// sending the rest.
size_t cappedWrite(size_t n) {
    const size_t cap = systemWriteCap();
    return cap && n > cap ? cap : n;
}

// Owns the descriptor and closes it. Bytes appended at the end wait in pending_ while end_ already
// counts them, so each method that touches the file itself sends them first.
class FileIo final : public TifIo {
public:
    explicit FileIo(int fd) : fd_(fd) {
        struct stat st {};
        end_ = ::fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    }
    ~FileIo() override {
        // The result is dropped here, so a caller that must know whether the last bytes were
        // written calls sendPending or flush before the handle goes.
        flushPending();
        ::close(fd_);
    }
    FileIo(const FileIo&) = delete;
    FileIo& operator=(const FileIo&) = delete;

    int64_t readAt(uint64_t offset, void* buffer, size_t n) override {
        // The range asked for may still lie in pending_, where pread would not find it.
        if (!flushPending())
            return -1;
        auto* out = static_cast<uint8_t*>(buffer);
        size_t done = 0;
        // pread may return less than asked before the end of the file, so only a 0 counts as the
        // end; a call broken off by a signal is repeated.
        while (done < n) {
            const ssize_t r = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                return -1;
            }
            if (r == 0)
                break;
            done += static_cast<size_t>(r);
        }
        return static_cast<int64_t>(done);
    }

    // The rows in one system call for up to IOV_MAX of them.
    int64_t readRowsAt(uint64_t offset, uint8_t* const* rows, size_t count,
                       size_t rowBytes) override {
        if (!flushPending())
            return -1;
        const size_t total = count * rowBytes;
        std::vector<iovec> parts;
        size_t done = 0;
        while (done < total) {
            parts.clear();
            // After a short read the next call resumes inside a row: with rows of 100 bytes and
            // 250 done, row is 2 and into is 50, so the first part is the last 50 bytes of
            // rows[2].
            const size_t row = done / rowBytes;
            const size_t into = done % rowBytes;
            for (size_t r = row; r < count && parts.size() < IOV_MAX; ++r) {
                const size_t skip = r == row ? into : 0;
                parts.push_back({rows[r] + skip, rowBytes - skip});
            }
            const ssize_t got = ::preadv(fd_, parts.data(), static_cast<int>(parts.size()),
                                         static_cast<off_t>(offset + done));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return -1;
            }
            if (got == 0)
                break;
            done += static_cast<size_t>(got);
        }
        return static_cast<int64_t>(done);
    }

    // Appends at the end of the file are gathered and go out in large
    // writes; any other write or read sends them first, so a failure shows
    // at the latest when a plane's strip tables are patched.
    bool writeAt(uint64_t offset, const void* buffer, size_t n) override {
        // A write is gathered only if it starts exactly at the end and fits the limit. With
        // 1,000,000 bytes pending, 60,000 more would pass 1,048,576, so the pending bytes are sent
        // and the new ones written directly.
        if (offset == end_ && pending_.size() + n <= kPendingLimit) {
            const auto* in = static_cast<const uint8_t*>(buffer);
            pending_.insert(pending_.end(), in, in + n);
            end_ += n;
            return true;
        }
        if (!flushPending())
            return false;
        if (!writeAll(offset, buffer, n))
            return false;
        // Rewriting bytes inside the file must not move the end back.
        end_ = std::max(end_, offset + n);
        return true;
    }

    // The handle is the file's only writer, so its end is known without
    // asking the system for every strip.
    uint64_t size() override { return end_; }

    bool sendPending() override { return flushPending(); }

    // The gathered bytes and the parts in one system call for up to
    // IOV_MAX pieces, straight from the callers' memory.
    bool append(std::span<const std::span<const uint8_t>> parts) override {
        std::vector<iovec> pieces;
        pieces.reserve(parts.size() + 1);
        if (!pending_.empty())
            pieces.push_back({pending_.data(), pending_.size()});
        // Empty parts are left out because writeAllPieces takes a write of 0 bytes for a failure,
        // which a trailing empty piece would cause.
        for (const auto& part : parts)
            if (!part.empty())
                pieces.push_back({const_cast<uint8_t*>(part.data()), part.size()});
        // end_ counts the pending bytes, so the write starts before it: with end_ 5000 and 1000
        // bytes pending, at 4000. If it fails after 1500 bytes, end_ becomes 5500, just behind
        // what was written.
        const uint64_t at = end_ - pending_.size();
        uint64_t done = 0;
        const bool ok = writeAllPieces(at, pieces, done);
        pending_.clear();
        end_ = at + done;
        return ok;
    }

    // end_ moves only once send succeeds, so after a failure the next append starts at the same
    // offset again.
    bool appendBySystem(uint64_t n, const std::function<bool(int fd, uint64_t at)>& send) override {
        if (!flushPending() || !send(fd_, end_))
            return false;
        end_ += n;
        return true;
    }

    int descriptor() const override { return fd_; }

    void reserveAppend(uint64_t n) override {
        // A refusal by the file system is ignored, and errno is put back so that a caller looking
        // at an earlier error doesn't see this one.
        const int saved = errno;
        ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(end_), static_cast<off_t>(n));
        errno = saved;
    }

    bool flush() override {
        if (!flushPending())
            return false;
        // EINVAL means that the descriptor's file does not support syncing, which is not a lost
        // write.
        return ::fdatasync(fd_) == 0 || errno == EINVAL;
    }

private:
    static constexpr size_t kPendingLimit = 1 << 20;

    // Zero bytes succeed at once, since the 0 that the system call would return reads as a failure
    // below.
    bool writeAll(uint64_t offset, const void* buffer, size_t n) {
        if (n == 0)
            return true;
        iovec whole{const_cast<void*>(buffer), n};
        uint64_t done = 0;
        return writeAllPieces(offset, std::span<iovec>(&whole, 1), done);
    }

    // Writes the pieces from the offset on, continuing after short writes;
    // `done` counts the bytes written.
    bool writeAllPieces(uint64_t offset, std::span<iovec> pieces, uint64_t& done) {
        // Index of the first piece not fully written; the pieces themselves are changed as bytes
        // go out, so the caller's array is used up.
        size_t first = 0;
        while (first < pieces.size()) {
            // The system refuses more than IOV_MAX pieces in one call. Under a write cap, a single
            // piece goes out per call instead.
            const size_t count = std::min<size_t>(pieces.size() - first, IOV_MAX);
            ssize_t w;
            if (systemWriteCap() != 0)
                w = ::pwrite(fd_, pieces[first].iov_base, cappedWrite(pieces[first].iov_len),
                             static_cast<off_t>(offset + done));
            else
                w = ::pwritev(fd_, pieces.data() + first, static_cast<int>(count),
                              static_cast<off_t>(offset + done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            // Nothing written without an error: the medium takes no more.
            if (w == 0)
                return false;
            done += static_cast<uint64_t>(w);
            // Takes the written bytes off the front pieces. With pieces of 10 and 20 bytes and 15
            // written, the first is finished and the second starts 5 bytes further on with 15
            // left.
            for (auto left = static_cast<size_t>(w); left > 0;) {
                iovec& piece = pieces[first];
                const size_t taken = std::min(left, piece.iov_len);
                piece.iov_base = static_cast<uint8_t*>(piece.iov_base) + taken;
                piece.iov_len -= taken;
                left -= taken;
                if (piece.iov_len == 0)
                    ++first;
            }
        }
        return true;
    }

    // The buffer is emptied even on failure, and end_ falls back to where the pending bytes began,
    // so they are not sent again and the next append takes their place.
    bool flushPending() {
        if (pending_.empty())
            return true;
        const uint64_t at = end_ - pending_.size();
        const bool ok = writeAll(at, pending_.data(), pending_.size());
        pending_.clear();
        if (!ok)
            end_ = at;
        return ok;
    }

    int fd_;
    // Length of the file as callers see it, pending bytes included.
    uint64_t end_ = 0;
    // The last pending_.size() bytes before end_, not yet handed to the system.
    std::vector<uint8_t> pending_;
};

// Reads from the caller's memory without owning it; every write is refused, while flush and
// sendPending succeed because nothing is ever gathered.
class MemoryIo final : public TifIo {
public:
    MemoryIo(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    int64_t readAt(uint64_t offset, void* buffer, size_t n) override {
        // Must come before the subtraction below, which would wrap for an offset past the end.
        // With 100 bytes, reading 20 at offset 90 gives 10.
        if (offset >= size_)
            return 0;
        const size_t k = std::min<uint64_t>(n, size_ - offset);
        std::memcpy(buffer, data_ + offset, k);
        return static_cast<int64_t>(k);
    }
    bool writeAt(uint64_t, const void*, size_t) override { return false; }
    uint64_t size() override { return size_; }
    bool flush() override { return true; }
    bool sendPending() override { return true; }

private:
    const uint8_t* data_;
    size_t size_;
};

} // namespace

// Asks size() anew for each part, so it relies on writeAt moving the end. Parts written before a
// failure stay.
bool TifIo::append(std::span<const std::span<const uint8_t>> parts) {
    for (const auto& part : parts)
        if (!writeAt(size(), part.data(), part.size()))
            return false;
    return true;
}

bool TifIo::appendBySystem(uint64_t, const std::function<bool(int fd, uint64_t at)>&) {
    return false;
}

// One readAt per row. A short row means the end of the data, so the rows after it are left
// untouched.
int64_t TifIo::readRowsAt(uint64_t offset, uint8_t* const* rows, size_t count, size_t rowBytes) {
    int64_t done = 0;
    for (size_t r = 0; r < count; ++r) {
        const int64_t got = readAt(offset + static_cast<uint64_t>(done), rows[r], rowBytes);
        if (got < 0)
            return -1;
        done += got;
        if (static_cast<size_t>(got) < rowBytes)
            break;
    }
    return done;
}

std::unique_ptr<TifIo> openFileForReading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    // A directory can also be opened read-only, so the kind is checked; until a FileIo owns the
    // descriptor, it has to be closed by hand.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FileIo>(fd);
}

namespace {

int& injectedCreationError() {
    static int error = 0;
    return error;
}

} // namespace

void capSystemWrites(size_t bytes) {
    systemWriteCap() = bytes;
}

void failNextCreation(int error) {
    injectedCreationError() = error;
}

std::unique_ptr<TifIo> createFileForWriting(const std::string& path) {
    // The exchange resets the error to 0, so just one creation fails, and it does so before an
    // existing file is emptied.
    if (const int injected = std::exchange(injectedCreationError(), 0)) {
        errno = injected;
        return nullptr;
    }
    // Opened for reading too, so that readAt works on what was written.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    return std::make_unique<FileIo>(fd);
}

std::unique_ptr<TifIo> memoryIo(const uint8_t* data, size_t size) {
    return std::make_unique<MemoryIo>(data, size);
}

} // namespace imgio
