// Constructor images: views that stack the channels of several images, and
// views that join images along their time dimensions channel by channel.
// Both read their sources' stamps and leaves and never write them.
#include "leaf_moves.h"
#include "views.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace imagestore {

namespace {

// Builds two kinds of view through createView. createConstructor fixes everything at creation: it
// sizes the view, writes one selector record per leaf position naming the source image and the
// position in it, then gives each view channel its source's look. addImageToConstructor builds a
// view that can grow: its data root is a table of handles, one per channel, leading to list blocks
// of records that name an image and its offset. There the view is enlarged first and the record
// appended after, because the append refuses offsets outside the current sizes.
constexpr const char* kConstructorNoExclusiveAccess =
    "Image Allocation Error!\n\nCould not gain exclusive access to Image Disk\nOther process has "
    "exclusive lock to the disk.";

// The channel dimension of an image, or the first unnamed dimension when
// it has none; 0 when neither exists.
int32_t channelDimension(MM_IMAGE_HANDLE image) {
    // This query can change the image: MM_GetChannelDim adopts a dimension named "wavelength" and
    // rebuilds the channels when none was set. Its 0 for none and -1 for failure both fall through
    // to the search by name.
    int32_t c = MM_GetChannelDim(image);
    if (c >= 2 && c < 10)
        return c;
    for (int d = 2; d < 10; ++d) {
        char name[64] = "";
        MM_GetDimName(image, d, name);
        if (name[0] == '\0')
            return d;
    }
    return 0;
}

// The other coordinates stay 0, so the first leaf at index i supplies the stamp for everything at
// that index.
double stampAlong(MM_IMAGE_HANDLE image, int d, uint32_t i) {
    MM_VECTOR p{};
    p.Position[d] = i;
    MM_STAMP s{};
    MM_GetStamp(image, &s, p);
    return MM_GetStampPosition(&s, d);
}

// The index along d of the image's leaf whose stamp matches the target.
uint32_t matchStampIndex(MM_IMAGE_HANDLE image, int d, double target, int32_t mode) {
    uint32_t size = MM_GetSize(image, d);
    // With one index, or a mode other than 1 and 2, there is nothing to choose and index 0 is
    // used. A source with a single time is therefore repeated at every time of a longer view.
    if (size <= 1 || (mode != 1 && mode != 2))
        return 0;
    uint32_t best = 0;
    double bestDistance = INFINITY;
    for (uint32_t i = 0; i < size; ++i) {
        double v = stampAlong(image, d, i);
        // Mode 1 keeps the last index whose stamp is not above the target: stamps 0, 10, 20 and
        // target 15 give index 1. If every stamp is above the target, the result stays 0.
        if (mode == 1) {
            if (v <= target)
                best = i;
        } else {
            // Mode 2 takes the nearest stamp, but the distance loses its fraction. For target 10,
            // stamps 9.2 and 9.9 both count as distance 0, and the strict comparison keeps the
            // earlier index.
            double distance = std::fabs(std::trunc(target - v));
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
    }
    return best;
}

// Returns 0 for a null list, a count outside 1 to 10, an unusable image or unequal plane sizes.
// The first image decides the channel dimension, the image type and the view's extent in the
// dimensions that are neither stacked nor aligned by stamps.
MM_IMAGE_HANDLE createConstructor(const MM_IMAGE_HANDLE* images, int32_t count, int32_t mode3,
                                  int32_t mode4) {
    if (!images || count < 1 || count > 10)
        return 0;
    std::vector<MM_VECTOR> sizes(count);
    for (int32_t i = 0; i < count; ++i) {
        if (!MM_IsValidImageHandle(images[i]) || !MM_InitBoundaries(images[i], &sizes[i], nullptr))
            return 0;
        // Leaves of one plane size only: a view shows them side by side.
        if (sizes[i].Position[0] != sizes[0].Position[0] ||
            sizes[i].Position[1] != sizes[0].Position[1])
            return 0;
    }
    int32_t c = channelDimension(images[0]);
    if (c < 2)
        return 0;
    MM_VECTOR viewSizes = sizes[0];
    // The view's channels are the sum over the sources: images with 2 and 3 channels make a view
    // of 5.
    viewSizes.Position[c] = 0;
    for (const MM_VECTOR& s : sizes)
        viewSizes.Position[c] += s.Position[c];
    // Dimensions 3 and 4 are aligned by stamps where the images differ.
    bool differs[10] = {};
    MM_IMAGE_HANDLE largest[10] = {};
    for (int d = 3; d <= 4; ++d) {
        if (d == c)
            continue;
        uint32_t most = 0;
        for (int32_t i = 0; i < count; ++i) {
            differs[d] = differs[d] || sizes[i].Position[d] != sizes[0].Position[d];
            // The strict comparison lets the first of equally long images supply the target
            // stamps. The view takes the longest extent, so each view index exists in that image.
            if (sizes[i].Position[d] > most) {
                most = sizes[i].Position[d];
                largest[d] = images[i];
            }
        }
        viewSizes.Position[d] = most;
    }
    ViewLayout layout{"Constuctor", MM_SELECTOR_TAG, viewSizes, MM_GetImageType(images[0])};
    auto fill = [&](MM_IMAGE_HANDLE view, MM_HANDLE root) {
        MM_VECTOR span = viewSizes;
        // The channel loops below supply the channel coordinate, so forEachPosition must visit
        // just one value along c.
        span.Position[c] = 1;
        uint32_t t = 0;
        for (int32_t i = 0; i < count; ++i) {
            // t counts channels across the whole view and k within one source. With sources of 2
            // and 3 channels, view channel 3 is the second image's k = 1.
            for (uint32_t k = 0; k < sizes[i].Position[c]; ++k, ++t) {
                bool ok = forEachPosition(span, [&](const MM_VECTOR& q) {
                    MM_VECTOR p = q;
                    p.Position[c] = t;
                    SelectorRecord r{};
                    r.selector = view;
                    // p is the place in the view and later gives the index of the leaf record;
                    // r.position is the place in the source. They differ in the channel and in
                    // dimensions aligned by stamps.
                    r.position = p;
                    r.position.Position[c] = k;
                    int32_t modes[10] = {0, 0, 0, mode3, mode4};
                    for (int d = 3; d <= 4; ++d) {
                        if (!differs[d])
                            continue;
                        // The longest image's stamp at this view index is the target that the
                        // current source is matched against.
                        double target = stampAlong(largest[d], d, p.Position[d]);
                        r.position.Position[d] = matchStampIndex(images[i], d, target, modes[d]);
                    }
                    bool shown = true;
                    // A source may be shorter than the view in an unaligned dimension. If the view
                    // has 4 indices along dimension 5 and the source 2, positions 2 and 3 get a
                    // record whose source stays 0.
                    for (int d = 2; d < 10; ++d)
                        shown = shown && r.position.Position[d] < sizes[i].Position[d];
                    if (shown)
                        r.source = images[i];
                    MM_LEAF_RECORD leaf;
                    std::memcpy(&leaf, &r, sizeof leaf);
                    return writeLeafRecord(root, MM_CalculateVectorIndex(p, viewSizes), leaf);
                });
                if (!ok)
                    return false;
            }
        }
        return true;
    };
    auto finish = [&](MM_IMAGE_HANDLE view) {
        // The order matters. MM_SetChannelDim replaces every channel's LUT and map record, so it
        // must precede copyChannelLook; MM_CopyHeader overwrites dimension names, so "Wavelength"
        // is set after it.
        MM_SetChannelDim(view, c);
        MM_CopyHeader(view, images[0]);
        MM_SetDimName(view, c, "Wavelength");
        uint32_t t = 0;
        for (int32_t i = 0; i < count; ++i) {
            int32_t sc = MM_GetChannelDim(images[i]);
            for (uint32_t k = 0; k < sizes[i].Position[c]; ++k, ++t) {
                MM_VECTOR vp{}, sp{};
                vp.Position[c] = t;
                // A source without a channel dimension keeps position zero, so all its view
                // channels take the same look.
                if (sc >= 2 && sc < 10)
                    sp.Position[sc] = k;
                copyChannelLook(view, vp, images[i], sp);
            }
        }
    };
    return createView(layout, fill, finish);
}

// Returns the channel's list block, making it on first use. The channel must be below
// kConstructorChannels, which addImageToConstructor checks before coming here.
MM_HANDLE listBlockFor(MM_IMAGE_HANDLE constructor, uint32_t channel) {
    MM_HANDLE root = MM_GetDataRoot(constructor);
    BlockAccess r(root, MM_UNLOCK_READ);
    if (!r || MM_GetHandleSize(root) < 4 * kConstructorChannels)
        return 0;
    MM_HANDLE h;
    std::memcpy(&h, r.data() + 4ull * channel, 4);
    if (h)
        return h;
    h = MM_Alloc(kListBlockSize, constructor);
    if (!h)
        return 0;
    {
        BlockAccess b(h, MM_UNLOCK_WRITTEN_NOW);
        if (!b) {
            MM_Free(h);
            return 0;
        }
        // A zero source marks a free record, so the block must be cleared before the root table
        // names it.
        std::memset(b.data(), 0, kListBlockSize);
    }
    std::memcpy(r.data() + 4ull * channel, &h, 4);
    // The root was opened for reading; the mode changes only on the path that stored a new handle
    // in it.
    r.setMode(MM_UNLOCK_WRITTEN_NOW);
    return h;
}

bool appendConstructorRecord(MM_IMAGE_HANDLE constructor, MM_IMAGE_HANDLE image,
                             const MM_VECTOR& offset) {
    MM_VECTOR sizes{};
    if (!MM_InitBoundaries(constructor, &sizes, nullptr))
        return false;
    for (int d = 2; d < 10; ++d)
        if (offset.Position[d] >= sizes.Position[d])
            return false;
    MM_HANDLE h = listBlockFor(constructor, offset.Position[2]);
    BlockAccess b(h, MM_UNLOCK_WRITTEN_NOW);
    if (!b || MM_GetHandleSize(h) < kListBlockSize)
        return false;
    // The image goes into the first free record of its channel's list. Earlier records are left
    // untouched, even for the same image or offset.
    for (uint32_t i = 0; i < kMaxConstructorRecords; ++i) {
        ConstructorRecord r;
        std::memcpy(&r, b.data() + i * sizeof r, sizeof r);
        if (r.source != 0)
            continue;
        r = ConstructorRecord{image, constructor, offset, {}};
        MM_InitBoundaries(image, &r.size, nullptr);
        std::memcpy(b.data() + i * sizeof r, &r, sizeof r);
        return true;
    }
    // The list is full and nothing was written, so the block is not released as changed.
    b.setMode(MM_UNLOCK_READ);
    return false;
}

// Grows a constructor to hold the image at the offset; a new channel
// count brings a LUT and map for every channel.
bool growConstructor(MM_IMAGE_HANDLE constructor, const MM_VECTOR& needed) {
    // Sizes only ever grow here, so a smaller image leaves the view's extent alone. Without new
    // channels the existing LUT block and map table still fit.
    uint32_t oldChannels = MM_GetSize(constructor, 2);
    for (int d = 2; d < 10; ++d)
        if (MM_GetSize(constructor, d) < needed.Position[d])
            MM_SetSize(constructor, d, needed.Position[d]);
    uint32_t channels = MM_GetSize(constructor, 2);
    if (channels == oldChannels)
        return true;
    MM_HANDLE old = MM_GetColours(constructor);
    MM_HANDLE colours = MM_Alloc(channels * uint32_t(sizeof(MM_LUT)), constructor);
    if (!colours)
        return false;
    {
        // Existing channels keep their LUTs, since the old block is copied to the front of the new
        // one. It is freed only after the header names the new block.
        BlockAccess to(colours, MM_UNLOCK_WRITTEN_LATER);
        BlockAccess from(old, MM_UNLOCK_READ);
        if (to && from)
            std::memcpy(to.data(), from.data(),
                        std::min<uint64_t>(MM_GetHandleSize(old), uint64_t(channels) * 1024));
    }
    MM_SetColours(constructor, colours);
    MM_SetNumberOfColours(constructor, int32_t(channels));
    if (old)
        MM_Free(old);
    return MM_SetMapTable(constructor, channels) != 0;
}

// Uses the image's channel 0 alone, for the name as well as the look.
void takeChannelLook(MM_IMAGE_HANDLE constructor, uint32_t channel, MM_IMAGE_HANDLE image) {
    char name[64] = "";
    MM_VECTOR vp{};
    vp.Position[2] = channel;
    if (MM_GetChannelName(image, 0, name))
        MM_SetChannelName(constructor, int32_t(channel), name);
    copyChannelLook(constructor, vp, image, MM_VECTOR{});
}

MM_IMAGE_HANDLE addImageToConstructor(MM_IMAGE_HANDLE constructor, MM_IMAGE_HANDLE image,
                                      const MM_VECTOR* offset) {
    MM_VECTOR imageSizes{};
    if (!offset || !MM_IsValidImageHandle(image) || !MM_InitBoundaries(image, &imageSizes, nullptr))
        return 0;
    if (channelDimension(image) != 2 || offset->Position[2] >= kConstructorChannels)
        return 0;
    MM_VECTOR needed = imageSizes;
    // The view must reach the image's far end: 3 indices placed at offset 4 need 7. Dimensions 0
    // and 1 take the image's own plane size without the offset.
    for (int d = 2; d < 10; ++d)
        needed.Position[d] = imageSizes.Position[d] + offset->Position[d];
    uint32_t channel = offset->Position[2];
    if (constructor == 0) {
        ViewLayout layout{"Constuctor", MM_CONSTRUCTOR_TAG, needed, MM_GetImageType(image), true};
        // The fill step writes nothing, as list blocks are made on demand. A new view then takes
        // the same path below as an existing one to receive its first record.
        constructor = createView(
            layout, [](MM_IMAGE_HANDLE, MM_HANDLE) { return true; },
            [&](MM_IMAGE_HANDLE view) {
                MM_SetChannelDim(view, 2);
                MM_CopyHeader(view, image);
                MM_SetDimName(view, 2, "Wavelength");
                takeChannelLook(view, channel, image);
            });
        if (!constructor)
            return 0;
    } else if (!isConstructorImage(constructor)) {
        return 0;
    }
    VolumeGuard v;
    if (!v)
        return 0;
    if (lockChange() != 0) {
        warningMsg("%s", kConstructorNoExclusiveAccess);
        return 0;
    }
    uint32_t channels = MM_GetSize(constructor, 2);
    // The look is taken only if the channel count grew. A view just created already has the needed
    // sizes and got its look in the finish step, and an image added to an existing channel leaves
    // that channel's look as it was.
    if (growConstructor(constructor, needed) && MM_GetSize(constructor, 2) != channels)
        takeChannelLook(constructor, channel, image);
    appendConstructorRecord(constructor, image, *offset);
    // The change is announced while the change lock is still held; the volume stays held through
    // the flush until return.
    notifyChange();
    unlockChange();
    MM_PurgeDirtyBlocks();
    flushTables();
    return constructor;
}

} // namespace

} // namespace imagestore

using namespace imagestore;

// The match modes matter only where the sources differ in size along dimension 3 or 4: 1 picks the
// last stamp not above the target, 2 the nearest, and other values index 0.
extern "C" IMAGESTORE_API MM_IMAGE_HANDLE MM_CreateConstructor(const MM_IMAGE_HANDLE* images,
                                                               int32_t count, int32_t matchMode3,
                                                               int32_t matchMode4) {
    return guarded<MM_IMAGE_HANDLE>(
        0, [&] { return createConstructor(images, count, matchMode3, matchMode4); });
}

// Pass 0 as the constructor to have one created; the returned handle is the one to pass when
// adding further images. An existing handle must belong to a constructor image.
extern "C" IMAGESTORE_API MM_IMAGE_HANDLE MM_AddImageToConstructor(MM_IMAGE_HANDLE constructor,
                                                                   MM_IMAGE_HANDLE image,
                                                                   const MM_VECTOR* offset) {
    return guarded<MM_IMAGE_HANDLE>(
        0, [&] { return addImageToConstructor(constructor, image, offset); });
}
