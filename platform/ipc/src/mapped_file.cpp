/*
 * Opens or creates a file, makes sure it is long enough, and maps a view of it shared and
 * writable. mapFile goes from open through the ownership check and space reservation to mmap, and
 * each failing step returns early with an errno value and an empty region. The MappedRegion it
 * hands back owns the mapping and unmaps it.
 */
#include "platform/ipc/mapped_file.h"

#include "own_entry.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform::ipc {

MappedRegion& MappedRegion::operator=(MappedRegion&& o) noexcept {
    if (this != &o) {
        reset();
        base_ = o.base_;
        length_ = o.length_;
        o.base_ = nullptr;
        o.length_ = 0;
    }
    return *this;
}

void MappedRegion::reset() {
    if (base_)
        munmap(base_, length_);
    base_ = nullptr;
    length_ = 0;
}

int MappedRegion::flush(size_t offset, size_t length, bool wait) const {
    if (!base_ || offset >= length_)
        return 0;
    // Zero or too long a length is cut to the end of the region.
    if (length == 0 || length > length_ - offset)
        length = length_ - offset;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // msync needs a page-aligned address, so the start moves down and the length grows by the same
    // distance.
    size_t start = offset / page * page;
    char* p = static_cast<char*>(base_) + start;
    if (msync(p, length + (offset - start), wait ? MS_SYNC : MS_ASYNC) != 0)
        return errno;
    return 0;
}

namespace {

// Closes the descriptor on every return path; a finished mapping stays valid without it.
struct MappedFd {
    int fd = -1;
    ~MappedFd() {
        if (fd >= 0)
            close(fd);
    }
};

} // namespace

MapResult mapFile(const MapRequest& rq) {
    MapResult r;
    MappedFd f;
    const int existing = O_RDWR | O_CLOEXEC | (rq.ownFilesOnly ? O_NOFOLLOW | O_NONBLOCK : 0);
    if (rq.mode == FileOpen::CreateFresh) {
        if (unlink(rq.path.c_str()) != 0 && errno != ENOENT) {
            r.error = errno;
            return r;
        }
        f.fd = open(rq.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        r.created = f.fd >= 0;
    } else if (rq.mode == FileOpen::CreateOrExtend) {
        // O_EXCL shows whether this call made the file, which decides on the ownership check and
        // on removal after a failure.
        f.fd = open(rq.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (f.fd >= 0)
            r.created = true;
        else if (errno == EEXIST)
            f.fd = open(rq.path.c_str(), existing);
    } else {
        f.fd = open(rq.path.c_str(), existing);
    }
    if (f.fd < 0) {
        r.error = errno;
        // O_NOFOLLOW makes open report a link as ELOOP; callers get EACCES, as for other refusals.
        if (r.error == ELOOP && rq.ownFilesOnly) {
            r.error = EACCES;
            r.refusal = rq.path + " is a symbolic link";
        }
        return r;
    }
    struct stat st {};
    if (fstat(f.fd, &st) != 0) {
        r.error = errno;
        return r;
    }
    if (rq.ownFilesOnly && !r.created) {
        // The check uses the opened descriptor's data, so it concerns the very file that gets
        // mapped.
        std::string why = ownEntryRefusal(st, S_IFREG, S_IWGRP | S_IWOTH);
        if (!why.empty()) {
            r.error = EACCES;
            r.refusal = rq.path + " " + why;
            return r;
        }
    }
    uint64_t have = static_cast<uint64_t>(st.st_size);
    if (rq.mode != FileOpen::ExistingOnly && have < rq.fileSize) {
        // posix_fallocate returns its error instead of setting errno.
        int rc = posix_fallocate(f.fd, 0, static_cast<off_t>(rq.fileSize));
        if (rc != 0) {
            if (r.created)
                unlink(rq.path.c_str());
            r.error = rc;
            return r;
        }
        have = rq.fileSize;
    }
    uint64_t length = rq.length != 0 ? rq.length : (have > rq.offset ? have - rq.offset : 0);
    if (length == 0 || rq.offset + length > have) {
        r.error = ERANGE; // the file is shorter than the view asked for
        return r;
    }
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    // mmap needs a page-aligned offset. With 4096-byte pages, a 12288-byte file, offset 10000 and
    // length 0, the length becomes 2288, start 8192, viewOffset 1808 and the mapping 4096 bytes.
    uint64_t start = rq.offset / page * page;
    r.viewOffset = static_cast<size_t>(rq.offset - start);
    size_t mapLength = static_cast<size_t>(length + r.viewOffset);
    void* p = mmap(nullptr, mapLength, PROT_READ | PROT_WRITE, MAP_SHARED, f.fd,
                   static_cast<off_t>(start));
    if (p == MAP_FAILED) {
        r.error = errno;
        return r;
    }
    r.region = MappedRegion(p, mapLength);
    return r;
}

int64_t fileSize(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

} // namespace platform::ipc
