// The whole merge of chosen databases into a new file: the table lists
// compared, the first database's content copied to the new file, the new
// file opened for writing and the others merged into it. On any failure
// the new file is closed again and removed, so no half-made file remains.
#pragma once

#include "core/merge/merge_databases.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace slidebank::merge {

struct ChosenDatabase {
    std::string path;                       // the file the database window shows
    std::filesystem::path content;          // its engine file (an Access file's import)
    std::vector<std::string> tables;        // its table list, in window order
    std::optional<std::string> jetPassword; // an Access file's password
};

// Opening and closing the new file as the program's database window.
struct MergeTarget {
    // Opens the file for writing; null when it cannot be opened.
    std::function<db::DatabaseComp*(const std::string& path)> open;
    // Closes what open returned.
    std::function<void()> close;
};

inline constexpr const char* kIncompatibleTables = "Databases have incompatible table structures";
inline constexpr const char* kCannotCreateFile = "Unable to create the new database file!";

// False with the reason in `error` (empty when the new file could not be
// opened). `options.tables`, `further` and `fileNames` are filled from the
// chosen databases; `options.progress` starts at 0 once the lists agree.
bool MergeDatabaseFiles(const std::string& newFile, const std::vector<ChosenDatabase>& chosen,
                        MergeOptions options, const MergeTarget& target, std::string& error);

} // namespace slidebank::merge
