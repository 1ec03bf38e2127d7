// The new file of a merge: a copy of the first database's content. The copy
// goes without its password verifier, so the program can open it for
// writing; the verifier returns inside the merge's transaction, so the
// merged file asks for the first database's password again.
#pragma once

#include "core/db/connection.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace slidebank::merge {

class PasswordCarrier {
public:
    // The verifier table taken out of `file` (nothing when it has none).
    static PasswordCarrier TakeFrom(const std::filesystem::path& file);
    // A verifier made anew for an Access source's password.
    static PasswordCarrier ForPassword(std::string password);

    void Restore(db::Connection& connection) const;

private:
    std::string createSql_;
    std::vector<std::vector<Variant>> rows_;
    std::optional<std::string> password_;
};

// Copies the engine file of the first database over `newFile` and takes
// its verifier out. Throws db::DbError when the copy cannot be made.
PasswordCarrier CopyFirstDatabase(const std::filesystem::path& content,
                                  const std::filesystem::path& newFile);

} // namespace slidebank::merge
