// The creation steps every view image shares.
#include "views.h"

#include <cstdio>
#include <cstring>

namespace imagestore {

namespace {

// Builds a view image in one pass: checks the sizes, allocates header and root, lets the caller's
// fill write the leaf records, sets colours, comment, type and name, and lists the view before the
// caller's finish runs. The change lock is taken twice, once while header and root are made and
// once while the view is listed, and is not held during fill. Once the header exists, each failure
// frees the view, so the caller gets either a listed view or 0.
constexpr const char* kTooManyLeaves =
    "Image Allocation Error!\n\nThis allocation would exceed the maximum number of image leaves "
    "( 997,950).\nTry again using a smaller number of leaves.";
constexpr const char* kNoSpace =
    "Image Allocation Error!\n\nDelete Images From Image List\nor Delete Files to Increase Disk "
    "Space";
constexpr const char* kViewNoExclusiveAccess =
    "Image Allocation Error!\n\nCould not gain exclusive access to Image Disk\nOther process has "
    "exclusive lock to the disk.";

// Set by createView and put before each step by viewProgress, so it must be filled before the
// first step is reported; a longer title is cut to 255 characters.
char viewTitle[256];

} // namespace

void viewProgress(const char* step) {
    char text[512];
    std::snprintf(text, sizeof text, "%s : %s", viewTitle, step);
    relayProgressText(0, text);
}

MM_IMAGE_HANDLE createView(const ViewLayout& layout,
                           const std::function<bool(MM_IMAGE_HANDLE, MM_HANDLE)>& fill,
                           const std::function<void(MM_IMAGE_HANDLE)>& finish) {
    Store& s = store();
    uint32_t lastError = s.lastError;
    // Set before the first check, while the saved value is put back only at the very end, so no
    // early return restores it.
    s.lastError = 1;
    const MM_VECTOR& sizes = layout.sizes;
    if (!leafSizesValid(sizes) || sizes.Position[0] > kMaxViewPlane ||
        sizes.Position[1] > kMaxViewPlane)
        return 0;
    uint32_t n = MM_CalculateVectorLength(sizes);
    if (n > MM_MAX_LEAVES) {
        warningMsg("%s", kTooManyLeaves);
        return 0;
    }
    VolumeGuard volume;
    if (!volume)
        return 0;
    if (lockChange() != 0) {
        warningMsg("%s", kViewNoExclusiveAccess);
        return 0;
    }
    char typeName[32];
    GetPixelTypeInfo(layout.pixelType, typeName);
    relayProgressPercent(0, 0);
    std::snprintf(viewTitle, sizeof viewTitle,
                  "Allocating %s %s Image\r\n : Size %d by %d of %d leaves\r\n", typeName,
                  layout.kind, int(sizes.Position[0]), int(sizes.Position[1]), int(n));
    relayProgressText(0, viewTitle);
    viewProgress("Allocating Image Header");
    MM_IMAGE_HANDLE view = allocImageHeader(kHeaderBlockSize, layout.tag, n);
    if (!view) {
        unlockChange();
        warningMsg("%s", kNoSpace);
        return 0;
    }
    {
        HeaderAccess h(view, MM_UNLOCK_WRITTEN_LATER);
        if (h) {
            std::memset(h.data(), 0, sizeof(MM_IMAGE_HEADER));
            for (int d = 0; d < 10; ++d)
                h->Dim[d].Size = sizes.Position[d];
        }
    }
    viewProgress("Allocating Image Leaves");
    clearAllocationStop(view);
    // Freeing the view's header frees its whole slot: the root, the index
    // and the records, never a block of a source.
    MM_HANDLE root =
        layout.channelLists ? MM_Alloc(4 * kConstructorChannels, view) : MM_AllocRoot(sizes, view);
    // The root is a table of 4-byte list handles here, where 0 stands for a channel without a
    // list; leftover bytes would be taken for handles.
    if (root && layout.channelLists) {
        BlockAccess r(root, MM_UNLOCK_WRITTEN_LATER);
        if (r)
            std::memset(r.data(), 0, 4 * kConstructorChannels);
    }
    if (!root) {
        MM_Free(view);
        unlockChange();
        warningMsg("%s", kNoSpace);
        return 0;
    }
    if (!MM_SetDataRoot(view, root)) {
        MM_Free(view);
        unlockChange();
        return 0;
    }
    notifyChange();
    unlockChange();
    viewProgress("Copying Leaf Info");
    // The view is not listed yet, so freeing its slot undoes a failed fill with no list entry to
    // take back.
    if (!fill(view, root)) {
        MM_Free(view);
        return 0;
    }
    viewProgress("Copying Image Comment");
    MM_HANDLE colours = MM_Alloc(sizeof(MM_LUT), view);
    char name[16];
    std::snprintf(name, sizeof name, "%d", nextImageCounter());
    // The chain stops at the first call that fails. The colour block was allocated in the view's
    // slot, so freeing the view covers it too.
    if (!colours || !MM_SetColours(view, colours) || !MM_SetCommentSize(view, 0) ||
        !MM_SetComment(view, 0) || !MM_SetImageType(view, uint8_t(layout.pixelType)) ||
        !MM_SetName(view, name)) {
        MM_Free(view);
        return 0;
    }
    viewProgress("Adding Image to Image List");
    {
        char listed[256] = {};
        MM_GetName(view, listed);
        if (lockChange() != 0) {
            MM_Free(view);
            return 0;
        }
        // The result is kept so that the lock is released on both paths before an unlisted view is
        // freed.
        bool added = MM_AddImage(view, listed) != 0;
        if (added)
            notifyChange();
        unlockChange();
        if (!added) {
            MM_Free(view);
            return 0;
        }
    }
    finish(view);
    viewProgress("Complete");
    MM_PurgeDirtyBlocks();
    flushTables();
    s.lastError = lastError;
    return view;
}

} // namespace imagestore
