// The summary table window's remembered choices in LastSession.ini:
// sections "Stats", "SumStats", "Group" and "Individual". Every access reads
// the whole file and, on writing, saves it whole, so the sections of the
// rest of the program survive.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace slidebank {

struct SummarySettings {
    bool showMean = true;
    double percentile = 50;
    bool statSD = false, statSEM = false, statCV = false, statH = false;
    bool sumSD = false, sumSEM = false, sumCV = false, sumH = false;
    int decimalPlaces = 3;
    bool displayHedgehogCounts = false;
    bool performNaturalLogCalculations = false;
    bool reportReplicateMedians = false;
};

struct HeadingItems {
    std::vector<std::string> group;
    std::vector<std::string> individual;
};

// LastSession.ini of the per-user application data folder.
std::filesystem::path SummarySettingsFile();

// Reads the keys over `current` (the form's defaults). A missing or
// unreadable file keeps what was read so far, except that percentile,
// decimal places and the mean choice fall back to 50, 3 and Mean.
SummarySettings ReadSummarySettings(const std::filesystem::path& file, SummarySettings current);
// Failures are passed over.
void WriteSummarySettings(const std::filesystem::path& file, const SummarySettings& settings);

// "Items" and "Item0" ... of both sections; an empty group list becomes
// {"Group "} and an empty individual list {"Individual"}.
HeadingItems ReadHeadingItems(const std::filesystem::path& file);
void WriteHeadingItems(const std::filesystem::path& file, const HeadingItems& items);

} // namespace slidebank
