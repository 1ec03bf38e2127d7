// The settings of automatic mapping, kept in the section "Map Options" of
// the common settings file ZQ.INI: the four values of the options form and
// the four switches of the mapping dialog.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace tonescale {

struct MapOptionValues {
    int smoothingThreshold = 5;  // percent
    double saturationLevel = -1; // -1: by pixel type
    int saturationCount = 10;
    int samplingDensityIndex = 3; // 0..4: 16384 x 2^index pixels, 5: all
    bool operator==(const MapOptionValues&) const = default;
};

struct AutoMapSwitches {
    bool contrast = false; // "99:1 Contrast"
    bool smooth = true;    // "Smooth"
    bool useROI = false;   // "Use Region of Interest"
    bool mapOnMouseUp = false;
    bool operator==(const AutoMapSwitches&) const = default;
};

// The view choices of the mapping dialog.
struct ViewSwitches {
    bool linkChannels = false; // "Link Channels"
    bool log = false;          // "Log"
    bool zoom = true;          // "Zoom X"
    bool operator==(const ViewSwitches&) const = default;
};

// The all-users application data folder + "/Tarvine Dodizov/Common/ZQ.INI".
std::filesystem::path CommonSettingsFile();

// A key that is missing or no number takes its default.
MapOptionValues LoadMapOptions(const std::filesystem::path& file);
// Writes the four keys (threshold, level, count, index), making the folder
// first; false when the file could not be written.
bool SaveMapOptions(const std::filesystem::path& file, const MapOptionValues& values);
AutoMapSwitches LoadAutoMapSwitches(const std::filesystem::path& file);
// The mapping dialog's seven keys, read as one: when any of them is missing
// or no number, all seven take their defaults.
struct DialogSettings {
    AutoMapSwitches switches;
    ViewSwitches view;
    bool operator==(const DialogSettings&) const = default;
};
DialogSettings LoadDialogSettings(const std::filesystem::path& file);
// Writes the dialog's seven keys (the four switches, then the view),
// making the folder first; false when writing failed (and stopped).
bool SaveDialogSwitches(const std::filesystem::path& file, const AutoMapSwitches& switches,
                        const ViewSwitches& view);

// Pixels sampled at most for a density index; -1 for "All" (index 5).
std::int64_t SamplingDensity(int index);

// A real as the settings file writes it: up to 15 significant digits.
std::string RealText(double value);

} // namespace tonescale
