// What the stand-in device libraries answer: a small ini file named by the
// environment variable TARVINE_MTB_STANDIN_INI, read afresh at every call
// (README.md lists its sections and keys). No variable, no file or an
// unreadable file: every device is absent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mtbstandin {

inline constexpr const char* kConfigVariable = "TARVINE_MTB_STANDIN_INI";

std::int32_t ReadInt(std::string_view section, std::string_view key, std::int32_t fallback);
double ReadDouble(std::string_view section, std::string_view key, double fallback);
// The value's bytes as the file holds them (Windows-1252 for the names the
// libraries hand out).
std::string ReadText(std::string_view section, std::string_view key, std::string_view fallback);

// "Revolver" and 3 give "Revolver3".
std::string Indexed(std::string_view section, std::int32_t index);

// Appends "<entry point> <arguments>" to the file named by [Standin]
// CallLog, when there is one, so tests see which calls were made.
void LogCall(std::string_view entryPoint, std::string_view arguments = {});

} // namespace mtbstandin
