// Reading an Access (Jet 3/4) database: every user table with its fields,
// declared types, sizes, primary and unique indexes and rows (memos and
// binary images included) copied into an SQLite database.
#pragma once

#include "core/db/connection.h"

#include <filesystem>

namespace slidebank::db {

struct JetImportStats {
    int tables = 0;
    long long rows = 0;
};

// Imports into an open, writable connection (normally a fresh private
// file). Doubles and date-times are taken from their stored bytes, not from
// libmdb's text, so no digit is lost. Throws DbError when the file cannot be
// read.
JetImportStats ImportJetDatabase(const std::filesystem::path& jetFile, Connection& destination);

} // namespace slidebank::db
