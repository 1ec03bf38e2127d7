/*
 * Looks up settings by loading the ini for each single value and returning the caller's fallback
 * when no file can be used. Nothing is kept between lookups, so a new file or variable counts from
 * the next one on. LogCall finds its path the same way, so an entry point that reads one value
 * loads the file twice.
 */
#include "standin_config.h"

#include <cstdlib>
#include <fstream>
#include <optional>

#include "platform/ini/ini_file.h"

namespace mtbstandin {

namespace {

std::optional<platform::MemIniFile> Config() {
    const char* path = std::getenv(kConfigVariable);
    if (!path || !*path)
        return std::nullopt;
    try {
        // Read as bytes: the names go out as the file holds them.
        return platform::MemIniFile(path, platform::TextEncoding::Utf8);
    } catch (const std::exception&) {
        // Other exception types pass through to Answer, which returns kFailed.
        return std::nullopt;
    }
}

} // namespace

std::int32_t ReadInt(std::string_view section, std::string_view key, std::int32_t fallback) {
    const auto config = Config();
    return config ? config->ReadInteger(section, key, fallback) : fallback;
}

double ReadDouble(std::string_view section, std::string_view key, double fallback) {
    const auto config = Config();
    return config ? config->ReadFloat(section, key, fallback) : fallback;
}

std::string ReadText(std::string_view section, std::string_view key, std::string_view fallback) {
    const auto config = Config();
    return config ? config->ReadString(section, key, fallback) : std::string(fallback);
}

std::string Indexed(std::string_view section, std::int32_t index) {
    return std::string(section) + std::to_string(index);
}

void LogCall(std::string_view entryPoint, std::string_view arguments) {
    const std::string path = ReadText("Standin", "CallLog", "");
    if (path.empty())
        return;
    // Append mode creates a missing file and keeps earlier lines. The stream closes on return, so
    // a test can read the log between calls.
    std::ofstream log(path, std::ios::app);
    log << entryPoint;
    if (!arguments.empty())
        log << ' ' << arguments;
    log << '\n';
}

} // namespace mtbstandin
