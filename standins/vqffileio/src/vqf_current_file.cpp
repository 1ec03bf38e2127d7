// The library's calls over the one current file of the process.
#include "vqf_container.h"
#include "vqf_faults.h"

#include "vqffileio/vqffileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace vqffileio {
namespace {

// Reads the current file with pread, so frames need no seek state.
class VqfFileBytes final : public VqfBytes {
public:
    VqfFileBytes(int fd, uint64_t size) : fd_(fd), size_(size) {}
    uint64_t size() const override { return size_; }
    // Loops because pread may deliver fewer bytes than asked; pointer, count and offset advance
    // together until nothing is left. A request for 0 bytes succeeds without touching the file.
    bool read(uint64_t offset, void* out, std::size_t n) const override {
        auto* p = static_cast<char*>(out);
        while (n > 0) {
            const ssize_t got = pread(fd_, p, n, static_cast<off_t>(offset));
            // A signal arriving before any data was read is no failure, so the same read is tried
            // again.
            if (got < 0 && errno == EINTR)
                continue;
            // A result of 0 means end of file, which can happen within the recorded size if the
            // file was shortened after it was opened.
            if (got <= 0)
                return false;
            p += got;
            n -= static_cast<std::size_t>(got);
            offset += static_cast<uint64_t>(got);
        }
        return true;
    }

private:
    // Borrowed: this class never closes the descriptor, which belongs to VqfCurrentFile and must
    // stay open while reads run.
    int fd_;
    uint64_t size_;
};

// The state shared by all calls. Every field is read and changed with the mutex held, which
// vqfCall takes care of; a non-negative fd is what makes a file current.
struct VqfCurrentFile {
    std::mutex mutex;
    bool accessModeSet = false;
    int fd = -1;
    uint64_t size = 0;
    VqfContainer container;

    bool loaded() const { return fd >= 0; }
    // Can be called with no file open. It leaves accessModeSet alone, so the mode needs choosing
    // only once per process, not once per file.
    void close() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        size = 0;
        container = {};
    }
};

// The static is built on first use, and C++ makes that safe even when several threads arrive at
// once.
VqfCurrentFile& vqfCurrent() {
    static VqfCurrentFile current;
    return current;
}

// Runs one call: a pending test fault answers first; otherwise the work
// runs under the library's lock, and nothing thrown leaves the library.
template <class Work> int32_t vqfCall(int32_t call, Work work) {
    // The fault is taken before the lock and before any parameter check, so an injected code comes
    // back even for arguments the call would refuse. VQFIO_SUCCESS here stands for no fault.
    if (const int32_t fault = takeVqfFault(call); fault != VQFIO_SUCCESS)
        return fault;
    VqfCurrentFile& f = vqfCurrent();
    // The mutex is not recursive, so work must not call another VQFIO function; it would try to
    // take the same lock again.
    std::lock_guard lock(f.mutex);
    try {
        return work(f);
    } catch (...) {
        // Exceptions such as a failed allocation become a result code, since callers may be C code
        // that cannot catch them.
        return VQFIO_FILE_ACCESS_ERROR;
    }
}

// Runs one call on a present source of the current file (parameter 1);
// without one the call answers with the code that says why.
template <class Work> int32_t vqfSourceCall(int32_t call, uint32_t code, Work work) {
    // The order of the tests decides the answer: with no file current, even an invalid source code
    // yields VQFIO_FILE_NOT_LOADED. A source without a record and one marked absent give the same
    // code. The record passed to work stays valid because the lock is held until work returns.
    return vqfCall(call, [&](VqfCurrentFile& f) {
        if (!f.loaded())
            return VQFIO_FILE_NOT_LOADED;
        if (!isVqfSourceCode(code))
            return VQFIO_PARAMETER_1_INVALID;
        const VqfSourceRecord* s = f.container.source(code);
        if (!s || !s->present)
            return VQFIO_DATA_NOT_PRESENT;
        return work(f, *s);
    });
}

// One count of a present source into *out (parameter 2).
int32_t vqfSourceCount(int32_t call, uint32_t code, uint32_t* out,
                       uint32_t VqfSourceRecord::*count) {
    // The member pointer picks the field, so one body serves frames, sub-images and frame size.
    // The null test comes after the source tests, so a null pointer for an absent source reports
    // the missing data.
    return vqfSourceCall(call, code, [&](VqfCurrentFile&, const VqfSourceRecord& s) {
        if (!out)
            return VQFIO_PARAMETER_2_INVALID;
        *out = s.*count;
        return VQFIO_SUCCESS;
    });
}

