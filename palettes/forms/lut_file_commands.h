// Importing a LUT file into the LUT folder and saving a channel's table
// there under a typed name, with the questions and boxes of both.
#pragma once

#include <cstdint>

#include "imagestore/images.h"
#include "platform/wintypes.h"

namespace palettes {

std::int32_t importLutFile();
std::int32_t saveChannelLut(HWND owner, MM_IMAGE_HANDLE image, const MM_VECTOR& position);

} // namespace palettes
