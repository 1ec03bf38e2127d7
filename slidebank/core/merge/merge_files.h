// The whole merge of chosen databases into a new file: the table lists
// compared, the first database's content copied into a private folder, the
// others merged into that copy, and the result written beside the new
// file, signed and renamed over it in one step before it is opened as the
// program's database window. An interrupted or failed merge leaves no new
// file (or the one that was there before); the chosen databases are only
// read.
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

enum class MergeStep { Merged, TemporaryWritten, Signed, Replaced };

// Opening and closing the new file as the program's database window.
struct MergeTarget {
    // Signs the new file before it takes its name (none: left unsigned).
    db::FileSigner* signer = nullptr;
    // Runs after each step of writing the result (tests stop the road there).
    std::function<void(MergeStep)> hook;
    // Opens the finished file for writing; null when it cannot be opened.
    std::function<db::DatabaseComp*(const std::string& path)> open;
};

inline constexpr const char* kIncompatibleTables = "Databases have incompatible table structures";
inline constexpr const char* kCannotCreateFile = "Unable to create the new database file!";

// False with the reason in `error` (empty when the new file could not be
// opened; it is then removed again). `options.tables`, `further` and `fileNames` are filled from
// the chosen databases; `options.progress` starts at 0 once the lists agree.
bool MergeDatabaseFiles(const std::string& newFile, const std::vector<ChosenDatabase>& chosen,
                        MergeOptions options, const MergeTarget& target, std::string& error);

} // namespace slidebank::merge
