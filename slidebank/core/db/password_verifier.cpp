/*
 * Stores a password in a database as a salted PBKDF2 key and checks candidates against it.
 * StorePasswordVerifier writes the single row that ReadPasswordRecord returns; PasswordMatches
 * then compares it with a key derived ahead or, failing that, one from DeriveVerifierKey.
 */
#include "core/db/password_verifier.h"

#include "core/db/db_error.h"
#include "core/db/password_check_ahead.h"
#include "core/db/pbkdf2_sha256.h"
#include "core/db/sql_text.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

namespace slidebank::db {

namespace {

// Applies to new verifiers only: each row keeps its own round count, so changing this leaves
// existing files readable.
constexpr int kIterations = 100000;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kKeyBytes = 32;
// Written into each row and compared exactly on reading, so a changed spelling would make existing
// verifiers fail.
constexpr const char* kAlgorithm = "PBKDF2-HMAC-SHA256";

Blob Derive(const std::string& password, const Blob& salt, int iterations) {
    return Pbkdf2HmacSha256(password, salt, static_cast<std::uint32_t>(iterations), kKeyBytes);
}

} // namespace

void StorePasswordVerifier(Connection& connection, const std::string& password) {
    const std::string table = QuoteIdentifier(kPasswordTable);
    // Removing the old row and adding the new one form one transaction, so a failure in between
    // does not leave the file without its verifier.
    Transaction t(connection);
    connection.Exec("CREATE TABLE IF NOT EXISTS " + table +
                    " (algorithm TEXT NOT NULL, iterations INTEGER NOT NULL, salt BLOB NOT NULL, "
                    "verifier BLOB NOT NULL)");
    connection.Exec("DELETE FROM " + table);
    // An empty password leaves the table empty, which PasswordMatches treats as no password at
    // all.
    if (!password.empty()) {
        // A fresh salt for each store gives the same password a different verifier in every file.
        Blob salt(kSaltBytes);
        if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
            throw DbError("no random bytes for the password salt");
        auto st = connection.Prepare("INSERT INTO " + table +
                                     " (algorithm, iterations, salt, verifier) VALUES (?,?,?,?)");
        st.BindAll({Variant(kAlgorithm), Variant(kIterations), Variant(salt),
                    Variant(Derive(password, salt, kIterations))});
        st.Execute();
    }
    t.Commit();
}

bool HasPasswordVerifier(const Connection& connection) {
    if (!connection.HasTable(kPasswordTable))
        return false;
    // The table alone proves nothing, since it remains, empty, after an empty password is stored.
    auto st = connection.Prepare("SELECT 1 FROM " + QuoteIdentifier(kPasswordTable));
    return st.Step();
}

std::optional<PasswordRecord> ReadPasswordRecord(const Connection& connection) {
    if (!connection.HasTable(kPasswordTable))
        return std::nullopt;
    auto st = connection.Prepare("SELECT algorithm, iterations, salt, verifier FROM " +
                                 QuoteIdentifier(kPasswordTable));
    if (!st.Step())
        return std::nullopt;
    PasswordRecord record;
    record.algorithm = st.ColumnText(0);
    record.iterations = st.ColumnInt(1);
    record.salt = st.Column(2, FieldType::Blob).get<Blob>();
    record.verifier = st.Column(3, FieldType::Blob).get<Blob>();
    return record;
}

std::optional<Blob> DeriveVerifierKey(const PasswordRecord& record, const std::string& password) {
    // The upper bound limits the work a stored count can demand and keeps the value within int for
    // the cast below.
    if (record.algorithm != kAlgorithm || record.iterations < 1 || record.iterations > 100000000)
        return std::nullopt;
    return Derive(password, record.salt, static_cast<int>(record.iterations));
}

bool PasswordMatches(const std::optional<PasswordRecord>& record, const std::string& password) {
    // Without a record any password matches.
    if (!record)
        return true;
    std::optional<Blob> derived = TakeKeyDerivedAhead(password, record->salt, record->iterations);
    if (!derived)
        derived = DeriveVerifierKey(*record, password);
    if (!derived)
        return false;
    // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
    // sides. Its running time does not depend on where they differ.
    const bool same = record->verifier.size() == derived->size() &&
                      CRYPTO_memcmp(record->verifier.data(), derived->data(), derived->size()) == 0;
    OPENSSL_cleanse(derived->data(), derived->size());
    return same;
}

bool CheckPasswordVerifier(const Connection& connection, const std::string& password) {
    return PasswordMatches(ReadPasswordRecord(connection), password);
}

} // namespace slidebank::db
