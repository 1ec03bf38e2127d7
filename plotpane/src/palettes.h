// The eight palettes of the views (entry i of 256 as red, green, blue).
#pragma once

#include "platform/dib.h"

namespace plotpane {

// Kind 0 and any kind outside 0..7: grey; 1 inverted grey; 2 grey with
// entry 0 red and 255 green; 3, 4, 5 red, green, blue ramps; 6 the
// spectrum in ten segments; 7 heat. The fourth byte of each entry is 0.
void FillPalette(int kind, RGBQUAD out[256]);

} // namespace plotpane
