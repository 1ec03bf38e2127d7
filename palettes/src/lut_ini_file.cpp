/*
 * Converts a colour table to and from INI text. Reading runs a chain of checks, from the file
 * through its sections and marker to the 256 entries, and returns at the first failure with its
 * error code. Writing uses the same key names and column layout, so a written table reads back
 * unchanged. A caller must test ok() before using the table, because a bad entry leaves the
 * earlier ones already filled in.
 */
#include "lut_ini_file.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/ini/ini_file.h"

namespace palettes {

namespace {

constexpr std::string_view kDescription = "Description";
constexpr std::string_view kMarkerKey = "ASCII LUT File";
constexpr std::string_view kTable = "Red Green Blue";

// Pads with zeros to three digits, so 7 becomes "007"; reader and writer both build their keys
// here.
std::string entryKey(int i) {
    char key[16];
    std::snprintf(key, sizeof key, "%03d", i);
    return key;
}

// Characters `first` to `first + 2` (from 1) of the value as a decimal
// integer: blanks before it and a sign are allowed, anything else is not.
std::optional<int> field(std::string_view value, std::size_t first) {
    const std::size_t at = first - 1;
    if (at >= value.size())
        return std::nullopt;
    // Fields have fixed columns: "  7" reads as 7, but in "10 20 30" the first field is "10 " and
    // its trailing blank fails the digit test. Three characters at most also keep the number far
    // from overflow.
    std::string_view text = value.substr(at, 3);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    int number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + (c - '0');
    }
    return negative ? -number : number;
}

} // namespace

LutReadResult readLutIniFile(const std::string& path) {
    LutReadResult result;
    std::optional<platform::MemIniFile> ini;
    try {
        std::error_code ec;
        // The writer opens the same class on a path that may not exist yet, so a missing file or a
        // directory is turned away here first.
        if (!std::filesystem::is_regular_file(path, ec)) {
            result.error = LutReadError::CannotOpen;
            return result;
        }
        ini.emplace(path);
    } catch (const platform::IniError&) {
        result.error = LutReadError::CannotOpen;
        return result;
    }
    if (!ini->SectionExists(kDescription) || !ini->SectionExists(kTable)) {
        result.error = LutReadError::MissingSection;
        return result;
    }
    // The value must match "TRUE" in exact case; a missing marker takes the default and is refused
    // too.
    if (ini->ReadString(kDescription, kMarkerKey, "FALSE") != "TRUE") {
        result.error = LutReadError::NotALutFile;
        return result;
    }
    for (int i = 0; i < 256; ++i) {
        const std::string value = ini->ReadString(kTable, entryKey(i), "000");
        // A missing key reads as "000": a black entry.
        const bool missing = !ini->ValueExists(kTable, entryKey(i));
        // The default text "000" has no characters at columns 5 and 9, so parsing it would end in
        // BadNumber; the missing flag supplies the zeros instead.
        const auto red = missing ? std::optional<int>(0) : field(value, 1);
        const auto green = missing ? std::optional<int>(0) : field(value, 5);
        const auto blue = missing ? std::optional<int>(0) : field(value, 9);
        if (!red || !green || !blue) {
            result.error = LutReadError::BadNumber;
            return result;
        }
        // The casts keep the low eight bits: 300 is stored as 44 and -1 as 255.
        result.lut.Entry[i] = {std::uint8_t(*blue), std::uint8_t(*green), std::uint8_t(*red), 0};
    }
    return result;
}

bool writeLutIniFile(const std::string& path, const MM_LUT& lut) {
    try {
        const std::filesystem::path file(path);
        // A bare file name has an empty parent path, which is no folder to create.
        if (file.has_parent_path())
            std::filesystem::create_directories(file.parent_path());
        platform::MemIniFile ini(file);
        ini.WriteString(kDescription, kMarkerKey, "TRUE");
        for (int i = 0; i < 256; ++i) {
            const RGBQUAD& e = lut.Entry[i];
            char value[16];
            std::snprintf(value, sizeof value, "%03d %03d %03d", int(e.rgbRed), int(e.rgbGreen),
                          int(e.rgbBlue));
            ini.WriteString(kTable, entryKey(i), value);
        }
        ini.UpdateFile();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace palettes
