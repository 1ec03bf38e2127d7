// Where the visibility ticks live: ZQ.INI in the all-users application data
// folder's "Tarvine Dodizov/Common", one section per host program, one key
// per plug-in named by its menu text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace addinhost {

// The file; its folder is created with its missing parents.
std::filesystem::path SettingsFile();
std::string SettingsSection(std::string_view applicationName);
// Whether the menu text can be a key of its own in the file: not empty, no
// "=", line break or NUL, not starting with "[" or ";" (which would make it
// a section header or a comment) and every character in Windows-1252.
// Other texts are never written and read as shown.
bool IsStorableKey(std::string_view menuText);

} // namespace addinhost
