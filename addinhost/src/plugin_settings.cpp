/*
 * Names the file and section of the visibility ticks and decides which menu texts can serve as
 * keys. PlugInList loads and saves through the same functions, so both sides agree.
 */
#include "plugin_settings.h"

#include "platform/codepage.h"
#include "platform/ini/ini_document.h"
#include "userutility/userutility.h"

namespace addinhost {

std::filesystem::path SettingsFile() {
    const std::filesystem::path folder =
        std::filesystem::path(UserUtility::GetWindowsAllUsersDir()) / "Tarvine Dodizov" / "Common";
    // Throws when the folder cannot be made; PlugInList's load and save catch that.
    std::filesystem::create_directories(folder);
    return folder / "ZQ.INI";
}

std::string SettingsSection(std::string_view applicationName) {
    return "Selected Plug-ins : " + std::string(applicationName);
}

bool IsStorableKey(std::string_view menuText) {
    const std::string_view trimmed = platform::TrimBlanks(menuText);
    if (trimmed.empty() || trimmed.front() == '[' || trimmed.front() == ';')
        return false;
    // The explicit length 4 is needed because the literal contains a NUL, at which a plain string
    // view would end.
    if (menuText.find_first_of(std::string_view("=\r\n\0", 4)) != std::string_view::npos)
        return false;
    if (!platform::IsValidUtf8(menuText))
        return false;
    // A character outside Windows-1252 does not survive the round trip: "é" comes back equal, a
    // Chinese character does not.
    return platform::Cp1252ToUtf8(platform::Utf8ToCp1252(menuText)) == menuText;
}

} // namespace addinhost
