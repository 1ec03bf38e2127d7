// The password of an SQLite assay database: a salted PBKDF2 verifier in a
// hidden table. Like the Jet database password it guards opening through
// this program; it does not encrypt the file.
#pragma once

#include "core/db/connection.h"

#include <cstdint>
#include <optional>
#include <string>

namespace slidebank::db {

// Replaces the verifier; an empty password removes it (no password).
void StorePasswordVerifier(Connection& connection, const std::string& password);

bool HasPasswordVerifier(const Connection& connection);

// The verifier row as stored: none when the database has no password.
struct PasswordRecord {
    std::string algorithm;
    std::int64_t iterations = 0;
    Blob salt;
    Blob verifier;
    bool operator==(const PasswordRecord&) const = default;
};
std::optional<PasswordRecord> ReadPasswordRecord(const Connection& connection);

// The key `password` derives for the record's salt and rounds; nothing when
// the record names another algorithm or a number of rounds out of range.
std::optional<Blob> DeriveVerifierKey(const PasswordRecord& record, const std::string& password);

// True when there is no verifier or the password matches it.
bool PasswordMatches(const std::optional<PasswordRecord>& record, const std::string& password);

// True when the database has no password or the password matches.
bool CheckPasswordVerifier(const Connection& connection, const std::string& password);

} // namespace slidebank::db
