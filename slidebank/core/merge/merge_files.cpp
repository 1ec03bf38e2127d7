#include "core/merge/merge_files.h"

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
    for (std::size_t d = 1; d < chosen.size(); ++d) {
        if (!SameTableLists(chosen[0].tables, chosen[d].tables)) {
            error = kIncompatibleTables;
            return false;
        }
    }
    if (options.progress)
        options.progress(0);
    std::optional<PasswordCarrier> password;
    try {
        password = CopyFirstDatabase(chosen[0].content, newFile);
    } catch (const std::exception&) {
        std::error_code ec;
        std::filesystem::remove(newFile, ec);
        error = kCannotCreateFile;
        return false;
    }
    if (chosen[0].jetPassword)
        password = PasswordCarrier::ForPassword(*chosen[0].jetPassword);

    options.tables = chosen[0].tables;
    options.further.clear();
    options.fileNames.clear();
    for (std::size_t d = 0; d < chosen.size(); ++d) {
        options.fileNames.push_back(FileNameOf(chosen[d].path));
        if (d > 0)
            options.further.push_back({chosen[d].content, options.fileNames.back()});
    }
    options.password = &*password;

    db::DatabaseComp* opened = nullptr;
    try {
        opened = target.open(newFile);
        if (opened == nullptr) {
            std::error_code ec;
            std::filesystem::remove(newFile, ec);
            return false;
        }
        MergeInto(*opened, options);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (opened != nullptr && target.close)
        target.close();
    std::error_code ec;
    std::filesystem::remove(newFile, ec);
    return false;
}

} // namespace slidebank::merge
