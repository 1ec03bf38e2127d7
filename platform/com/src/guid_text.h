// GUIDs as text: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "comlite/comlite.h"

namespace comlite {

// Accepts exactly the braced form with hexadecimal digits of either case.
std::optional<GUID> ParseGuid(std::u16string_view text);
std::optional<GUID> ParseGuid(std::string_view text);

// The braced form in upper case, 38 characters.
std::string FormatGuid(const GUID& guid);

} // namespace comlite
