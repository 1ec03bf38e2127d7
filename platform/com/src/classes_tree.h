// Where class registrations are read and written. Reads go through the
// merged classes view (the user's tree over the machine's); writes go to the
// machine's classes tree, or to the user's while per-user registration is on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "comlite/comlite.h"
#include "platform/registry.h"

namespace comlite {

bool PerUserRegistration();

// The hive and the path prefix ("Software\\Classes\\") that writes of the
// classes tree go to.
struct ClassesTarget {
    platform::registry::Hive hive;
    std::string prefix;
};
ClassesTarget WriteTarget();

// The key "CLSID\\{...}" of a class.
std::string ClassKey(const CLSID& clsid);

// The unnamed value of a key of the merged view, when it is a string.
std::optional<std::string> ClassesDefault(const std::string& key);

// A registry error code as an HRESULT.
HRESULT RegistryResult(LONG error);

} // namespace comlite
