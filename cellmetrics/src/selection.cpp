/*
 * Moves the settings of the measures between a linked list and the selection file, which has one
 * section per measure. The head of the list only anchors it: settings start at its SelNext, and
 * the position in the list, not the stored type, decides which measure a record belongs to.
 * Loading adds the records that are absent, while saving writes those that exist. The two exported
 * functions turn exceptions into a result of 0.
 */
#include "selection.h"

#include "measure_names.h"

#include "platform/ini/profile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace cellmetrics {
namespace {

// Values are read into a buffer of 32 characters, as the file always was.
std::string ReadSelectionKey(const char* section, const char* key, const char* defaultValue) {
    char buffer[32];
    GetPrivateProfileString(section, key, defaultValue, buffer, sizeof buffer, kSelectionFile);
    return buffer;
}

int32_t ReadSelectionFlag(const char* section, const char* key) {
    // Only the exact text TRUE counts as set; "true" or "1" read as 0, as does an absent key.
    return ReadSelectionKey(section, key, "FALSE") == "TRUE" ? 1 : 0;
}

bool WriteSelectionKey(const char* section, const char* key, const std::string& value) {
    return WritePrivateProfileString(section, key, value.c_str(), kSelectionFile) != 0;
}

const char* SelectionFlagText(int32_t flag) {
    return flag != 0 ? "TRUE" : "FALSE";
}

// The view points into `text`, which has to outlive it. The plus sign is dropped because
// from_chars does not accept one.
std::string_view SkipSelectionBlanks(const std::string& text) {
    std::string_view view(text);
    while (!view.empty() && std::isspace(static_cast<unsigned char>(view.front())))
        view.remove_prefix(1);
    if (!view.empty() && view.front() == '+')
        view.remove_prefix(1);
    return view;
}

} // namespace

// Takes 64 bits so that a huge number from the file is limited before the narrowing cast instead
// of wrapping in it.
int32_t ClampBins(int64_t bins) {
    return static_cast<int32_t>(std::clamp<int64_t>(bins, PSA_MIN_BINS, PSA_MAX_BINS));
}

double ParseSelectionNumber(const std::string& text) {
    const std::string_view view = SkipSelectionBlanks(text);
    double value = 0.0;
    // Reading stops at the first character that does not fit, so "2.5abc" gives 2.5. Text without
    // a number, or with one out of range, gives 0. The decimal sign is a point whatever the
    // locale.
    const auto result = std::from_chars(view.data(), view.data() + view.size(), value);
    return result.ec == std::errc() ? value : 0.0;
}

int64_t ParseSelectionInteger(const std::string& text) {
    const std::string_view view = SkipSelectionBlanks(text);
    int64_t value = 0;
    const auto result = std::from_chars(view.data(), view.data() + view.size(), value);
    // from_chars leaves the value untouched on overflow, so the sign picks the limit. A bin count
    // too large for 64 bits thus ends at PSA_MAX_BINS after ClampBins, not at the minimum.
    if (result.ec == std::errc::result_out_of_range)
        return view.front() == '-' ? INT64_MIN : INT64_MAX;
    return result.ec == std::errc() ? value : 0;
}

std::string FormatSelectionNumber(double value) {
    // The largest double has 309 digits before the point; with sign, point and six decimals that
    // makes 317 characters, so the buffer always suffices. 2.5 becomes "2.500000".
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

// Walks kSelectionRecords steps from the head and creates a record only where the list ends, so
// existing records stay and a second call allocates nothing. Longer lists are not shortened.
void EnsureSelectionRecords(PSA_SELECTION* head) {
    PSA_SELECTION* last = head;
    for (int i = 0; i < kSelectionRecords; ++i) {
        if (last->SelNext == nullptr)
            last->SelNext = new PSA_SELECTION{};
        last = last->SelNext;
    }
}

void LoadSelectionRecords(PSA_SELECTION* head) {
    EnsureSelectionRecords(head);
    PSA_SELECTION* record = head->SelNext;
    // `record` cannot be null within the loop, since the list was just brought to full length.
    for (int32_t type = 1; type <= kSelectionRecords; ++type, record = record->SelNext) {
        const char* section = MeasureName(type);
        // The name is set to the pointer from MeasureName, without a copy and without freeing the
        // old one.
        record->SelName = section;
        record->SelType = type;
        record->SelEnable = ReadSelectionFlag(section, "Enable");
        record->SelHistogram = ReadSelectionFlag(section, "Histogram");
        record->SelNumberOfBins =
            ClampBins(ParseSelectionInteger(ReadSelectionKey(section, "Number of Bins", "1")));
        record->SelMax = ParseSelectionNumber(ReadSelectionKey(section, "Max", "1"));
        record->SelMin = ParseSelectionNumber(ReadSelectionKey(section, "Min", "1"));
        record->SelFrequencyLog10 = ReadSelectionFlag(section, "Frequency As Log 10");
        record->SelParameterLog10 = ReadSelectionFlag(section, "Parameter As Log 10");
    }
}

bool SaveSelectionRecords(PSA_SELECTION* head) {
    bool allWritten = true;
    int32_t type = 1;
    // A short list saves only the measures it reaches, and records past kSelectionRecords are
    // ignored.
    for (PSA_SELECTION* record = head->SelNext; record != nullptr && type <= kSelectionRecords;
         record = record->SelNext, ++type) {
        const char* section = MeasureName(type);
        record->SelName = section;
        record->SelType = type;
        // Filling an array runs all seven writes even when one fails; chaining them with && would
        // leave out the keys after the first failure.
        const bool written[] = {
            WriteSelectionKey(section, "Enable", SelectionFlagText(record->SelEnable)),
            WriteSelectionKey(section, "Histogram", SelectionFlagText(record->SelHistogram)),
            WriteSelectionKey(section, "Number of Bins", std::to_string(record->SelNumberOfBins)),
            WriteSelectionKey(section, "Max", FormatSelectionNumber(record->SelMax)),
            WriteSelectionKey(section, "Min", FormatSelectionNumber(record->SelMin)),
            WriteSelectionKey(section, "Frequency As Log 10",
                              SelectionFlagText(record->SelFrequencyLog10)),
            WriteSelectionKey(section, "Parameter As Log 10",
                              SelectionFlagText(record->SelParameterLog10)),
        };
        allWritten = allWritten && std::all_of(std::begin(written), std::end(written),
                                               [](bool ok) { return ok; });
    }
    return allWritten;
}

} // namespace cellmetrics

extern "C" CELLMETRICS_API int32_t PSA_LoadSelection(PSA_SELECTION* selection) {
    // Null counts as success here, whereas saving treats it as failure.
    if (selection == nullptr)
        return 1;
    try {
        cellmetrics::LoadSelectionRecords(selection);
        return 1;
    } catch (...) {
        // Exceptions must not cross the C interface. On 0 the list may be partly filled.
        return 0;
    }
}

extern "C" CELLMETRICS_API int32_t PSA_SaveSelection(PSA_SELECTION* selection) {
    // A head without records has nothing to save and is reported as failure.
    if (selection == nullptr || selection->SelNext == nullptr)
        return 0;
    try {
        return cellmetrics::SaveSelectionRecords(selection) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
