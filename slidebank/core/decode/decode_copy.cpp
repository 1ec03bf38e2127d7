#include "core/decode/decode_copy.h"

#include "core/db/db_error.h"
#include "core/db/file_kind.h"
#include "core/db/password_verifier.h"
#include "core/db/working_copy.h"

namespace slidebank::decode {

void WriteDecodeCopy(const db::DatabaseComp& raw, const std::filesystem::path& target) {
    if (raw.EngineDatabase() == nullptr)
        throw db::DbError("the raw database is not open");
    db::PrivateFolder scratch;
    const std::filesystem::path copy = scratch.Path() / "decode.db";
    db::CopyDatabaseContent(raw.WorkingFile(), copy);
    if (raw.IsAccessFile()) {
        // The import carries no verifier: the copy takes the password the
        // Access file is guarded by, so it opens as the raw file did.
        db::Connection c(copy, db::Connection::Mode::ReadWrite);
        db::StorePasswordVerifier(c, db::ReadJetPassword(raw.FilePath()));
    }
    db::WriteBack(copy, target, nullptr);
}

} // namespace slidebank::decode
