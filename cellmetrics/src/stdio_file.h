// A stdio file that closes itself, and a close that reports whether every
// buffered write reached the file.
#pragma once

#include <cstdio>
#include <memory>

namespace cellmetrics {

struct StdioCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using StdioFile = std::unique_ptr<std::FILE, StdioCloser>;

inline StdioFile OpenStdio(const char* name, const char* mode) {
    return StdioFile(name == nullptr ? nullptr : std::fopen(name, mode));
}

// Flushes and closes; false when a write, the flush or the close failed, so
// an error held in the buffer (a full disk) is not lost.
inline bool CloseChecked(StdioFile& file) {
    std::FILE* raw = file.release();
    const bool written = std::fflush(raw) == 0 && std::ferror(raw) == 0;
    return std::fclose(raw) == 0 && written;
}

} // namespace cellmetrics
