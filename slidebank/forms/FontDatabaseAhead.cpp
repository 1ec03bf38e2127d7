#include "forms/FontDatabaseAhead.h"

#include <QFontDatabase>

#include <fontconfig/fontconfig.h>

// The library keeps the configuration for the process; a second reader
// (Qt's own, should it come first) yields to the one that finishes first.
FontConfigAhead::FontConfigAhead() : LoadAhead([] { FcInit(); }) {}

// Asking for the families fills the whole database, under its own lock.
FontDatabaseAhead::FontDatabaseAhead() : LoadAhead([] { QFontDatabase::families(); }) {}