int32_t vqfOpenFile(VqfCurrentFile& f, const char* path) {
    // O_CLOEXEC keeps the descriptor from leaking into programs the process later starts with
    // exec.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? VQFIO_FILE_NOT_FOUND : VQFIO_FILE_ACCESS_ERROR;
    struct stat st {};
    // Only a regular file has an st_size that the bounds checks can rely on, so directories and
    // devices are turned away. The descriptor is closed by hand here because f does not own it
    // yet.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return VQFIO_FILE_ACCESS_ERROR;
    }
    // Ownership passes to f before the parse, so f.close() below both releases the descriptor and
    // drops a half-filled container when the file is refused.
    f.fd = fd;
    f.size = static_cast<uint64_t>(st.st_size);
    const int32_t r = parseVqfContainer(VqfFileBytes(f.fd, f.size), f.container);
    if (r != VQFIO_SUCCESS)
        f.close();
    return r;
}

} // namespace
} // namespace vqffileio

using vqffileio::VqfCurrentFile;
using vqffileio::VqfSourceRecord;

extern "C" {

VQFFILEIO_API int32_t VQFIO_SetFileAccessMode(uint32_t mode) {
    return vqffileio::vqfCall(VQFIO_CALL_SET_FILE_ACCESS_MODE, [&](VqfCurrentFile& f) {
        if (mode != VQFIO_ACCESS_READ)
            return VQFIO_PARAMETER_1_INVALID;
        // Remembered for the rest of the process; nothing resets it.
        f.accessModeSet = true;
        return VQFIO_SUCCESS;
    });
}

VQFFILEIO_API int32_t VQFIO_ReadFromFile(const char* path) {
    return vqffileio::vqfCall(VQFIO_CALL_READ_FROM_FILE, [&](VqfCurrentFile& f) {
        if (!path || !*path)
            return VQFIO_PARAMETER_1_INVALID;
        // A bad path or a missing mode is answered before the close below, so the file that was
        // current stays so.
        if (!f.accessModeSet)
            return VQFIO_FILE_ACCESS_ERROR;
        // From here the old file is gone even if the new one cannot be opened or is refused.
        f.close();
        return vqffileio::vqfOpenFile(f, path);
    });
}

VQFFILEIO_API int32_t VQFIO_IsLoaded(int32_t* loaded) {
    return vqffileio::vqfCall(VQFIO_CALL_IS_LOADED, [&](VqfCurrentFile& f) {
        if (!loaded)
            return VQFIO_PARAMETER_1_INVALID;
        *loaded = f.loaded() ? 1 : 0;
        return f.loaded() ? VQFIO_SUCCESS : VQFIO_FILE_NOT_LOADED;
    });
}

VQFFILEIO_API int32_t VQFIO_IsDataSourcePresent(uint32_t source, int32_t* present) {
    return vqffileio::vqfCall(VQFIO_CALL_IS_DATA_SOURCE_PRESENT, [&](VqfCurrentFile& f) {
        if (!f.loaded())
            return VQFIO_FILE_NOT_LOADED;
        if (!vqffileio::isVqfSourceCode(source))
            return VQFIO_PARAMETER_1_INVALID;
        if (!present)
            return VQFIO_PARAMETER_2_INVALID;
        // Absence is an answer here, not an error: a valid code without a present record succeeds
        // with 0. That is why this call does not go through vqfSourceCall, which would return
        // VQFIO_DATA_NOT_PRESENT.
        const VqfSourceRecord* s = f.container.source(source);
        *present = s && s->present ? 1 : 0;
        return VQFIO_SUCCESS;
    });
}

VQFFILEIO_API int32_t VQFIO_GetNumberFrames(uint32_t source, uint32_t* frames) {
    return vqffileio::vqfSourceCount(VQFIO_CALL_GET_NUMBER_FRAMES, source, frames,
                                     &VqfSourceRecord::frames);
}

VQFFILEIO_API int32_t VQFIO_GetNumberSubImages(uint32_t source, uint32_t* subImages) {
    return vqffileio::vqfSourceCount(VQFIO_CALL_GET_NUMBER_SUB_IMAGES, source, subImages,
                                     &VqfSourceRecord::subImages);
}

VQFFILEIO_API int32_t VQFIO_GetSubImageInfo(uint32_t source, uint32_t subImage,
                                            uint32_t* firstColumn, uint32_t* firstRow,
                                            uint32_t* lastColumn, uint32_t* lastRow,
                                            uint32_t* binHorizontal, uint32_t* binVertical) {
    return vqffileio::vqfSourceCall(
        VQFIO_CALL_GET_SUB_IMAGE_INFO, source, [&](VqfCurrentFile&, const VqfSourceRecord& s) {
            // Every sub-image of a frame shares the first one's rectangle and
            // binning in this container.
            if (subImage >= s.subImages)
                return VQFIO_PARAMETER_2_INVALID;
            // Listed in parameter order, so the index gives the code: a null lastColumn is index 2
            // and yields 22103 + 2 = 22105, parameter 5. All six are tested before any is written.
            uint32_t* outs[6] = {firstColumn, firstRow,      lastColumn,
                                 lastRow,     binHorizontal, binVertical};
            for (int i = 0; i < 6; ++i)
                if (!outs[i])
                    return VQFIO_PARAMETER_3_INVALID + i;
            *firstColumn = s.firstColumn;
            *firstRow = s.firstRow;
            *lastColumn = s.lastColumn;
            *lastRow = s.lastRow;
            *binHorizontal = s.binHorizontal;
            *binVertical = s.binVertical;
            return VQFIO_SUCCESS;
        });
}

// Counted in pixels, not bytes, and the exact number VQFIO_GetFrame demands as its last argument.
VQFFILEIO_API int32_t VQFIO_GetFrameSize(uint32_t source, uint32_t* pixels) {
    return vqffileio::vqfSourceCount(VQFIO_CALL_GET_FRAME_SIZE, source, pixels,
                                     &VqfSourceRecord::framePixels);
}

VQFFILEIO_API int32_t VQFIO_GetFrame(uint32_t source, uint32_t frame, float* buffer,
                                     uint32_t pixels) {
    return vqffileio::vqfSourceCall(
        VQFIO_CALL_GET_FRAME, source, [&](VqfCurrentFile& f, const VqfSourceRecord& s) {
            if (frame >= s.frames)
                return VQFIO_PARAMETER_2_INVALID;
            if (!buffer)
                return VQFIO_PARAMETER_3_INVALID;
            // Must match exactly; a larger buffer is refused as well as a smaller one.
            if (pixels != s.framePixels)
                return VQFIO_PARAMETER_4_INVALID;
            const vqffileio::VqfFileBytes bytes(f.fd, f.size);
            // The frame test above together with the parse's check keeps this range inside the
            // size recorded at opening. The count is widened before the multiplication, so the
            // byte count does not wrap at 32 bits where size_t is 64.
            return bytes.read(vqffileio::vqfFrameOffset(s, frame), buffer,
                              std::size_t{pixels} * sizeof(float))
                       ? VQFIO_SUCCESS
                       : VQFIO_FILE_ACCESS_ERROR;
        });
}

// Uses vqfCall directly because a property needs no present source: the parse accepts properties
// for any valid source code, even one without a record.
VQFFILEIO_API int32_t VQFIO_GetPropertyType(uint32_t source, const char* name, int32_t* type) {
    return vqffileio::vqfCall(VQFIO_CALL_GET_PROPERTY_TYPE, [&](VqfCurrentFile& f) {
        if (!f.loaded())
            return VQFIO_FILE_NOT_LOADED;
        if (!vqffileio::isVqfSourceCode(source))
            return VQFIO_PARAMETER_1_INVALID;
        if (!name)
            return VQFIO_PARAMETER_2_INVALID;
        if (!type)
            return VQFIO_PARAMETER_3_INVALID;
        const vqffileio::VqfProperty* p = f.container.property(source, name);
        if (!p)
            return VQFIO_DATA_NOT_PRESENT;
        *type = p->type;
        return VQFIO_SUCCESS;
    });
}

VQFFILEIO_API int32_t VQFIO_GetPropertyValue(uint32_t source, const char* name, char* buffer,
                                             uint32_t size) {
    return vqffileio::vqfCall(VQFIO_CALL_GET_PROPERTY_VALUE, [&](VqfCurrentFile& f) {
        if (!f.loaded())
            return VQFIO_FILE_NOT_LOADED;
        if (!vqffileio::isVqfSourceCode(source))
            return VQFIO_PARAMETER_1_INVALID;
        if (!name)
            return VQFIO_PARAMETER_2_INVALID;
        if (!buffer)
            return VQFIO_PARAMETER_3_INVALID;
        const vqffileio::VqfProperty* p = f.container.property(source, name);
        if (!p)
            return VQFIO_DATA_NOT_PRESENT;
        // Equality is refused too, since the NUL needs a byte: "12.5" has 4 characters and needs a
        // size of at least 5. A size of 0 therefore always fails.
        if (p->value.size() >= size)
            return VQFIO_PARAMETER_4_INVALID;
        // The extra byte is the NUL that c_str() guarantees. The parse refused values with a NUL
        // inside, so the caller's text ends where the value does.
        std::memcpy(buffer, p->value.c_str(), p->value.size() + 1);
        return VQFIO_SUCCESS;
    });
}

VQFFILEIO_API int32_t VQFIO_CloseFile(void) {
    return vqffileio::vqfCall(VQFIO_CALL_CLOSE_FILE, [](VqfCurrentFile& f) {
        // A fault injected for this call returns before this point, and the file then stays
        // current.
        f.close();
        return VQFIO_SUCCESS;
    });
}

} // extern "C"
