// Reading the container of a RIFF AVI 1.0 file: its streams (header and
// format) and where each stream's chunks lie, from the "idx1" index or, when
// the file has none that fits, from a walk of the "movi" list. Every size and
// offset from the file is checked against the file's length.
#pragma once

#include "avi_riff_layout.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::avi {

struct ChunkSpan {
    std::uint64_t offset = 0; // of the data, after the chunk's 8-byte header
    std::uint32_t size = 0;
};

struct ReadStream {
    StreamHeader header{};
    std::vector<std::uint8_t> format;
    std::vector<ChunkSpan> chunks; // the stream's data chunks in file order
};

// Reads from a file descriptor; the object owns it.
class RiffReader {
public:
    RiffReader() = default;
    ~RiffReader();
    RiffReader(const RiffReader&) = delete;
    RiffReader& operator=(const RiffReader&) = delete;

    // AVIERR_FILEOPEN when the path does not open, AVIERR_BADFORMAT when the
    // file is not a RIFF AVI file.
    HRESULT open(const std::string& path);

    const std::vector<ReadStream>& streams() const { return streams_; }
    // Reads `size` bytes at `offset`; false when the file does not hold them.
    bool read(std::uint64_t offset, void* to, std::size_t size) const;

private:
    void walk(std::uint64_t begin, std::uint64_t end, int depth);
    void readStreamList(std::uint64_t begin, std::uint64_t end);
    void walkMovi(std::uint64_t begin, std::uint64_t end, int depth);
    bool indexChunks();
    void addChunk(FOURCC id, const ChunkSpan& span);

    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::vector<ReadStream> streams_;
    std::uint64_t moviType_ = 0; // offset of the "movi" list type, 0 when none
    std::uint64_t moviEnd_ = 0;
    std::uint64_t index_ = 0; // offset of "idx1" data, 0 when none
    std::uint32_t indexSize_ = 0;
};

// The stream number of a data chunk id "##xx" (two decimal digits), or -1.
int chunkStream(FOURCC id);

} // namespace platform::avi
