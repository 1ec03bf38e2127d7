// Appends the records of further databases to a database open for writing
// (the copy of the first chosen database), in one transaction: per table,
// the target's records move up by the source's largest key, with the cross
// references that point into the moved tables, and the source's records are
// appended with their own keys after them. So the last merged database ends
// with the lowest keys and every appended record comes last in table order.
#pragma once

#include "core/datasets/dataset_names.h"
#include "core/db/database_comp.h"
#include "core/merge/merge_file.h"
#include "core/value/variant.h"

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace slidebank::merge {

// A merge that cannot be made; the message is the reason shown to the user.
class MergeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MergeSource {
    std::filesystem::path content; // the engine file with the database's tables (only read)
    std::string fileName;          // without folder
};

struct MergeOptions {
    std::vector<std::string> tables;    // the table list every chosen database has
    std::vector<MergeSource> further;   // the second and later chosen databases, in merge order
    std::vector<std::string> fileNames; // every chosen database's file name, in merge order
    // The dataset names of a SETUP table's last record and the dataset field
    // they leave behind.
    std::function<DatasetNames(const SetupRecord&)> readNames;
    std::function<void(int)> progress;
    const PasswordCarrier* password = nullptr;
    std::string user;
    DateTime now;
    // Runs once a table is done (tests throw from it).
    std::function<void(const std::string& table)> afterTable;
};

// The action of the merged database's session record.
std::string MergeSessionAction(const std::vector<std::string>& fileNames);

// Runs the merge; throws (MergeError, db::DbError, or a reader's exception)
// with nothing changed in the target.
void MergeInto(db::DatabaseComp& target, const MergeOptions& options);

} // namespace slidebank::merge
