// The common settings file ZQ.INI that the product's programs share, and the
// message box's count-down limit kept there.
#pragma once

#include <filesystem>

namespace slidebank {

// The all-users application data folder followed by
// "Tarvine Dodizov/Common/ZQ.INI".
std::filesystem::path CommonSettingsFile();

// "Max Delay" in section "Auto Time Out Message Box" of that file, read
// afresh on every call; 20 when the file or the key is missing or unreadable.
int MessageBoxMaxDelay();
int MessageBoxMaxDelay(const std::filesystem::path& settingsFile);

} // namespace slidebank
