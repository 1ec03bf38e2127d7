// Whole files and the image-making steps shared by the bitmap, Targa and
// GB200 readers.
#pragma once

#include "imagestore/imagestore.h"
#include "owned_image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace imgio {

// Whether the path names a regular file (not a folder or a device).
bool bitmapFamilyIsFile(const std::string& path);

// The bytes of a regular file; nothing when it cannot be opened or read.
std::optional<std::vector<uint8_t>> bitmapFamilyReadFile(const std::string& path);

// The multi-file count of one file a reader starts when none runs, and
// clears on every way out when it started it.
class BitmapFamilyFileCount {
public:
    BitmapFamilyFileCount();
    ~BitmapFamilyFileCount();
    BitmapFamilyFileCount(const BitmapFamilyFileCount&) = delete;
    BitmapFamilyFileCount& operator=(const BitmapFamilyFileCount&) = delete;
    // True while the operation is at its first file.
    bool firstFile() const;

private:
    bool owns_;
};

// BeginBusy now, EndBusy on every way out.
class BitmapFamilyBusy {
public:
    BitmapFamilyBusy();
    ~BitmapFamilyBusy();
    BitmapFamilyBusy(const BitmapFamilyBusy&) = delete;
    BitmapFamilyBusy& operator=(const BitmapFamilyBusy&) = delete;
};

} // namespace imgio
