// Per-parameter preferred range and bin count of the histogram views, kept
// in the defaults file "Kelvane.def" beside the program: one section per
// view, the parameter (DATA field) name as key, "minimum;maximum;bins" as
// value.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace slidebank {

inline constexpr const char* kParameterDefaultsFileName = "Kelvane.def";
inline constexpr const char* kHistogramDefaultsSection = "2d Histogram";
inline constexpr const char* kHistogram3dDefaultsSection = "3d Histogram";

inline constexpr const char* kWriteDefaultsFailedMessage = "Unable to write defaults!";
inline constexpr const char* kWriteDefaultsCaption = "Add to defaults";
inline constexpr const char* kNoDefaultMessage = "No default for this parameter!";
inline constexpr const char* kUseDefaultCaption = "Use default";

// The ini-style file behind the defaults. Each call reads (and a write
// writes back) the whole file; nothing is kept between calls.
class DefaultsFile {
public:
    virtual ~DefaultsFile() = default;
    // The value of key in section, or nothing when the section has no such
    // key. Sections and keys match without regard to case.
    virtual std::optional<std::string> read(const std::string& section,
                                            const std::string& key) const = 0;
    // Stores the value and writes the whole file back; throws on failure,
    // leaving the file as it was.
    virtual void write(const std::string& section, const std::string& key,
                       const std::string& value) = 0;
};

// The defaults file beside the running program.
std::filesystem::path ParameterDefaultsPath();

// True when the value was written and the file updated; false (the file
// keeping its earlier contents) when either failed.
bool WriteParameterDefault(DefaultsFile& file, const std::string& section, const std::string& key,
                           const std::string& value);

// False, leaving value as it was, when the section has no such key;
// otherwise value is the stored text and the result is true.
bool ReadParameterDefault(const DefaultsFile& file, const std::string& section,
                          const std::string& key, std::string& value);

// The stored form of the view's fields for "Set Default": both range texts
// converted and written back as default float text, then the bin count, all
// joined by ";" ("2.50", " 40 ", 25 -> "2.5;40;25"). Nothing when a range
// text is no number (nothing is then written).
std::optional<std::string> FormatParameterDefault(const std::string& minimumText,
                                                  const std::string& maximumText, std::int32_t bins,
                                                  char decimalSeparator = '.');

// A stored value split for "Use Default" at ";" (at "," when it holds no
// ";"): the text before the first separator is the minimum field, the text
// before the next the maximum field, the rest the bin count. A missing
// separator leaves the field empty and hands the whole rest on, so "7" gives
// two empty fields and 7 bins. bins is empty when the rest is no integer:
// the fields are then filled but the count and the redraw are skipped.
struct ParameterDefaultFields {
    std::string minimumText;
    std::string maximumText;
    std::optional<std::int32_t> bins;
    friend bool operator==(const ParameterDefaultFields&, const ParameterDefaultFields&) = default;
};
ParameterDefaultFields SplitParameterDefault(const std::string& value);

} // namespace slidebank
