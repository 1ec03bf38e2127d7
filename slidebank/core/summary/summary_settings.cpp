/*
 * Keeps the summary window's choices and heading lists in an ini file. The readers get the file
 * through Open, which yields nothing when it does not exist, and then fall back to defaults. The
 * writers load the file again, set their own keys and save it with UpdateFile. Readers and writers
 * catch standard exceptions from this work, so the caller gets defaults or an unsaved file instead
 * of an error.
 */
#include "core/summary/summary_settings.h"

#include <exception>
#include <optional>

#include "core/session/session_settings.h"
#include "platform/ini/ini_file.h"
#include "userutility/userutility.h"

namespace slidebank {

namespace {

// The keys SD, SEM, CV and H occur in both sections, so the section alone tells statSD from sumSD.
constexpr const char* kStats = "Stats";
constexpr const char* kSumStats = "SumStats";

std::optional<platform::MemIniFile> Open(const std::filesystem::path& file) {
    std::error_code ec;
    // The error_code form does not throw when the path cannot be examined; such a file counts as
    // absent.
    if (!std::filesystem::exists(file, ec))
        return std::nullopt;
    return platform::MemIniFile(file, platform::TextEncoding::Utf8);
}

void ReadItems(const platform::MemIniFile& ini, const char* section,
               std::vector<std::string>& items) {
    // A missing count reads as 0 and leaves the list empty. A missing item within the count is
    // added as an empty text, so later items keep their positions.
    const int n = ini.ReadInteger(section, "Items", 0);
    for (int i = 0; i < n; ++i)
        items.push_back(ini.ReadString(section, "Item" + std::to_string(i), ""));
}

void WriteItems(platform::MemIniFile& ini, const char* section,
                const std::vector<std::string>& items) {
    // The count decides what ReadItems sees. When a list shrinks from 5 to 3 items, Item3 and
    // Item4 are not removed here, but they are no longer read.
    ini.WriteInteger(section, "Items", static_cast<std::int32_t>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i)
        ini.WriteString(section, "Item" + std::to_string(i), items[i]);
}

} // namespace

std::filesystem::path SummarySettingsFile() {
    std::filesystem::path file = settingsBasePath(UserUtility::GetWindowsUserDir());
    // Appended, because replace_extension would cut off anything after a dot in the last part of
    // the path.
    file += ".ini";
    return file;
}

SummarySettings ReadSummarySettings(const std::filesystem::path& file, SummarySettings s) {
    try {
        const auto ini = Open(file);
        // Thrown only to reach the handler below, so that a missing file and an unreadable one are
        // treated alike.
        if (!ini)
            throw std::runtime_error("no settings file");
        // A key absent from an existing file takes the default given in its line, not the value
        // passed in; passed values survive only where reading stopped before them.
        s.showMean = ini->ReadBool(kStats, "ShowMean", true);
        s.percentile = ini->ReadFloat(kStats, "Percentile", 50);
        s.statSD = ini->ReadBool(kStats, "SD", false);
        s.statSEM = ini->ReadBool(kStats, "SEM", false);
        s.statCV = ini->ReadBool(kStats, "CV", false);
        s.statH = ini->ReadBool(kStats, "H", false);
        s.sumSD = ini->ReadBool(kSumStats, "SD", false);
        s.sumSEM = ini->ReadBool(kSumStats, "SEM", false);
        s.sumCV = ini->ReadBool(kSumStats, "CV", false);
        s.sumH = ini->ReadBool(kSumStats, "H", false);
        s.decimalPlaces = ini->ReadInteger(kStats, "Decimal Places", 3);
        s.displayHedgehogCounts = ini->ReadBool(kSumStats, "DisplayHedgehogCounts", false);
        s.performNaturalLogCalculations =
            ini->ReadBool(kSumStats, "PerformNaturalLogCalculations", false);
        s.reportReplicateMedians = ini->ReadBool(kSumStats, "ReportReplicateMedians", false);
    } catch (const std::exception&) {
        // These three are reset however far the reading came: a failure at "Decimal Places"
        // discards a percentile already read, while the SD, SEM, CV and H flags keep what was
        // read.
        s.percentile = 50;
        s.decimalPlaces = 3;
        s.showMean = true;
    }
    return s;
}

void WriteSummarySettings(const std::filesystem::path& file, const SummarySettings& s) {
    try {
        // The folder has to exist before UpdateFile can create the file in it.
        std::filesystem::create_directories(file.parent_path());
        platform::MemIniFile ini(file, platform::TextEncoding::Utf8);
        ini.WriteBool(kStats, "ShowMean", s.showMean);
        ini.WriteFloat(kStats, "Percentile", s.percentile);
        ini.WriteBool(kStats, "SD", s.statSD);
        ini.WriteBool(kStats, "SEM", s.statSEM);
        ini.WriteBool(kStats, "CV", s.statCV);
        ini.WriteBool(kStats, "H", s.statH);
        ini.WriteBool(kSumStats, "SD", s.sumSD);
        ini.WriteBool(kSumStats, "SEM", s.sumSEM);
        ini.WriteBool(kSumStats, "CV", s.sumCV);
        ini.WriteBool(kSumStats, "H", s.sumH);
        ini.WriteInteger(kStats, "Decimal Places", s.decimalPlaces);
        ini.WriteBool(kSumStats, "DisplayHedgehogCounts", s.displayHedgehogCounts);
        ini.WriteBool(kSumStats, "PerformNaturalLogCalculations", s.performNaturalLogCalculations);
        ini.WriteBool(kSumStats, "ReportReplicateMedians", s.reportReplicateMedians);
        ini.UpdateFile();
    } catch (const std::exception&) {
        // Settings that cannot be saved are passed over: the window still closes.
    }
}

HeadingItems ReadHeadingItems(const std::filesystem::path& file) {
    HeadingItems items;
    try {
        if (const auto ini = Open(file)) {
            ReadItems(*ini, "Group", items.group);
            ReadItems(*ini, "Individual", items.individual);
        }
    } catch (const std::exception&) {
        // Unreadable items leave the lists as far as they were read.
    }
    // Tested after the handler, so a missing file, an empty section and a failed read all end with
    // at least one heading to offer. The trailing space matches the default of
    // SummaryChoices::groupHeading.
    if (items.group.empty())
        items.group.emplace_back("Group ");
    if (items.individual.empty())
        items.individual.emplace_back("Individual");
    return items;
}

void WriteHeadingItems(const std::filesystem::path& file, const HeadingItems& items) {
    try {
        std::filesystem::create_directories(file.parent_path());
        platform::MemIniFile ini(file, platform::TextEncoding::Utf8);
        // Both lists go into one loaded copy and are saved together by a single UpdateFile.
        WriteItems(ini, "Group", items.group);
        WriteItems(ini, "Individual", items.individual);
        ini.UpdateFile();
    } catch (const std::exception&) {
        // As with the settings: passed over in silence.
    }
}

} // namespace slidebank
