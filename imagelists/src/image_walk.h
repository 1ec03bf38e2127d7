// Walks of the store's image list and acquired-image list (Qt-free).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imagestore/images.h"

namespace imagelists {

// List walks stop at the first empty entry or after this many entries.
inline constexpr std::uint32_t kListLimit = 32766;

struct ListEntry {
    MM_IMAGE_HANDLE image = 0;
    std::string name; // without its path
};

// The images in memory, in list order.
std::vector<ListEntry> ImageEntries();
// The acquired images, in list order.
std::vector<ListEntry> AcquiredEntries();
// The list index of the image, or -1 when it is not listed.
int IndexOf(const std::vector<ListEntry>& entries, MM_IMAGE_HANDLE image);

// The process-wide current image that the lists preselect.
MM_IMAGE_HANDLE CurrentImage();
void SetCurrentImage(MM_IMAGE_HANDLE image);

} // namespace imagelists
