// Text files as the acquisition program's platform reads and writes them in
// text mode: on reading each CR LF pair becomes LF, on writing each LF
// becomes CR LF. Lines that already carry CR LF in memory therefore reach the
// disk as CR CR LF, and files written elsewhere with plain CR LF lines are
// read with LF line ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace acqmeta {

struct TextFile {
    std::string text;           // as read in text mode
    std::uint64_t diskSize = 0; // bytes on disk
};

std::string fromDiskLineEnds(std::string_view bytes);
std::string toDiskLineEnds(std::string_view text);

// Nothing when the file cannot be opened for reading.
std::optional<TextFile> readTextFile(const char* path);

// Replaces the file's content with `text`. An existing file is replaced
// through a temporary file beside it, so a failure part way leaves the old
// content; false when nothing could be written.
bool writeTextFile(const char* path, std::string_view text);

} // namespace acqmeta
