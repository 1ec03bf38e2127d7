#include "forms/FontConfigAhead.h"

#include <fontconfig/fontconfig.h>

// The library keeps the configuration for the process; a second reader
// (Qt's own, should it come first) yields to the one that finishes first.
FontConfigAhead::FontConfigAhead(void (*then)())
    : LoadAhead([then] {
          FcInit();
          if (then)
              then();
      }) {}
