// View images: selectors, whose leaf records name a source image and a
// position in it, and constructors, which keep per channel a list of
// images placed at offsets. A view never writes to its sources.
#pragma once

#include "image_access.h"

#include <cstdint>
#include <functional>

namespace imagestore {

#pragma pack(push, 1)
// A selector's use of a 72-byte leaf record.
struct SelectorRecord {
    MM_IMAGE_HANDLE source;
    MM_IMAGE_HANDLE selector;
    MM_VECTOR position;
    uint8_t unused[24];
};
// One placed image of a constructor's channel list.
struct ConstructorRecord {
    MM_IMAGE_HANDLE source;
    MM_IMAGE_HANDLE constructor;
    MM_VECTOR offset;
    MM_VECTOR size;
};
#pragma pack(pop)
static_assert(sizeof(SelectorRecord) == sizeof(MM_LEAF_RECORD), "selector record layout");
static_assert(sizeof(ConstructorRecord) == 88, "constructor record layout");

constexpr uint32_t kConstructorChannels = 1000;
constexpr uint32_t kListBlockSize = 65536;
// The list keeps one record free for its end mark.
constexpr uint32_t kMaxConstructorRecords = kListBlockSize / sizeof(ConstructorRecord) - 1;
constexpr uint32_t kMaxViewPlane = 4095;

// The source image and position behind a view's position; false when the
// position lies outside the view or its record is empty.
bool resolveSelectorLeaf(MM_IMAGE_HANDLE selector, const MM_VECTOR& position,
                         MM_IMAGE_HANDLE* source, MM_VECTOR* sourcePosition);
bool resolveConstructorLeaf(MM_IMAGE_HANDLE constructor, const MM_VECTOR& position,
                            MM_IMAGE_HANDLE* source, MM_VECTOR* sourcePosition);
// Either of the two, by the view's tag; false for an ordinary image.
bool resolveViewLeaf(MM_IMAGE_HANDLE view, const MM_VECTOR& position, MM_IMAGE_HANDLE* source,
                     MM_VECTOR* sourcePosition);
// True when `view` shows leaves of `image`.
bool dependsOnImage(MM_IMAGE_HANDLE view, MM_IMAGE_HANDLE image);
// Sizes 3..9 of a constructor from its lists; records of images no longer
// listed are dropped.
bool recomputeConstructorSizes(MM_IMAGE_HANDLE constructor);

// The channel LUT and maps of the source's channel at `sourcePosition` for
// the view's channel at `viewPosition`; the view's histogram range is reset.
void copyChannelLook(MM_IMAGE_HANDLE view, const MM_VECTOR& viewPosition, MM_IMAGE_HANDLE source,
                     const MM_VECTOR& sourcePosition);

// The steps every new view shares: checks, header, leaf index, records,
// name and listing. `fill` writes the records; `finish` runs once the view
// is listed. Returns the view, 0 on failure (nothing left behind).
struct ViewLayout {
    const char* kind; // "Selector" or "Constuctor"
    uint32_t tag;
    MM_VECTOR sizes;
    int32_t pixelType;
    bool channelLists = false; // a constructor's root of channel lists
};
MM_IMAGE_HANDLE createView(const ViewLayout& layout,
                           const std::function<bool(MM_IMAGE_HANDLE, MM_HANDLE)>& fill,
                           const std::function<void(MM_IMAGE_HANDLE)>& finish);
// The progress text of the view being made.
void viewProgress(const char* step);

} // namespace imagestore
