// Files mapped shared into memory. Sizes are checked before mapping and space
// is reserved with posix_fallocate, so a full disk fails the call instead of
// raising SIGBUS at the first write into a sparse page.
#pragma once

#include "platform/platform_export.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {
namespace TARVINE_PLATFORM_EXPORT ipc {

class MappedRegion {
public:
    MappedRegion() = default;
    MappedRegion(void* base, size_t length) : base_(base), length_(length) {}
    ~MappedRegion() { reset(); }
    MappedRegion(MappedRegion&& o) noexcept : base_(o.base_), length_(o.length_) {
        o.base_ = nullptr;
        o.length_ = 0;
    }
    MappedRegion& operator=(MappedRegion&& o) noexcept;
    MappedRegion(const MappedRegion&) = delete;
    MappedRegion& operator=(const MappedRegion&) = delete;

    void* data() const { return base_; }
    size_t size() const { return length_; }
    explicit operator bool() const { return base_ != nullptr; }

    // Writes the modified pages of [offset, offset + length) to the file
    // (length 0: to the end); waits for the write when `wait`. 0 or errno.
    int flush(size_t offset = 0, size_t length = 0, bool wait = true) const;
    void reset();

private:
    void* base_ = nullptr;
    size_t length_ = 0;
};

enum class FileOpen {
    CreateOrExtend, // open or create; extend to the size when shorter
    CreateFresh,    // remove what is there and create a new file of the size
    ExistingOnly,   // must exist and hold at least offset + length bytes
};

struct MapRequest {
    std::string path;
    FileOpen mode = FileOpen::CreateOrExtend;
    uint64_t fileSize = 0; // wanted file length (CreateOrExtend, CreateFresh)
    uint64_t offset = 0;   // view start, rounded down to a page by mapFile
    uint64_t length = 0;   // view length behind offset; 0: to the end of the file
    // A file that is there already is used only when it is a regular file of
    // this user that group and others may not write, and a symbolic link is
    // never followed: for the files of a shared folder (see shared_folder.h).
    bool ownFilesOnly = false;
};

struct MapResult {
    MappedRegion region;   // the whole view, starting at the rounded offset
    size_t viewOffset = 0; // distance from the view's start to `offset`
    bool created = false;
    int error = 0; // errno of the failing step when region is empty
    // With ownFilesOnly: the file and why it was refused (error EACCES).
    std::string refusal;
};

MapResult mapFile(const MapRequest& request);

// Size of a file, or -1 when it cannot be read.
int64_t fileSize(const std::string& path);

} // namespace ipc
} // namespace platform
