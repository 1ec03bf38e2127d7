/*
 * Turns a table of 256 colours into tab-separated text and back, with two thin functions that do
 * the same through a file. Writing builds the whole text before the file is touched, and reading
 * loads the whole file before it is scanned. Parsing stores into the caller's table as it goes, so
 * a false result can leave it partly changed.
 */
#include "ascii_lut.h"

#include <cstdio>

#include "acqmeta_core/text_mode_file.h"
#include "number_scan.h"

namespace palettefile {

namespace {

// The words of the first line are read as by "%31s".
constexpr std::size_t kWordLimit = 31;

} // namespace

std::string formatAsciiLut(const LUT_RGB& lut) {
    std::string text = "ASCII LUT File\n";
    char line[64];
    for (int i = 0; i < 256; ++i) {
        const LUT_RGB_ENTRY& e = lut.Entry[i];
        std::snprintf(line, sizeof line, "%03d\t%03d\t%03d\t%03d\n", i, int(e.Red), int(e.Green),
                      int(e.Blue));
        text += line;
    }
    return text;
}

bool parseAsciiLut(std::string_view text, LUT_RGB& lut) {
    NumberScan scan(text);
    if (scan.word(kWordLimit) != "ASCII" || scan.word(kWordLimit) != "LUT" ||
        scan.word(kWordLimit) != "File")
        return false;
    for (LUT_RGB_ENTRY& entry : lut.Entry) {
        const auto index = scan.number();
        // Each number is scanned only if the one before it was found, so testing blue alone covers
        // the whole group.
        const auto red = index ? scan.number() : std::nullopt;
        const auto green = red ? scan.number() : std::nullopt;
        const auto blue = green ? scan.number() : std::nullopt;
        if (!blue)
            return false;
        // The casts keep the low 8 bits: 256 is stored as 0 and -1 as 255.
        entry = {std::uint8_t(*red), std::uint8_t(*green), std::uint8_t(*blue)};
    }
    return true;
}

bool writeAsciiLutFile(const char* path, const LUT_RGB& lut) {
    if (path == nullptr || *path == '\0')
        return false;
    return acqmeta::writeTextFile(path, formatAsciiLut(lut));
}

bool readAsciiLutFile(const char* path, LUT_RGB& lut) {
    if (path == nullptr)
        return false;
    const auto file = acqmeta::readTextFile(path);
    return file && parseAsciiLut(file->text, lut);
}

} // namespace palettefile
