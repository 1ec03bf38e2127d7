// File and memory byte sources of the TIFF engine.
#include "tiff_io.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace imgio {
namespace {

class FileIo final : public TifIo {
public:
    explicit FileIo(int fd) : fd_(fd) {}
    ~FileIo() override { ::close(fd_); }
    FileIo(const FileIo&) = delete;
    FileIo& operator=(const FileIo&) = delete;

    int64_t readAt(uint64_t offset, void* buffer, size_t n) override {
        auto* out = static_cast<uint8_t*>(buffer);
        size_t done = 0;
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

    bool writeAt(uint64_t offset, const void* buffer, size_t n) override {
        const auto* in = static_cast<const uint8_t*>(buffer);
        size_t done = 0;
        while (done < n) {
            const ssize_t w = ::pwrite(fd_, in + done, n - done, static_cast<off_t>(offset + done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += static_cast<size_t>(w);
        }
        return true;
    }

    uint64_t size() override {
        struct stat st {};
        return ::fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    }

    bool flush() override { return ::fdatasync(fd_) == 0 || errno == EINVAL; }

private:
    int fd_;
};

class MemoryIo final : public TifIo {
public:
    MemoryIo(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    int64_t readAt(uint64_t offset, void* buffer, size_t n) override {
        if (offset >= size_)
            return 0;
        const size_t k = std::min<uint64_t>(n, size_ - offset);
        std::memcpy(buffer, data_ + offset, k);
        return static_cast<int64_t>(k);
    }
    bool writeAt(uint64_t, const void*, size_t) override { return false; }
    uint64_t size() override { return size_; }
    bool flush() override { return true; }

private:
    const uint8_t* data_;
    size_t size_;
};

} // namespace

std::unique_ptr<TifIo> openFileForReading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FileIo>(fd);
}

std::unique_ptr<TifIo> createFileForWriting(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    return std::make_unique<FileIo>(fd);
}

std::unique_ptr<TifIo> memoryIo(const uint8_t* data, size_t size) {
    return std::make_unique<MemoryIo>(data, size);
}

} // namespace imgio
