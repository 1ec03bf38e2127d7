/*
 * Builds the merged database in a private folder and puts it under its final name only once it is
 * complete. The table lists are compared first, then the first database is copied, the others are
 * merged into the copy, and the closed copy is written back to the new file and opened. Failures
 * up to the write-back return false with a reason in the error text.
 */
#include "core/merge/merge_files.h"

#include "core/db/db_error.h"
#include "core/db/working_copy.h"
#include "core/export/file_extension.h"
#include "core/merge/merge_rules.h"

namespace slidebank::merge {

bool MergeDatabaseFiles(const std::string& newFile, const std::vector<ChosenDatabase>& chosen,
                        MergeOptions options, const MergeTarget& target, std::string& error) {
    error.clear();
    if (chosen.empty()) {
        error = kIncompatibleTables;
        return false;
    }
    // Comparing each list with the first is enough, since the lists must be equal.
    for (std::size_t d = 1; d < chosen.size(); ++d) {
        if (!SameTableLists(chosen[0].tables, chosen[d].tables)) {
            error = kIncompatibleTables;
            return false;
        }
    }
    if (options.progress)
        options.progress(0);
    const db::PrivateFolder scratch;
    const std::filesystem::path built = scratch.Path() / "merged.db";
    std::optional<PasswordCarrier> password;
    try {
        password = CopyFirstDatabase(chosen[0].content, built);
    } catch (const std::exception&) {
        error = kCannotCreateFile;
        return false;
    }
    // The password given for an Access source replaces whatever carrier the copy yielded.
    if (chosen[0].jetPassword)
        password = PasswordCarrier::ForPassword(*chosen[0].jetPassword);

    options.tables = chosen[0].tables;
    options.further.clear();
    options.fileNames.clear();
    for (std::size_t d = 0; d < chosen.size(); ++d) {
        options.fileNames.push_back(FileNameOf(chosen[d].path));
        // Index 0 is already the copy being merged into, so only its file name is recorded; with
        // three databases, fileNames gets three entries and further gets two.
        if (d > 0)
            options.further.push_back({chosen[d].content, options.fileNames.back()});
    }
    // The options hold a bare pointer to this local, which outlives the MergeInto call below.
    options.password = &*password;

    try {
        {
            // The scope ends the database object before WriteBack reads the built file. A close
            // error is raised as an exception, so a copy that did not close properly is not
            // written back.
            db::DatabaseComp merged;
            if (merged.OpenDatabase(built.string(), "", false, false) != 1)
                throw db::DbError(kCannotCreateFile);
            MergeInto(merged, options);
            merged.CloseDatabase();
            if (!merged.LastCloseError.empty())
                throw db::DbError(merged.LastCloseError);
        }
        if (target.hook)
            target.hook(MergeStep::Merged);
        db::WriteBack(built, newFile, target.signer, [&target](db::WriteBackStep step) {
            if (!target.hook)
                return;
            switch (step) {
            case db::WriteBackStep::TemporaryWritten:
                return target.hook(MergeStep::TemporaryWritten);
            case db::WriteBackStep::Signed:
                return target.hook(MergeStep::Signed);
            case db::WriteBackStep::Replaced:
                return target.hook(MergeStep::Replaced);
            }
        });
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }

    // The error text is still empty from the start of the call, which tells the caller that
    // opening failed rather than merging.
    if (target.open(newFile) == nullptr) {
        std::error_code ec;
        std::filesystem::remove(newFile, ec);
        return false;
    }
    return true;
}

} // namespace slidebank::merge
