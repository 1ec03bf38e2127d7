// The plug-in classes registered on the machine: those that implement the
// plug-in category and require no category but the plug-in's required one,
// in the categories manager's order. Empty when the manager or the
// enumeration fails.
#pragma once

#include <vector>

#include "comlite/comlite.h"

namespace addinhost {

std::vector<CLSID> FindPlugInClasses();

} // namespace addinhost
