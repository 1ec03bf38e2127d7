#include "forms/ImageFormatsAhead.h"

#include <QImageReader>

// Asking what can be read loads every plug-in to ask it.
ImageFormatsAhead::ImageFormatsAhead() : LoadAhead([] { QImageReader::supportedImageFormats(); }) {}
