#include "core/decode/decode_copy.h"

#include "core/db/db_error.h"
#include "core/db/file_kind.h"
#include "platform/replacement_file.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace slidebank::decode {

namespace {

// Fails now, before the user decodes, where the copy could not be put later.
void CheckWritableTarget(const std::filesystem::path& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw db::DbError(target.string() + " is not a file");
    const platform::ReplacementFile probe(target, 0600);
    if (!probe.ok())
        throw db::DbError("cannot write beside " + target.string() + ": " + std::strerror(errno));
}

} // namespace

DecodeCopy::DecodeCopy(const db::DatabaseComp& raw, std::filesystem::path target)
    : target_(std::move(target)), file_(folder_.Path() / "decode.db") {
    if (raw.EngineDatabase() == nullptr)
        throw db::DbError("the raw database is not open");
    CheckWritableTarget(target_);
    password_ = merge::CopyFirstDatabase(raw.WorkingFile(), file_);
    // The import carries no verifier: the copy takes the password the
    // Access file is guarded by, so it opens as the raw file did.
    if (raw.IsAccessFile())
        password_ = merge::PasswordCarrier::ForPassword(db::ReadJetPassword(raw.FilePath()));
    if (db_.OpenDatabase(file_.string(), "", false, false) != 1)
        throw db::DbError("cannot open the decoded copy");
}

void DecodeCopy::Finish(db::FileSigner* signer,
                        const std::function<void(db::WriteBackStep)>& hook) {
    db_.CloseDatabase();
    if (!db_.LastCloseError.empty())
        throw db::DbError(db_.LastCloseError);
    {
        db::Connection c(file_, db::Connection::Mode::ReadWrite);
        password_.Restore(c);
    }
    db::WriteBack(file_, target_, signer, hook);
}

} // namespace slidebank::decode
