// Writes the folder tree of a stand-alone CD: the database under its copy
// name, every file the CD definition file ("dbcd.ini") lists, and an
// "autorun.inf" whose start command opens the copied database. The outcome
// reaches the user through the message sink; there is no result.
//
// dbcd.ini:
//   [File]     DataDirectory, SystemDirectory, HelpDirectory: folders under
//              the target for the database, the listed files and the
//              "Help" section's files ("\" separates nested folders)
//   [autorun]  OPEN: the start of the command line in autorun.inf
//   [any]      Items = n, Item0 .. Item<n-1>: file names (cd_paths.h says
//              where each is looked for)
#pragma once

#include "core/db/database_comp.h"
#include "core/standalone/cd_paths.h"

#include <string>

namespace slidebank {

// The wait window of the copy.
class CdProgress {
public:
    virtual ~CdProgress() = default;
    virtual void Show(const std::string& caption, const std::string& text) = 0;
    virtual void Position(int percent) = 0;
    virtual void Hide() = 0;
};

inline constexpr const char* kCdDefinitionFile = "dbcd.ini";
inline constexpr const char* kAutorunFile = "autorun.inf";

// target: the chosen folder. copyName: the database copy's path (only its
// file name counts); empty means the source's own name.
void MakeStandaloneCD(const std::string& definitionFile, const std::string& target,
                      const std::string& sourceDatabase, const std::string& copyName,
                      const CdPlaces& places, CdProgress& progress, db::MessageSink& messages);

} // namespace slidebank
