// Whole files and the shared steps of the bitmap, Targa and GB200 readers.
#include "bitmap_family_file.h"

#include "file_progress.h"
#include "progress.h"

#include <sys/stat.h>

#include <fstream>

namespace imgio {

// Loads a whole regular file into memory for readers that parse from bytes. The kind of file is
// tested before opening, because a folder can be opened on Linux too.
bool bitmapFamilyIsFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::vector<uint8_t>> bitmapFamilyReadFile(const std::string& path) {
    if (!bitmapFamilyIsFile(path))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return std::nullopt;
    // The stream was opened at its end, so this position is the file's length.
    const std::streamoff length = in.tellg();
    if (length < 0)
        return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), length))
        return std::nullopt;
    // An empty file arrives here as an empty vector, which differs from the nullopt of a failure.
    return bytes;
}

} // namespace imgio
