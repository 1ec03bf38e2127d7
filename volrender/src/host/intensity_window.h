// An intensity window as the viewers' option dialogs edit it: the low and
// high values shown between, in the image's own units.
#pragma once

namespace volrender {

struct IntensityWindow {
    double low = 0;
    double high = 0;
};

} // namespace volrender
