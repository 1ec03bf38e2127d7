/*
 * Loads and saves the mapping options and dialog switches as text in one section of a settings
 * file. Reading goes through strict parsers that refuse text with anything left over, so a damaged
 * entry leads to a default instead of a partly read number. LoadMapOptions and LoadAutoMapSwitches
 * fall back entry by entry, whereas LoadDialogSettings falls back as a whole. The key texts are
 * repeated in the loading and saving functions and must stay the same in each.
 */
#include "map_options.h"

#include "platform/ini/profile.h"
#include "userutility/userutility.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

namespace tonescale {

namespace {

const char kMapOptionsSection[] = "Map Options";

std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    // With a first character found, a last one exists too. For two spaces, 12 and a space, the
    // positions are 2 and 3, giving length 3 - 2 + 1 = 2.
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The whole text as a number, or nothing.
std::optional<long> WholeInteger(const std::string& text) {
    const std::string t = Trimmed(text);
    if (t.empty())
        return std::nullopt;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    const long v = std::strtol(t.c_str(), &end, 10);
    // The end test refuses 12abc, where strtol stops at the a. The explicit bounds matter where
    // long has 64 bits, because ReadInt narrows the result to int.
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX)
        return std::nullopt;
    return v;
}

std::optional<double> WholeReal(const std::string& text) {
    const std::string t = Trimmed(text);
    if (t.empty())
        return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // Only NaN differs from itself; it is refused because it would make later comparisons with the
    // level false.
    if (*end != '\0' || v != v)
        return std::nullopt;
    return v;
}

std::string Read(const std::filesystem::path& file, const char* key) {
    return platform::GetProfileString(kMapOptionsSection, key, "", file);
}

int ReadInt(const std::filesystem::path& file, const char* key, int fallback) {
    return static_cast<int>(WholeInteger(Read(file, key)).value_or(fallback));
}

bool ReadBool(const std::filesystem::path& file, const char* key, bool fallback) {
    auto v = WholeInteger(Read(file, key));
    // Any number other than 0 is on, so 2 counts as on; text that is no whole number gives the
    // fallback.
    return v ? *v != 0 : fallback;
}

} // namespace

std::filesystem::path CommonSettingsFile() {
    return std::filesystem::path(UserUtility::GetWindowsAllUsersDir()) / "Tarvine Dodizov" /
           "Common" / "ZQ.INI";
}

MapOptionValues LoadMapOptions(const std::filesystem::path& file) {
    // Starts from the struct's defaults, which double as the fallback of each entry.
    MapOptionValues v;
    v.smoothingThreshold = ReadInt(file, "Smoothing Threshold", v.smoothingThreshold);
    v.saturationLevel = WholeReal(Read(file, "Saturation Level")).value_or(v.saturationLevel);
    v.saturationCount = ReadInt(file, "Saturation Count", v.saturationCount);
    const int index = ReadInt(file, "Sampling Density Index", v.samplingDensityIndex);
    // An index outside the range is ignored, not clamped: 7 leaves the default, although
    // SamplingDensity would take 7 as every pixel.
    if (index >= 0 && index <= 5)
        v.samplingDensityIndex = index;
    return v;
}

bool SaveMapOptions(const std::filesystem::path& file, const MapOptionValues& values) {
    std::error_code ec;
    // The error_code overload reports a failed creation without a filesystem exception. ec is not
    // tested; the result depends on the writes alone.
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::string items[4][2] = {
        {"Smoothing Threshold", std::to_string(values.smoothingThreshold)},
        {"Saturation Level", RealText(values.saturationLevel)},
        {"Saturation Count", std::to_string(values.saturationCount)},
        {"Sampling Density Index", std::to_string(values.samplingDensityIndex)},
    };
    // Stops at the first failed write; entries already written stay in the file, so false can mean
    // a partly updated set.
    for (const auto& item : items)
        if (!platform::WriteProfileString(kMapOptionsSection, item[0], item[1], file))
            return false;
    return true;
}

bool SaveDialogSwitches(const std::filesystem::path& file, const AutoMapSwitches& switches,
                        const ViewSwitches& view) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // LoadDialogSettings needs all of these entries, so leaving one out here could make it return
    // its defaults.
    const std::pair<const char*, bool> items[] = {
        {"99 1 Automap Enabled", switches.contrast},
        {"Smooth Automap Enabled", switches.smooth},
        {"Use ROI for Automap", switches.useROI},
        {"Auto Map On Region Mouse Up", switches.mapOnMouseUp},
        {"Link Channels", view.linkChannels},
        {"Log", view.log},
        {"Zoom X", view.zoom},
    };
    for (const auto& [key, on] : items)
        if (!platform::WriteProfileString(kMapOptionsSection, key, on ? "1" : "0", file))
            return false;
    return true;
}

AutoMapSwitches LoadAutoMapSwitches(const std::filesystem::path& file) {
    // Each switch falls back alone, so one unreadable entry does not disturb the other three.
    AutoMapSwitches s;
    s.contrast = ReadBool(file, "99 1 Automap Enabled", s.contrast);
    s.smooth = ReadBool(file, "Smooth Automap Enabled", s.smooth);
    s.useROI = ReadBool(file, "Use ROI for Automap", s.useROI);
    s.mapOnMouseUp = ReadBool(file, "Auto Map On Region Mouse Up", s.mapOnMouseUp);
    return s;
}

DialogSettings LoadDialogSettings(const std::filesystem::path& file) {
    DialogSettings settings;
    // Paired by index with keys below; both arrays must keep the same order and length, or a value
    // lands in the wrong switch.
    bool* const targets[] = {
        &settings.switches.contrast, &settings.switches.smooth,
        &settings.switches.useROI,   &settings.switches.mapOnMouseUp,
        &settings.view.linkChannels, &settings.view.log,
        &settings.view.zoom,
    };
    const char* const keys[] = {"99 1 Automap Enabled",
                                "Smooth Automap Enabled",
                                "Use ROI for Automap",
                                "Auto Map On Region Mouse Up",
                                "Link Channels",
                                "Log",
                                "Zoom X"};
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        const auto value = WholeInteger(Read(file, keys[i]));
        // One unreadable entry discards those already read. A fresh object is returned because
        // settings may be partly filled by now.
        if (!value)
            return DialogSettings{};
        *targets[i] = *value != 0;
    }
    return settings;
}

std::int64_t SamplingDensity(int index) {
    // Any index from 5 up means every pixel, which SamplingSetup writes as -1.
    if (index >= 5)
        return -1;
    if (index < 0)
        index = 0;
    // Doubles with each step: 0 gives 16384, 3 gives 131072 (SamplingSetup's default) and 4 gives
    // 262144.
    return std::int64_t(16384) << index;
}

std::string RealText(double value) {
    char text[32];
    // Fifteen digits keep short decimals short: 0.1 is written as 0.1, where 17 digits would show
    // its binary error. The longest result, with sign, point and three-digit exponent, has 22
    // characters and fits the buffer.
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

} // namespace tonescale
