// Texts between the plug-ins' BSTRs and the host program's UTF-8.
#pragma once

#include <string>

#include "comlite/comlite.h"

namespace addinhost {

// The BSTR's text; a null BSTR reads as "".
std::string TextOf(BSTR text);
// A new BSTR of the text; null gives an empty BSTR, never a null one.
// Throws std::bad_alloc when no BSTR can be made.
BSTR NewBstr(const char* text);

} // namespace addinhost
