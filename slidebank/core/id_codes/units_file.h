// Units.ini: the dose units the user has typed, kept per user between runs.
// Not an ini file: Windows-1252 text, lines ended by CR LF, the first line
// the number of units in decimal, then one unit per line in list order. It
// is read and written with the program's text-file token functions, so a
// unit ends at the first CR or TAB.
#pragma once

#include "textfile/text_file.h"

#include <filesystem>
#include <string>
#include <vector>

namespace slidebank::id_codes {

// "<user application data>/Tarvine Dodizov/Slidebank/Units.ini".
std::filesystem::path UnitsFilePath(const std::filesystem::path& userAppDataDir);

// The units of an open file, from its start. The count line says how many
// to read; a file that ends early (fewer lines than counted, a last unit
// without its CR, a damaged count) gives the units read before its end.
// Reading always ends: every unit takes at least one byte of the file.
std::vector<std::string> ReadUnits(textfile::TextFileHandle file);

// Reads the file into `units` and answers true; when it cannot be opened
// `units` stays as it was and the answer is false.
bool LoadUnitsFile(const std::filesystem::path& file, std::vector<std::string>& units);

// Writes the list, creating the folder with its parents. The file is
// replaced whole through a temporary file beside it, so a failed save
// leaves the previous list in place. False when it could not be written.
bool SaveUnitsFile(const std::filesystem::path& file, const std::vector<std::string>& units);

} // namespace slidebank::id_codes
