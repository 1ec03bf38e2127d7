// A password check begun before the open that needs it. Deriving the key of
// a password for a file's verifier is the costly part of opening a database
// (PBKDF2, 100 000 rounds): the program starts it for the database named on
// its command line, with the default password the open tries first, on a
// thread of its own while it builds its windows. The open then takes that
// key in place of deriving it again, when password, salt and rounds are the
// ones it meets; in every other case it derives as it always does, so the
// answer never depends on the check ahead.
#pragma once

#include "core/db/connection.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace slidebank::db {

class PasswordCheckAhead {
public:
    // Starts deriving `password`'s key for the verifier of `file` (an
    // SQLite assay file; any other file, or one without a verifier, leaves
    // nothing to take). At most one check ahead stands at a time.
    PasswordCheckAhead(const std::filesystem::path& file, const std::string& password);
    // Waits for the thread; a key not taken is wiped.
    ~PasswordCheckAhead();
    PasswordCheckAhead(const PasswordCheckAhead&) = delete;
    PasswordCheckAhead& operator=(const PasswordCheckAhead&) = delete;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// The key derived ahead for exactly these inputs, waiting for it if it is
// still being worked out; given out once. Nothing when no check ahead
// stands for them.
std::optional<Blob> TakeKeyDerivedAhead(const std::string& password, const Blob& salt,
                                        std::int64_t iterations);

} // namespace slidebank::db
