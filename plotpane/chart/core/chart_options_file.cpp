/*
 * Converts the chart options between a settings struct and ini text kept beside a given path. Each
 * direction has a path overload, which finds the file and handles its absence or its folders, and
 * an overload on an ini document, which does the mapping. Reader and writer share the section name
 * helpers but spell out every key on their own, so a key changed on one side only falls back to
 * its default on the next read. Ratio rows have no stored count: the first section that is not
 * selected ends them.
 */
#include "chart_options_file.h"

#include <string>

#include "chart_placement.h"
#include "platform/ini/ini_file.h"

namespace chart {
namespace {

constexpr const char* kMain = "OnLine Chart Options";

// Rows count from 0, so the first section is "OnLine Chart Channel : 0". The spaces around the
// colon belong to the stored name.
std::string ChannelSection(int i) {
    return "OnLine Chart Channel : " + std::to_string(i);
}

std::string RatioSection(int r) {
    return "OnLine Chart Ratio : " + std::to_string(r);
}

// Files written where the decimal separator is a comma read back the same.
double ReadLimit(const platform::MemIniFile& ini, const char* key, double fallback) {
    // The limit is fetched as text and parsed here so that "2,5" and "2.5" both give 2.5; text
    // that is no number yields the fallback.
    return ParseScaleValue(ini.ReadString(kMain, key, "")).value_or(fallback);
}

} // namespace

// Differs from the plain defaults in three fields. A file that exists but lacks these keys gets
// false, false and 496 instead.
ChartOptionsSettings MissingFileSettings() {
    ChartOptionsSettings s;
    s.frameNumberForAcquisition = true;
    s.frameNumberForAnimation = true;
    s.width = 607;
    return s;
}

// Only the last extension is replaced: "scan.v2" gives "scan.ChartOptions", and a path that
// already ends in ".ChartOptions" comes back unchanged.
std::filesystem::path ChartOptionsPath(const std::filesystem::path& path) {
    std::filesystem::path out = path;
    out.replace_extension(".ChartOptions");
    return out;
}

std::optional<ChartOptionsFile> ReadChartOptions(const std::filesystem::path& path,
                                                 int channelCount) {
    const std::filesystem::path file = ChartOptionsPath(path);
    std::error_code ec;
    // With the error code overload a failed lookup does not throw; it counts as no file, as does a
    // folder of that name.
    if (!std::filesystem::is_regular_file(file, ec))
        return std::nullopt;
    return ReadChartOptions(platform::MemIniFile(file), channelCount);
}

ChartOptionsFile ReadChartOptions(const platform::MemIniFile& ini, int channelCount) {
    // Numeric fallbacks come from the struct's initialisers, while the bool fallbacks below are
    // literals that repeat them; a changed bool default has to be changed in both places.
    const ChartOptionsSettings d;
    ChartOptionsFile out;
    ChartOptionsSettings& s = out.settings;
    s.displaySelectedRegion = ini.ReadBool(kMain, "Display Selected Region", false);
    s.groupRegions = ini.ReadBool(kMain, "Group Regions", false);
    s.backgroundCorrection = ini.ReadBool(kMain, "Background Correction", false);
    s.separatePlots = ini.ReadBool(kMain, "Separate Plots", false);
    s.legend = ini.ReadBool(kMain, "Legend", false);
    s.frameNumberForAcquisition = ini.ReadBool(kMain, "Show Frame Number For Acquisition", false);
    s.frameNumberForAnimation = ini.ReadBool(kMain, "Show Frame Number For Animation", false);
    s.numberOfPoints = ini.ReadInteger(kMain, "Number of Points", d.numberOfPoints);
    s.historyEnabled = ini.ReadBool(kMain, "History Enabled", true);
    s.autoScaleChannels = ini.ReadBool(kMain, "Auto Scale Channels", true);
    s.channelMin = ReadLimit(ini, "Manual Channel Min", d.channelMin);
    s.channelMax = ReadLimit(ini, "Manual Channel Max", d.channelMax);
    s.autoScaleRatios = ini.ReadBool(kMain, "Auto Scale Ratios", true);
    s.ratioMin = ReadLimit(ini, "Manual Ratio Min", d.ratioMin);
    s.ratioMax = ReadLimit(ini, "Manual Ratio Max", d.ratioMax);
    s.top = ini.ReadInteger(kMain, "Top", d.top);
    s.left = ini.ReadInteger(kMain, "Left", d.left);
    s.height = ini.ReadInteger(kMain, "Height", d.height);
    s.width = ini.ReadInteger(kMain, "Width", d.width);
    s.backgroundColour = ini.ReadInteger(kMain, "Background Colour", d.backgroundColour);
    s.gridColour = ini.ReadInteger(kMain, "Grid Colour", d.gridColour);
    s.labelColour = ini.ReadInteger(kMain, "Label Colour", d.labelColour);
    // A channel without a section still gets a row, selected and with style 0, so the result has
    // one entry per channel index.
    for (int i = 0; i < channelCount; ++i) {
        const std::string section = ChannelSection(i);
        out.channels.push_back(
            {ini.ReadBool(section, "Selected", true), ini.ReadInteger(section, "Line Style", 0)});
    }
    // With rows 0 and 1 selected and row 2 not, two rows are returned, and a section for row 3 is
    // never reached. A missing section also ends the loop.
    for (int r = 0;; ++r) {
        const std::string section = RatioSection(r);
        if (!ini.ReadBool(section, "Selected", false))
            break;
        out.ratios.push_back({true, ini.ReadInteger(section, "Numerator", 0),
                              ini.ReadInteger(section, "Denomintor", 1),
                              ini.ReadInteger(section, "Line Style", 0)});
    }
    return out;
}

void WriteChartOptions(const std::filesystem::path& path, const ChartOptionsFile& options) {
    const std::filesystem::path file = ChartOptionsPath(path);
    // A bare file name has no parent, and there is no folder to create for it.
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    // Opened on the existing file so that sections and keys not written here survive the update.
    platform::MemIniFile ini(file);
    WriteChartOptions(ini, options);
    ini.UpdateFile();
}

void WriteChartOptions(platform::MemIniFile& ini, const ChartOptionsFile& options) {
    const ChartOptionsSettings& s = options.settings;
    ini.WriteBool(kMain, "Display Selected Region", s.displaySelectedRegion);
    ini.WriteBool(kMain, "Group Regions", s.groupRegions);
    ini.WriteBool(kMain, "Background Correction", s.backgroundCorrection);
    ini.WriteBool(kMain, "Separate Plots", s.separatePlots);
    ini.WriteBool(kMain, "Legend", s.legend);
    ini.WriteBool(kMain, "Show Frame Number For Acquisition", s.frameNumberForAcquisition);
    ini.WriteBool(kMain, "Show Frame Number For Animation", s.frameNumberForAnimation);
    ini.WriteInteger(kMain, "Number of Points", s.numberOfPoints);
    ini.WriteBool(kMain, "History Enabled", s.historyEnabled);
    ini.WriteBool(kMain, "Auto Scale Channels", s.autoScaleChannels);
    ini.WriteFloat(kMain, "Manual Channel Min", s.channelMin);
    ini.WriteFloat(kMain, "Manual Channel Max", s.channelMax);
    ini.WriteBool(kMain, "Auto Scale Ratios", s.autoScaleRatios);
    ini.WriteFloat(kMain, "Manual Ratio Min", s.ratioMin);
    ini.WriteFloat(kMain, "Manual Ratio Max", s.ratioMax);
    ini.WriteInteger(kMain, "Top", s.top);
    ini.WriteInteger(kMain, "Left", s.left);
    ini.WriteInteger(kMain, "Height", s.height);
    ini.WriteInteger(kMain, "Width", s.width);
    ini.WriteInteger(kMain, "Background Colour", s.backgroundColour);
    ini.WriteInteger(kMain, "Grid Colour", s.gridColour);
    ini.WriteInteger(kMain, "Label Colour", s.labelColour);
    for (std::size_t i = 0; i < options.channels.size(); ++i) {
        const std::string section = ChannelSection(int(i));
        ini.WriteBool(section, "Selected", options.channels[i].selected);
        ini.WriteInteger(section, "Line Style", options.channels[i].lineStyle);
    }
    int r = 0;
    // Rows selected, unselected, selected store only row 0, and section 1 becomes the terminator.
    // The counter is declared outside the loop because it names that section afterwards.
    for (; r < int(options.ratios.size()) && options.ratios[std::size_t(r)].selected; ++r) {
        const RatioRowSetting& row = options.ratios[std::size_t(r)];
        const std::string section = RatioSection(r);
        ini.WriteBool(section, "Selected", true);
        ini.WriteInteger(section, "Numerator", row.numerator);
        ini.WriteInteger(section, "Denomintor", row.denominator);
        ini.WriteInteger(section, "Line Style", row.lineStyle);
    }
    // The terminator holds nothing else, even where an older row stood.
    ini.EraseSection(RatioSection(r));
    // Must follow the erase, which would otherwise take this key away too.
    ini.WriteBool(RatioSection(r), "Selected", false);
}

} // namespace chart
