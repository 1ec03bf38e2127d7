// The packed bitmap of one plane of an image: a 40-byte info header, a
// 256-entry palette for 8 bits, then the rows bottom-up, each padded to a
// multiple of 4 bytes, in a movable memory block the caller owns.
#pragma once

#include "imagestore/imagestore.h"
#include "platform/global_memory.h"

namespace imgio {

// Grey planes through the channel-0 display map (made when the image has
// none) with the LUT as palette; colour planes as they are, reversed colour
// with red and blue exchanged. `earlier` is reused when its width, height,
// colours and bit count match, else freed. 0 on failure. The rows of a
// large plane are shared among the row-band pool's threads: `threads` 0
// chooses by the plane's size, 1 keeps the caller's thread alone.
HGLOBAL MakeSliceDIB(MM_IMAGE_HANDLE image, MM_VECTOR position, HGLOBAL earlier,
                     unsigned threads = 0);

} // namespace imgio
