// The ".ChartOptions" file: the chart options as ini text. Section "OnLine
// Chart Options" holds 22 keys in a fixed order; each channel row has a
// section "OnLine Chart Channel : i"; ratio rows follow in sections "OnLine
// Chart Ratio : r" from row 0, as long as they are selected, closed by one
// section holding only "Selected"=0. Colours stay the stored 32-bit numbers
// (the system button-face colour is -2147483633). Limits are written with
// "." and read with "." or ",".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace platform {
class MemIniFile;
}

namespace chart {

inline constexpr std::int32_t kButtonFaceColour = std::int32_t(0x8000000Fu);

struct ChartOptionsSettings {
    bool displaySelectedRegion = false;
    bool groupRegions = false;
    bool backgroundCorrection = false;
    bool separatePlots = false;
    bool legend = false;
    bool frameNumberForAcquisition = false;
    bool frameNumberForAnimation = false;
    int numberOfPoints = 50;
    bool historyEnabled = true;
    bool autoScaleChannels = true;
    double channelMin = 0.0;
    double channelMax = 256.0;
    bool autoScaleRatios = true;
    double ratioMin = 0.0;
    double ratioMax = 3.0;
    int top = 583;
    int left = 418;
    int height = 326;
    int width = 496;
    std::int32_t backgroundColour = kButtonFaceColour;
    std::int32_t gridColour = 0;
    std::int32_t labelColour = 0;
};

// The values a file that does not exist stands for: both x axes count frame
// numbers and the form is 607 wide.
ChartOptionsSettings MissingFileSettings();

struct ChannelRowSetting {
    bool selected = true;
    int lineStyle = 0;
};

struct RatioRowSetting {
    bool selected = false;
    int numerator = 0;
    int denominator = 1;
    int lineStyle = 0;
};

struct ChartOptionsFile {
    ChartOptionsSettings settings;
    std::vector<ChannelRowSetting> channels;
    // Read: the stored rows, all selected. Written: the selected rows from
    // row 0 up to the first unselected one.
    std::vector<RatioRowSetting> ratios;
};

// The path with its extension replaced by (or given) ".ChartOptions".
std::filesystem::path ChartOptionsPath(const std::filesystem::path& path);

// Reads the file at ChartOptionsPath(path): the main section (missing or
// malformed keys take their defaults), the sections of channel rows 0 ..
// channelCount - 1 and the stored ratio rows. Empty when the file does not
// exist. Throws platform::IniError when it exists but cannot be read.
std::optional<ChartOptionsFile> ReadChartOptions(const std::filesystem::path& path,
                                                 int channelCount);

// Writes to ChartOptionsPath(path), creating its folders and keeping what
// else the file holds. Throws on failure.
void WriteChartOptions(const std::filesystem::path& path, const ChartOptionsFile& options);

// The same on an ini document in memory.
ChartOptionsFile ReadChartOptions(const platform::MemIniFile& ini, int channelCount);
void WriteChartOptions(platform::MemIniFile& ini, const ChartOptionsFile& options);

} // namespace chart
