/*
 * Bounds the texts and the percentage of a box and keeps its one setting in the profile file,
 * without any state of its own.
 */
#include "progress_text.h"

#include <array>
#include <cstdio>

#include "platform/ini/profile.h"

namespace progress {

namespace {
constexpr const char* kFile = "zq.ini";
constexpr const char* kSection = "Processing";
constexpr const char* kKey = "Display Image";
} // namespace

std::string FormatBounded(const char* format, va_list arguments) {
    if (format == nullptr)
        return {};
    // Holds 63 characters and the terminating null.
    std::array<char, kTextLimit + 1> buffer{};
    const int n = std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
    if (n < 0)
        return {};
    // Built from the buffer, not from n: for a 100-character result n is 100, though only 63
    // characters were stored.
    return std::string(buffer.data());
}

std::string CutText(const char* text) {
    if (text == nullptr)
        return {};
    std::string out(text);
    if (out.size() > kTextLimit)
        out.resize(kTextLimit);
    return out;
}

std::int32_t ClampPercent(std::int32_t percent) {
    return percent < 0 ? 0 : (percent > 100 ? 100 : percent);
}

bool ReadDisplayImage() {
    const std::string value = platform::GetProfileString(kSection, kKey, "TRUE", kFile);
    // Only the first character counts, so "Tuesday" is true and "true" is false.
    return !value.empty() && value.front() == 'T';
}

void WriteDisplayImage(bool on) {
    platform::WriteProfileString(kSection, kKey, on ? "TRUE" : "FALSE", kFile);
}

} // namespace progress
