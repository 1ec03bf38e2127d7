// The calls that screenout makes into the intensity-mapping library
// (building a channel's map table, the mapping dialog and automatic mapping
// of the display form's channel menu) and into the LUT library (its channel
// menu). They are found at run time in libtonescale.so and libpalettes.so,
// so that screenout loads and draws without them (a channel without a map
// table then cannot be shown). Tests put their own in place.
#pragma once

#include <cstdint>

#include "imagestore/images.h"
#include "platform/wintypes.h"

namespace screenout {

struct ToneScaleCalls {
    MM_HANDLE (*initialiseChannelMap)(MM_IMAGE_HANDLE image, MM_VECTOR position) = nullptr;
    std::int32_t (*mapping)(HWND parent, MM_IMAGE_HANDLE image, MM_VECTOR position) = nullptr;
    std::int32_t (*autoMap)(MM_IMAGE_HANDLE image, MM_VECTOR position) = nullptr;
    // The LUT library's channel menu (libpalettes.so).
    std::int32_t (*showLutMenu)(HWND owner, std::int32_t x, std::int32_t y, MM_IMAGE_HANDLE image,
                                MM_VECTOR* position) = nullptr;
};

// The calls in use: those set by SetToneScaleCalls, else the library's
// (loaded once), else all null.
const ToneScaleCalls& ToneScale();
// Replaces the calls (null: back to the library's).
void SetToneScaleCalls(const ToneScaleCalls* calls);

} // namespace screenout
