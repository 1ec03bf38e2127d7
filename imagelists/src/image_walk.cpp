/*
 * Lists the store's images and the acquired ones as handle and name pairs, and holds the
 * process-wide current image that the dialogs and list helpers share.
 */
#include "image_walk.h"

#include <atomic>

#include "acquisition_memory.h"
#include "imagestore/imagestore.h"

namespace imagelists {

namespace {

std::atomic<MM_IMAGE_HANDLE> g_current{0};

std::string NameOf(MM_IMAGE_HANDLE image) {
    char name[512] = {};
    // An image without a name stays in the list with an empty one.
    if (MM_GetName(image, name) == nullptr)
        return {};
    const char* plain = MM_NameFromPath(name);
    return plain ? std::string(plain) : std::string(name);
}

// Positions are read from 0 until the first zero handle, or until kListLimit, which bounds the
// loop if no zero comes.
template <class Handle> std::vector<ListEntry> Walk(Handle handleAt) {
    std::vector<ListEntry> out;
    for (std::uint32_t i = 0; i < kListLimit; ++i) {
        const MM_IMAGE_HANDLE image = handleAt(i);
        if (image == 0)
            break;
        out.push_back({image, NameOf(image)});
    }
    return out;
}

} // namespace

std::vector<ListEntry> ImageEntries() {
    return Walk(MM_GetImageHandle);
}

std::vector<ListEntry> AcquiredEntries() {
    return Walk([](std::uint32_t i) { return CurrentAcquisitionMemory().GrabHandle(i); });
}

// Gives the first match, or -1 when the image is not listed.
int IndexOf(const std::vector<ListEntry>& entries, MM_IMAGE_HANDLE image) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].image == image)
            return int(i);
    return -1;
}

MM_IMAGE_HANDLE CurrentImage() {
    return g_current;
}

void SetCurrentImage(MM_IMAGE_HANDLE image) {
    g_current = image;
}

} // namespace imagelists
