// What a file name says about its place in a series: the class of the name
// chosen for a Multi-Load, its index fields, its base name and series
// membership, and the numbers and wavelength texts of an import.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace imgio {

// The index fields, in the order of SERIES_FIELDS.
enum SeriesField : int {
    SeriesFieldXY = 0,
    SeriesFieldTime = 1,
    SeriesFieldWavelength = 2,
    SeriesFieldZ = 3,
    SeriesFieldWell = 4,
    SeriesFieldPlate = 5,
    SeriesFieldMontage = 6,
    SeriesFieldTime1 = 7,
};
inline constexpr int kSeriesFieldCount = 8;

// The value of each field in one name, -1 when the name has none.
struct SERIES_FIELDS {
    std::array<int32_t, kSeriesFieldCount> Value;
};

// The tag ("_f", "_t", ...) and the dimension name ("XY", "Time", ...) of a
// field.
std::string_view seriesFieldTag(int field);
std::string_view seriesFieldDimName(int field);

// 0: no "." in the path; 1: no digit before the extension; 2: digits that
// are not an index field; 3: an index field just before the extension.
int ClassifySeriesName(std::string_view path);

struct IndexFieldHit {
    int32_t position = -1;
    int32_t value = -1;
};
// The last place where the tag is followed by `digits` decimal digits.
IndexFieldHit FindIndexField(std::string_view name, std::string_view tag, int digits);

struct TrailingDigits {
    int32_t count = 0;
    int32_t start = -1;
    int32_t value = -1;
};
// The last run of decimal digits; its value saturates at INT32_MAX.
TrailingDigits TrailingNumber(std::string_view name);

// The prefix all names of the series share; none for a name without an
// index field and without digits.
std::optional<std::string> SeriesBaseName(std::string_view name);

// Whether b belongs to the series of a (both lower-case names without
// folder).
bool SameSeries(std::string_view a, std::string_view b);

SERIES_FIELDS ParseIndexFields(std::string_view name);

// The number after the last occurrence of the tag (its own trailing digits
// ignored) in the name without its extension; -1 when none.
int32_t NumberAfterTag(std::string_view tag, std::string_view name);

// The first of the eight wavelength texts (each read within its 32 bytes)
// that occurs in the name, case-sensitive; -1 when none does.
int32_t FindWavelengthIndex(std::string_view name, const char (&names)[8][32]);

// ASCII lower-casing, as the series' names are compared.
std::string seriesLower(std::string_view text);

// The offset just past the last "\" or "/", 0 when the path has neither.
size_t seriesNameStart(std::string_view path);

} // namespace imgio
