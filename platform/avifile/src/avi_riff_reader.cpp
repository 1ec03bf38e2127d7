/*
 * Turns a RIFF AVI file into a list of streams, each with its header, its format and the places of
 * its data chunks; frame data itself is not loaded. open() checks the 12-byte head, then walk()
 * collects the streams and notes where the "movi" list and the index lie. Only then can chunks be
 * handed out, because addChunk() drops ids whose stream is not yet in streams_. indexChunks() is
 * tried first, and walkMovi() steps in when it yields nothing.
 */
#include "avi_riff_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform::avi {
namespace {

// Lists nest only a little in real files ("movi" holding "rec " lists); a
// deeper nesting is not followed.
constexpr int kAviDeepestList = 4;
// A stream format larger than this is no bitmap header with its table.
constexpr std::uint32_t kAviLargestFormat = 1u << 20;

struct AviChunkHeader {
    FOURCC id = 0;
    std::uint32_t size = 0;
};

} // namespace

// The first character of an id sits in its lowest byte, so "12db" gives '1' and '2' and the result
// 1 * 10 + 2 = 12. The last two characters are left to addChunk().
int chunkStream(FOURCC id) {
    const auto c0 = static_cast<char>(id & 0xFF);
    const auto c1 = static_cast<char>((id >> 8) & 0xFF);
    if (c0 < '0' || c0 > '9' || c1 < '0' || c1 > '9')
        return -1;
    return (c0 - '0') * 10 + (c1 - '0');
}

