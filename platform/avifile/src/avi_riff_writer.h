// Writing a RIFF AVI 1.0 file of one video stream: the frames go to disk as
// they come, in "00db" chunks of the "movi" list; the headers (whose frame
// counts are known only then) and the "idx1" index are written when the
// file is finished.
#pragma once

#include "avi_riff_layout.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::avi {

class RiffWriter {
public:
    RiffWriter() = default;
    ~RiffWriter();
    RiffWriter(const RiffWriter&) = delete;
    RiffWriter& operator=(const RiffWriter&) = delete;

    // Creates (or empties) the file; AVIERR_FILEOPEN when it cannot.
    HRESULT create(const std::string& path);
    void setStream(const AVISTREAMINFOA& info);
    bool hasStream() const { return haveStream_; }
    // Once, before the first frame: AVIERR_UNSUPPORTED after frames or for a
    // second format, AVIERR_BADFORMAT for a format that is no bitmap header.
    HRESULT setFormat(const void* format, std::size_t bytes);
    const std::vector<std::uint8_t>& format() const { return format_; }
    HRESULT writeFrame(const void* bits, std::uint32_t bytes, DWORD flags);
    // Writes the headers and the index and closes the file; AVIERR_FILEWRITE
    // when that fails. Called at most once.
    HRESULT finish();
    std::uint32_t frames() const { return static_cast<std::uint32_t>(index_.size()); }

private:
    std::uint64_t headerBytes() const;
    bool writeAt(std::uint64_t offset, const void* data, std::size_t size);

    int fd_ = -1;
    bool haveStream_ = false;
    AVISTREAMINFOA info_{};
    std::vector<std::uint8_t> format_;
    std::vector<IndexEntry> index_;
    std::uint64_t moviData_ = 0; // where the next chunk goes; 0 before the first
    std::uint32_t largestFrame_ = 0;
    bool failed_ = false;
};

// The limit SetAviRiffSizeLimit sets.
std::uint32_t riffSizeLimit();

} // namespace platform::avi
