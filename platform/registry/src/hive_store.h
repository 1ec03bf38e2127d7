// Loading and saving the hive files, with the ownership and permission
// checks that keep a hive someone else could have written from being used.
#pragma once

#include <functional>

#include "hive_tree.h"

namespace platform::registry::detail {

// Reads the hive (CurrentUser or LocalMachine); a missing hive is empty.
LONG LoadHive(Hive hive, Key& root);
// Under the hive's lock: loads it, runs `change` and, when that returns
// ERROR_SUCCESS and says it changed something, writes the hive back.
LONG ModifyHive(Hive hive, const std::function<LONG(Key& root, bool& changed)>& change);

} // namespace platform::registry::detail