RiffReader::~RiffReader() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool RiffReader::read(std::uint64_t offset, void* to, std::size_t size) const {
    // Subtracting avoids a sum that could wrap: with size_ 100, offset 96 and size 8, 8 > 4 is
    // refused.
    if (offset > size_ || size > size_ - offset)
        return false;
    auto* p = static_cast<std::uint8_t*>(to);
    while (size > 0) {
        const ssize_t n = ::pread(fd_, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // A short read just goes round again; 0 means the file ended before the length taken in
        // open().
        if (n <= 0)
            return false;
        p += n;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

HRESULT RiffReader::open(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        return AVIERR_FILEOPEN;
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return AVIERR_FILEOPEN;
    size_ = static_cast<std::uint64_t>(st.st_size);
    std::uint32_t head[3];
    if (!read(0, head, sizeof head) || head[0] != kRiff || head[2] != kAvi)
        return AVIERR_BADFORMAT;
    // The RIFF size does not count its own first 8 bytes, hence 8 + head[1], in 64 bits so that a
    // huge size cannot wrap.
    walk(12, std::min<std::uint64_t>(size_, 8 + std::uint64_t{head[1]}), 0);
    if (!indexChunks() && moviType_ != 0)
        walkMovi(moviType_ + 4, moviEnd_, 0);
    return streams_.empty() ? AVIERR_BADFORMAT : AVIERR_OK;
}

// Visits the chunks between begin and end, sizes clipped to the range.
template <class Visit>
static void forEachAviChunk(const RiffReader& r, std::uint64_t begin, std::uint64_t end,
                            Visit visit) {
    std::uint64_t pos = begin;
    while (pos + 8 <= end) {
        AviChunkHeader h;
        if (!r.read(pos, &h, 8))
            return;
        // The loop condition leaves at least 8 bytes, so the subtraction cannot go below zero.
        const std::uint64_t size = std::min<std::uint64_t>(h.size, end - pos - 8);
        visit(h.id, pos + 8, size);
        // Chunks are padded to even length: a size of 5 moves on by 8 + 5 + 1 = 14.
        pos += 8 + size + (size & 1);
    }
}

void RiffReader::walk(std::uint64_t begin, std::uint64_t end, int depth) {
    forEachAviChunk(*this, begin, end, [&](FOURCC id, std::uint64_t data, std::uint64_t size) {
        if (id == kIdx1 && index_ == 0) {
            index_ = data;
            indexSize_ = static_cast<std::uint32_t>(size);
            return;
        }
        FOURCC type = 0;
        if (id != kList || size < 4 || !read(data, &type, 4))
            return;
        if (type == kMovi && moviType_ == 0) {
            moviType_ = data;
            moviEnd_ = data + size;
        } else if (type == kStrl) {
            readStreamList(data + 4, data + size);
        } else if (type == kHdrl && depth < kAviDeepestList) {
            walk(data + 4, data + size, depth + 1);
        }
    });
}

void RiffReader::readStreamList(std::uint64_t begin, std::uint64_t end) {
    ReadStream s;
    bool haveHeader = false;
    forEachAviChunk(*this, begin, end, [&](FOURCC id, std::uint64_t data, std::uint64_t size) {
        if (id == kStrh && !haveHeader) {
            // A header shorter than the struct leaves the remaining fields at zero.
            haveHeader = read(data, &s.header, std::min<std::size_t>(size, sizeof s.header));
        } else if (id == kStrf && s.format.empty() && size <= kAviLargestFormat) {
            s.format.resize(size);
            if (!read(data, s.format.data(), size))
                s.format.clear();
        }
    });
    // Added even without a header or format, since chunk ids name streams by their position in
    // this vector.
    streams_.push_back(std::move(s));
}

void RiffReader::addChunk(FOURCC id, const ChunkSpan& span) {
    const int stream = chunkStream(id);
    const auto kind = static_cast<char>((id >> 16) & 0xFF);
    const auto kind2 = static_cast<char>((id >> 24) & 0xFF);
    // "00db" and "00dc" pass; an audio id such as "01wb" is dropped.
    if (stream < 0 || static_cast<std::size_t>(stream) >= streams_.size() || kind != 'd' ||
        (kind2 != 'b' && kind2 != 'c'))
        return;
    streams_[static_cast<std::size_t>(stream)].chunks.push_back(span);
}

bool RiffReader::indexChunks() {
    if (index_ == 0 || moviType_ == 0)
        return false;
    std::vector<IndexEntry> entries(indexSize_ / sizeof(IndexEntry));
    if (entries.empty() || !read(index_, entries.data(), entries.size() * sizeof(IndexEntry)))
        return false;
    // Offsets count from the "movi" type, or in some writers' files from the
    // start of the file: the first entry shows which.
    std::uint64_t base = moviType_;
    AviChunkHeader probe;
    // With offset 4 in the first entry, the absolute reading would land on the RIFF size field,
    // whose bytes do not match the id, so base stays at the "movi" type.
    if (read(entries[0].offset, &probe, 8) && probe.id == entries[0].id)
        base = 0;
    bool any = false;
    for (const IndexEntry& e : entries) {
        const std::uint64_t at = base + e.offset;
        AviChunkHeader h;
        // Entries that point outside the list or at a different chunk are skipped singly, without
        // giving up the index.
        if (at + 8 > moviEnd_ || !read(at, &h, 8) || h.id != e.id)
            continue;
        const std::uint64_t size = std::min<std::uint64_t>({e.size, h.size, moviEnd_ - (at + 8)});
        addChunk(e.id, {at + 8, static_cast<std::uint32_t>(size)});
        any = true;
    }
    if (!any)
        for (ReadStream& s : streams_)
            s.chunks.clear();
    return any;
}

void RiffReader::walkMovi(std::uint64_t begin, std::uint64_t end, int depth) {
    forEachAviChunk(*this, begin, end, [&](FOURCC id, std::uint64_t data, std::uint64_t size) {
        FOURCC type = 0;
        if (id == kList) {
            // Only "rec " lists are entered; other lists inside "movi" are passed over whole.
            if (depth < kAviDeepestList && size >= 4 && read(data, &type, 4) && type == kRec)
                walkMovi(data + 4, data + size, depth + 1);
            return;
        }
        addChunk(id, {data, static_cast<std::uint32_t>(size)});
    });
}

} // namespace platform::avi
