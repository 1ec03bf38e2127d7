/*
 * Builds the settings path anew for each call and reads the delay through the profile function;
 * the overload without a parameter only supplies that path.
 */
#include "core/ui/common_settings.h"

#include "platform/ini/profile.h"
#include "userutility/userutility.h"

namespace slidebank {

std::filesystem::path CommonSettingsFile() {
    return std::filesystem::path(UserUtility::GetWindowsAllUsersDir()) / "Tarvine Dodizov" /
           "Common" / "ZQ.INI";
}

int MessageBoxMaxDelay(const std::filesystem::path& settingsFile) {
    return platform::GetProfileInt("Auto Time Out Message Box", "Max Delay", 20, settingsFile);
}

int MessageBoxMaxDelay() {
    return MessageBoxMaxDelay(CommonSettingsFile());
}

} // namespace slidebank
