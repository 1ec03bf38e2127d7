// The library's last error: set when the host object cannot be created,
// never cleared.
#pragma once

#include <cstdint>
#include <string>

namespace addinhost {

inline constexpr std::int32_t kErrorNotRegistered = 1001;
inline constexpr char kNotRegisteredText[] =
    "addinhost.dll error. This dll may not be registered. Refer to user guide before running "
    "application again.";

void SetLastError(std::int32_t code, const std::string& text);

} // namespace addinhost
