#include "forms/FontDatabaseAhead.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>

#include <fontconfig/fontconfig.h>

// The library keeps the configuration for the process; a second reader
// (Qt's own, should it come first) yields to the one that finishes first.
FontConfigAhead::FontConfigAhead() : LoadAhead([] { FcInit(); }) {}

// Asking for the families fills the whole database, under its own lock.
// Measuring in the application's font then works out the fonts it falls
// back on, which the database keeps for every thread; the font itself is
// loaded again by each thread that uses it.
FontDatabaseAhead::FontDatabaseAhead()
    : LoadAhead([] {
          QFontDatabase::families();
          QFontMetrics(QFont()).height();
      }) {}
