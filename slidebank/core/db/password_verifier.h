// The password of an SQLite assay database: a salted PBKDF2 verifier in a
// hidden table. Like the Jet database password it guards opening through
// this program; it does not encrypt the file.
#pragma once

#include "core/db/connection.h"

#include <string>

namespace slidebank::db {

// Replaces the verifier; an empty password removes it (no password).
void StorePasswordVerifier(Connection& connection, const std::string& password);

bool HasPasswordVerifier(const Connection& connection);

// True when the database has no password or the password matches.
bool CheckPasswordVerifier(const Connection& connection, const std::string& password);

} // namespace slidebank::db
