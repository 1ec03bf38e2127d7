// Where the stand-alone CD's files come from: the Windows-style folder
// texts of the CD definition file on this system's disk, and each section's
// search order for its listed files.
#pragma once

#include "core/standalone/cd_definition.h"

#include <filesystem>
#include <string>
#include <vector>

namespace slidebank {

// A folder or file text of the definition file as a path on disk: a "\"
// separates folders, as it does on the system the file was written for.
std::filesystem::path CdDiskPath(const std::string& text);

// The folders the search order names.
struct CdPlaces {
    std::filesystem::path programDir; // the running program's folder
    std::filesystem::path systemDir;  // the system's library folder
    // Copied after the listed files into the folder of the program's files
    // (SystemDirectory), so that the copy starts without the system's.
    std::vector<CdLibrary> libraries;
};

// The file a section's item names: the first of the section's places where
// it exists, else its last place whatever it holds.
//   "APP PATH": program folder, system folder, program folder
//   "System32": system folder, system folder, program folder
//   "Help": the help folder beside the program's folder, system folder,
//           program folder
//   any other: the item as written, system folder, program folder
// Section names compare exactly.
std::filesystem::path FindCdItem(const std::string& section, const std::string& item,
                                 const std::string& helpDirectory, const CdPlaces& places);

} // namespace slidebank
