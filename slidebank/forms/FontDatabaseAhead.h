// The font database, filled ahead. Qt lists every installed font the first
// time any text is measured (the tool bar's tabs are the first), which costs
// the UI thread more than a minimal window's whole start.
#pragma once

#include "forms/LoadAhead.h"

class FontDatabaseAhead : private LoadAhead {
public:
    // Once the application object exists.
    FontDatabaseAhead();
};
