// The image-format plug-ins, loaded ahead. Qt loads every one of them the
// first time any image is read, the style's standard icons included, and the
// tool bar's first icons are read before the window first shows.
#pragma once

#include "forms/LoadAhead.h"

class ImageFormatsAhead : private LoadAhead {
public:
    // Once the application object exists.
    ImageFormatsAhead();
};
