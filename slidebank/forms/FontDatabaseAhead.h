// The font database, filled ahead. Qt lists every installed font the first
// time any text is measured (the tool bar's tabs are the first), which costs
// the UI thread more than a minimal window's whole start.
#pragma once

#include "forms/LoadAhead.h"

// The font configuration, read ahead: most of the font database's cost is
// the font library reading its configuration files and caches, which needs
// no application object, so it runs while that object is made.
class FontConfigAhead : private LoadAhead {
public:
    FontConfigAhead();
};

class FontDatabaseAhead : private LoadAhead {
public:
    // Once the application object exists.
    FontDatabaseAhead();
};
