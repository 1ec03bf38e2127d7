// Byte sources, plane rows, output files and leaves of the fixed-header
// formats.
#include "fixed_source.h"

#include "file_progress.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace imgio::fixedio {

// Lets the fixed-header formats pull bytes from an open file or from memory in the same way, place
// rows in a plane, and create output that disappears unless it is confirmed. Each source has a
// current offset that read, seek and skip move, and readPlaneRows starts wherever it stands, so
// the caller positions the source first. An output file is written first and kept as the last
// step.
std::string getText(const uint8_t* header, size_t offset, size_t size) {
    const char* p = reinterpret_cast<const char*>(header + offset);
    // A text that fills its field without a NUL ends at the field's size.
    return std::string(p, strnlen(p, size));
}

size_t FileSource::read(void* dst, size_t n) {
    return std::fread(dst, 1, n, file_);
}

bool FileSource::seek(uint64_t offset) {
    struct stat st;
    // fseeko itself accepts offsets past the end, hence the comparison with the size. An offset
    // equal to the size is allowed and leaves nothing to read.
    if (fstat(fileno(file_), &st) != 0 || offset > static_cast<uint64_t>(st.st_size))
        return false;
    return fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool FileSource::skip(uint64_t n) {
    const uint64_t left = remaining();
    const bool whole = n <= left;
    // With 10 bytes left, skip(16) moves 10 and gives false.
    return fseeko(file_, static_cast<off_t>(whole ? n : left), SEEK_CUR) == 0 && whole;
}

uint64_t FileSource::remaining() {
    const off_t here = ftello(file_);
    struct stat st;
    // A file that has become shorter than the current offset gives 0 here; the subtraction below
    // would turn negative and wrap when cast.
    if (here < 0 || fstat(fileno(file_), &st) != 0 || st.st_size < here)
        return 0;
    return static_cast<uint64_t>(st.st_size - here);
}

size_t SpanSource::read(void* dst, size_t n) {
    // read, seek and skip all keep at_ at or below size_, so this difference cannot wrap.
    const size_t take = std::min(n, size_ - at_);
    if (take)
        std::memcpy(dst, data_ + at_, take);
    at_ += take;
    return take;
}

bool SpanSource::seek(uint64_t offset) {
    if (offset > size_)
        return false;
    at_ = static_cast<size_t>(offset);
    return true;
}

bool SpanSource::skip(uint64_t n) {
    // Compared with what is left rather than by adding n to at_, since that sum could overflow.
    const bool whole = n <= size_ - at_;
    at_ = whole ? at_ + static_cast<size_t>(n) : size_;
    return whole;
}

bool readPlaneRows(ByteSource& source, uint8_t* plane, size_t rowBytes, size_t rows,
                   bool bottomUp) {
    if (!bottomUp) {
        // Rows in file order lie one after the other in the plane, so a single read fetches them
        // all.
        const size_t want = rowBytes * rows;
        const size_t got = source.read(plane, want);
        std::memset(plane + got, 0, want - got);
        return got == want;
    }
    bool whole = true;
    for (size_t r = 0; r < rows; ++r) {
        uint8_t* row = plane + (rows - 1 - r) * rowBytes;
        // After the first short row nothing more is read, and the rows still to come are only
        // zeroed.
        const size_t got = whole ? source.read(row, rowBytes) : 0;
        std::memset(row + got, 0, rowBytes - got);
        whole = whole && got == rowBytes;
    }
    return whole;
}

FilePtr openForReading(const std::string& path) {
    if (path.empty())
        return nullptr;
    FilePtr f(std::fopen(path.c_str(), "rb"));
    struct stat st;
    // A folder opens on Linux but is no file of any format.
    if (f && (fstat(fileno(f.get()), &st) != 0 || S_ISDIR(st.st_mode)))
        f.reset();
    return f;
}

OutputFile::OutputFile(std::string path, CreateFailure& failure) : path_(std::move(path)) {
    failure = CreateFailure::None;
    file_ = path_.empty() ? nullptr : std::fopen(path_.c_str(), "w+b");
    if (!file_)
        failure = errno == EROFS ? CreateFailure::WriteProtected : CreateFailure::Other;
}

OutputFile::~OutputFile() {
    // keep() clears file_, so only a file that was not kept is closed and deleted here.
    if (file_) {
        std::fclose(file_);
        std::remove(path_.c_str());
    }
}

bool OutputFile::write(const void* data, size_t n) {
    return std::fwrite(data, 1, n, file_) == n;
}

int OutputFile::descriptor() {
    // Bytes still in the stdio buffer must reach the file before the caller writes through the
    // descriptor, or they would land out of order.
    return std::fflush(file_) == 0 ? fileno(file_) : -1;
}

bool OutputFile::keep() {
    const bool flushed = std::fflush(file_) == 0;
    FILE* f = file_;
    // Cleared before the close, because fclose ends the stream even when it fails and the
    // destructor must not close it again.
    file_ = nullptr;
    if (std::fclose(f) != 0 || !flushed) {
        std::remove(path_.c_str());
        return false;
    }
    return true;
}

LeafLock::LeafLock(MM_IMAGE_HANDLE image, const MM_VECTOR& position, uint64_t bytes,
                   int32_t unlockMode)
    : lock_(MM_GetData_ptr(image, &position), static_cast<size_t>(bytes),
            unlockMode == MM_UNLOCK_READ ? pixel::PlaneAccess::ReadOnly
                                         : pixel::PlaneAccess::ReadWrite) {}

int32_t lastZDimension(MM_IMAGE_HANDLE image) {
    int32_t found = -1;
    for (int32_t d = 2; d < 10; ++d) {
        char name[64] = {};
        MM_GetDimName(image, d, name);
        name[sizeof name - 1] = 0;
        if (strcasecmp(name, "z") == 0)
            found = d;
    }
    return found;
}

bool isImage(MM_IMAGE_HANDLE image) {
    return image != 0 && MM_IsValidImageHandle(image) != 0;
}

MM_VECTOR positionOrZero(const MM_VECTOR* position) {
    MM_VECTOR at{};
    if (position)
        at = *position;
    // x and y are cleared in the caller's position too, so the result names a plane and not a
    // pixel in it.
    at.Position[0] = at.Position[1] = 0;
    return at;
}

} // namespace imgio::fixedio
