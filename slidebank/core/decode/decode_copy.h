// The decoded copy of a blinded database as a file: always an SQLite assay
// database, made from what the raw database's window works on (for an
// Access file its import), guarded by the raw database's password. The
// copy is prepared and decoded in a private folder and reaches its file
// only whole: written beside it, signed and renamed over it in one step.
// The raw file itself is only ever read.
#pragma once

#include "core/db/database_comp.h"
#include "core/db/working_copy.h"
#include "core/merge/merge_file.h"

#include <filesystem>
#include <functional>

namespace slidebank::decode {

class DecodeCopy {
public:
    // Copies the raw database's content into a private folder and opens it
    // for writing (its password verifier set aside until Finish). Throws
    // when the copy cannot be made or the target cannot be written: its
    // folder takes no new file, or a folder or other non-file has its name.
    DecodeCopy(const db::DatabaseComp& raw, std::filesystem::path target);
    DecodeCopy(const DecodeCopy&) = delete;
    DecodeCopy& operator=(const DecodeCopy&) = delete;

    db::DatabaseComp& Db() { return db_; }
    const std::filesystem::path& Target() const { return target_; }

    // Closes the copy, gives it back its password and puts it at the
    // target, replacing a file there. Throws with the target as it was.
    // The hook runs after each step of the write (tests stop there).
    void Finish(db::FileSigner* signer, const std::function<void(db::WriteBackStep)>& hook = {});

private:
    std::filesystem::path target_;
    db::PrivateFolder folder_;
    std::filesystem::path file_;
    merge::PasswordCarrier password_;
    db::DatabaseComp db_;
};

} // namespace slidebank::decode
