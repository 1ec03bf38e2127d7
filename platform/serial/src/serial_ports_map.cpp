/*
 * Turns a port name into a device path by checking the name, asking the port map and falling back
 * to the system's numbering. The map is opened anew on each lookup that passes the name check.
 */
#include <cctype>
#include <charconv>
#include <string>

#include "platform/folders.h"
#include "platform/ini/ini_file.h"
#include "platform/serial.h"

namespace platform {

std::filesystem::path SerialPortsFile() {
    return CommonAppDataDir() / "SerialPorts.ini";
}

std::optional<std::filesystem::path> SerialDevicePath(std::string_view portName) {
    if (portName.size() < 4 || portName.size() > 5)
        return std::nullopt;
    for (std::size_t i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(portName[i])) != "COM"[i])
            return std::nullopt;
    std::string_view digits = portName.substr(3);
    int number = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // from_chars stops at the first non-digit and accepts a minus sign, so "1x" fails the end
    // test, "-1" the range and "03" the leading-zero test.
    if (ec != std::errc() || end != digits.data() + digits.size() || digits[0] == '0' ||
        number < 1 || number > 10)
        return std::nullopt;
    std::string key = "COM" + std::to_string(number);
    std::string mapped;
    try {
        // A map that raises IniError counts as having no entry.
        mapped =
            MemIniFile(SerialPortsFile(), TextEncoding::Utf8).ReadString("SerialPorts", key, "");
    } catch (const IniError&) {
        mapped.clear();
    }
    if (!mapped.empty())
        return std::filesystem::path(mapped);
    return std::filesystem::path("/dev/ttyS" + std::to_string(number - 1));
}

} // namespace platform
