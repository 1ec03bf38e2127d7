#include "forms/FontDatabaseAhead.h"

#include <QFontDatabase>

// Asking for the families fills the whole database, under its own lock.
FontDatabaseAhead::FontDatabaseAhead() : LoadAhead([] { QFontDatabase::families(); }) {}
