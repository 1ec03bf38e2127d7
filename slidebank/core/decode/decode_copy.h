// The decoded copy of a blinded database as a file: always an SQLite assay
// database, made from what the raw database's window works on (for an
// Access file its import), guarded by the raw database's password. The raw
// file itself is only ever read.
#pragma once

#include "core/db/database_comp.h"

#include <filesystem>

namespace slidebank::decode {

// Writes the copy at `target`, replacing a file there; the new file appears
// whole or not at all. Throws on any failure (the target is then as it was).
void WriteDecodeCopy(const db::DatabaseComp& raw, const std::filesystem::path& target);

} // namespace slidebank::decode
