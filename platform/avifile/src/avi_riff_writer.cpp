/*
 * Writes frames straight to their final place and fills in the headers last. The first
 * writeFrame() leaves a gap at the start of the file for the headers, whose length depends only on
 * the format, so the format has to be settled before any frame. moviData_ is the write position
 * shared by the steps: each stored frame advances it, and finish() puts the index there before
 * writing the headers into the gap. A failed write sets failed_, which blocks later frames and
 * makes finish() report an error.
 */
#include "avi_riff_writer.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform::avi {
namespace {

std::atomic<std::uint32_t>& aviRiffLimit() {
    // A local static is set up on first use, so the limit can be set even during the start-up of
    // other globals.
    static std::atomic<std::uint32_t> limit{0x7FFFFFFF};
    return limit;
}

// The fixed part before the stream format: RIFF, hdrl list, avih, strl list,
// strh and the strf chunk header.
constexpr std::uint64_t kAviHeadBeforeFormat =
    12 + 12 + 8 + sizeof(MainHeader) + 12 + 8 + sizeof(StreamHeader) + 8;
// The list sizes head - 20 and head - 96 in finish() rest on this layout, so a change to either
// header struct has to be carried over there.
static_assert(kAviHeadBeforeFormat == 172);

// Changes the caller's array as it goes. If parts of 8 and 100 bytes are given and 50 are written,
// the first is dropped and the second moves on by 42, leaving 58. Empty parts are dropped as well,
// as 0 >= 0 holds.
bool aviWriteAll(int fd, std::uint64_t offset, iovec* parts, int count) {
    while (count > 0) {
        const ssize_t n = ::pwritev(fd, parts, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        offset += static_cast<std::uint64_t>(n);
        auto left = static_cast<std::size_t>(n);
        while (count > 0 && left >= parts->iov_len) {
            left -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<std::uint8_t*>(parts->iov_base) + left;
            parts->iov_len -= left;
        }
    }
    return true;
}

// Appends a value's bytes to a header being built.
template <class T> void aviPut(std::vector<std::uint8_t>& out, const T& value) {
    // Copies the value as it lies in memory, so T has to be a plain type already in the file's
    // little-endian layout.
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

} // namespace

std::uint32_t riffSizeLimit() {
    return aviRiffLimit().load();
}

RiffWriter::~RiffWriter() {
    if (fd_ >= 0)
        ::close(fd_);
}

HRESULT RiffWriter::create(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd_ < 0 ? AVIERR_FILEOPEN : AVIERR_OK;
}

void RiffWriter::setStream(const AVISTREAMINFOA& info) {
    info_ = info;
    haveStream_ = true;
}

HRESULT RiffWriter::setFormat(const void* format, std::size_t bytes) {
    // Once moviData_ is set, frames lie behind a gap measured for the old format, and another
    // length would no longer fit it.
    if (!format_.empty() || moviData_ != 0)
        return AVIERR_UNSUPPORTED;
    BITMAPINFOHEADER h;
    if (bytes < sizeof h || bytes > 0xFFFF)
        return AVIERR_BADFORMAT;
    std::memcpy(&h, format, sizeof h);
    if (h.biSize < sizeof h || h.biSize > bytes)
        return AVIERR_BADFORMAT;
    const auto* p = static_cast<const std::uint8_t*>(format);
    format_.assign(p, p + bytes);
    return AVIERR_OK;
}

std::uint64_t RiffWriter::headerBytes() const {
    // An odd format takes a pad byte; a 40-byte one gives 172 + 40 = 212.
    return kAviHeadBeforeFormat + format_.size() + (format_.size() & 1);
}

bool RiffWriter::writeAt(std::uint64_t offset, const void* data, std::size_t size) {
    iovec part{const_cast<void*>(data), size};
    return aviWriteAll(fd_, offset, &part, 1);
}

HRESULT RiffWriter::writeFrame(const void* bits, std::uint32_t bytes, DWORD flags) {
    if (fd_ < 0 || failed_ || (bytes > 0 && !bits))
        return AVIERR_FILEWRITE;
    // The extra 12 bytes are the "movi" list's id, size and type: with a 40-byte format the first
    // chunk starts at 224.
    if (moviData_ == 0)
        moviData_ = headerBytes() + 12;
    // The file as it will be once finished with this frame and the index.
    const std::uint64_t chunkEnd = moviData_ + 8 + bytes + (bytes & 1);
    const std::uint64_t finished = chunkEnd + 8 + (index_.size() + 1) * sizeof(IndexEntry);
    // The RIFF size field leaves out the first 8 bytes. A refusal here does not set failed_, so
    // the frames stored so far can still be finished.
    if (finished - 8 > riffSizeLimit())
        return AVIERR_FILEWRITE;
    const std::uint32_t header[2] = {kUncompressedFrame, bytes};
    std::uint8_t pad = 0;
    // The pad part has length 1 for odd frames and 0 otherwise, while the size in the chunk header
    // stays unpadded.
    iovec parts[3] = {{const_cast<std::uint32_t*>(header), sizeof header},
                      {const_cast<void*>(bits), bytes},
                      {&pad, bytes & 1u}};
    if (!aviWriteAll(fd_, moviData_, parts, 3)) {
        failed_ = true;
        return AVIERR_FILEWRITE;
    }
    const std::uint64_t moviType = headerBytes() + 8;
    // Index offsets count from the "movi" type: for the first frame that is 224 - 220 = 4. The
    // entry is added only after the chunk is on disk.
    index_.push_back({kUncompressedFrame, flags & AVIIF_KEYFRAME,
                      static_cast<DWORD>(moviData_ - moviType), bytes});
    largestFrame_ = std::max(largestFrame_, bytes);
    moviData_ = chunkEnd;
    return AVIERR_OK;
}

HRESULT RiffWriter::finish() {
    if (fd_ < 0)
        return AVIERR_FILEWRITE;
    // A file without frames still gets an empty "movi" list and an empty index.
    if (moviData_ == 0)
        moviData_ = headerBytes() + 12;
    const std::uint64_t head = headerBytes();
    const auto frames = static_cast<DWORD>(index_.size());
    const std::uint32_t indexHeader[2] = {kIdx1,
                                          static_cast<std::uint32_t>(frames * sizeof(IndexEntry))};
    iovec tail[2] = {{const_cast<std::uint32_t*>(indexHeader), sizeof indexHeader},
                     {index_.data(), index_.size() * sizeof(IndexEntry)}};
    bool ok = !failed_ && aviWriteAll(fd_, moviData_, tail, 2);
    const std::uint64_t fileEnd = moviData_ + 8 + index_.size() * sizeof(IndexEntry);

    BITMAPINFOHEADER bih{};
    if (format_.size() >= sizeof bih)
        std::memcpy(&bih, format_.data(), sizeof bih);
    const std::uint32_t width = static_cast<std::uint32_t>(std::max<LONG>(bih.biWidth, 0));
    // A negative height marks a top-down bitmap; unsigned subtraction turns -240 into 240 and also
    // copes with the smallest LONG.
    const std::uint32_t height = bih.biHeight < 0 ? 0u - static_cast<std::uint32_t>(bih.biHeight)
                                                  : static_cast<std::uint32_t>(bih.biHeight);
    // Rate and scale are both divided by or multiplied with below, so zero becomes 1.
    const DWORD rate = info_.dwRate ? info_.dwRate : 1;
    const DWORD scale = info_.dwScale ? info_.dwScale : 1;
    const DWORD buffer = std::max(largestFrame_, info_.dwSuggestedBufferSize);

    MainHeader main{};
    // Rate 25 with scale 1 gives 40000 microseconds per frame.
    main.microSecPerFrame = static_cast<DWORD>(1000000.0 * scale / rate);
    main.maxBytesPerSec = static_cast<DWORD>(
        std::min<double>(static_cast<double>(buffer) * rate / scale, 0xFFFFFFFFu));
    main.flags = kHasIndex;
    main.totalFrames = frames;
    main.streams = 1;
    main.suggestedBufferSize = buffer;
    main.width = width;
    main.height = height;

    StreamHeader strh{};
    strh.type = streamtypeVIDEO;
    strh.handler = info_.fccHandler;
    strh.flags = info_.dwFlags;
    strh.priority = info_.wPriority;
    strh.language = info_.wLanguage;
    strh.scale = scale;
    strh.rate = rate;
    strh.start = info_.dwStart;
    strh.length = frames;
    strh.suggestedBufferSize = buffer;
    strh.quality = info_.dwQuality;
    strh.frame[0] = static_cast<std::int16_t>(info_.rcFrame.left);
    strh.frame[1] = static_cast<std::int16_t>(info_.rcFrame.top);
    strh.frame[2] = static_cast<std::int16_t>(info_.rcFrame.right);
    strh.frame[3] = static_cast<std::int16_t>(info_.rcFrame.bottom);

    std::vector<std::uint8_t> out;
    out.reserve(head + 12);
    aviPut(out, kRiff);
    aviPut(out, static_cast<std::uint32_t>(fileEnd - 8));
    aviPut(out, kAvi);
    aviPut(out, kList);
    // Counts what follows the list's size field at byte 16, so 212 - 20 = 192.
    aviPut(out, static_cast<std::uint32_t>(head - 20));
    aviPut(out, kHdrl);
    aviPut(out, kAvih);
    aviPut(out, static_cast<std::uint32_t>(sizeof main));
    aviPut(out, main);
    aviPut(out, kList);
    // For the same head, 212 - 96 = 116: 4 for the type, 8 + 56 for strh and 8 + 40 for strf.
    aviPut(out, static_cast<std::uint32_t>(head - 96));
    aviPut(out, kStrl);
    aviPut(out, kStrh);
    aviPut(out, static_cast<std::uint32_t>(sizeof strh));
    aviPut(out, strh);
    aviPut(out, kStrf);
    aviPut(out, static_cast<std::uint32_t>(format_.size()));
    out.insert(out.end(), format_.begin(), format_.end());
    if (format_.size() & 1)
        out.push_back(0);
    aviPut(out, kList);
    // Counted from the list type on, so an empty list has size 4.
    aviPut(out, static_cast<std::uint32_t>(moviData_ - (head + 8)));
    aviPut(out, kMovi);
    ok = ok && writeAt(0, out.data(), out.size());
    // close() comes first in the expression so that it runs even after a failure, and its own
    // error counts too. Clearing fd_ keeps the destructor from closing again.
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    return ok ? AVIERR_OK : AVIERR_FILEWRITE;
}

} // namespace platform::avi

namespace platform {

// The limit is shared by all writers and read at each frame, so a change also affects files
// already being written.
void SetAviRiffSizeLimit(std::uint32_t bytes) {
    avi::aviRiffLimit().store(bytes);
}

} // namespace platform
