/*
 * Derives a password's key on a separate thread and hands it over at most once. The constructor
 * starts DeriveForFile and publishes its state in standing, TakeKeyDerivedAhead moves the future
 * out of it, and the destructor withdraws the state and wipes what is left. The mutex guards
 * standing and the taking of its key.
 */
#include "core/db/password_check_ahead.h"

#include "core/db/file_kind.h"
#include "core/db/password_verifier.h"

#include <openssl/crypto.h>

#include <exception>
#include <future>
#include <mutex>
#include <system_error>

namespace slidebank::db {

struct PasswordCheckAhead::State {
    // The key with the salt and rounds it was derived for.
    struct Key {
        Blob salt;
        std::int64_t iterations = 0;
        Blob bytes;
    };
    std::string password;
    std::future<std::optional<Key>> key; // not valid once taken
};

namespace {

using DerivedKey = PasswordCheckAhead::State::Key;

std::optional<DerivedKey> DeriveForFile(const std::filesystem::path& file,
                                        const std::string& password) {
    try {
        if (DetectFileKind(file) != FileKind::Sqlite)
            return std::nullopt;
        std::optional<PasswordRecord> record;
        {
            // The connection lives only in this block, so the file is closed again before the long
            // derivation begins.
            const Connection connection(file, Connection::Mode::Immutable);
            record = ReadPasswordRecord(connection);
        }
        if (!record)
            return std::nullopt;
        std::optional<Blob> key = DeriveVerifierKey(*record, password);
        if (!key)
            return std::nullopt;
        return DerivedKey{record->salt, record->iterations, std::move(*key)};
    } catch (const std::exception&) {
        // The open meets the same failure and reports it; here it only
        // means there is nothing to take.
        return std::nullopt;
    }
}

void Wipe(std::string& text) {
    OPENSSL_cleanse(text.data(), text.size());
}

void Wipe(Blob& bytes) {
    OPENSSL_cleanse(bytes.data(), bytes.size());
}

std::mutex standingMutex;
std::shared_ptr<PasswordCheckAhead::State> standing;

} // namespace

PasswordCheckAhead::PasswordCheckAhead(const std::filesystem::path& file,
                                       const std::string& password)
    : state_(std::make_shared<State>()) {
    state_->password = password;
    try {
        // The async policy demands a real thread; without it the work might be put off until get.
        // Path and password are copied for the thread. On failure the future stays invalid and
        // nothing is published.
        state_->key = std::async(std::launch::async, DeriveForFile, file, password);
    } catch (const std::system_error&) {
        // No thread to be had: the open derives the key itself.
        return;
    }
    const std::lock_guard lock(standingMutex);
    standing = state_;
}

PasswordCheckAhead::~PasswordCheckAhead() {
    {
        const std::lock_guard lock(standingMutex);
        // A later check may have replaced this one, and its state must stay.
        if (standing == state_)
            standing.reset();
    }
    // Once withdrawn, the state is out of reach of new takers, so no lock is needed. A key already
    // taken leaves an invalid future and nothing to wait for.
    if (state_->key.valid())
        if (std::optional<DerivedKey> left = state_->key.get())
            Wipe(left->bytes);
    Wipe(state_->password);
}

std::optional<Blob> TakeKeyDerivedAhead(const std::string& password, const Blob& salt,
                                        std::int64_t iterations) {
    std::future<std::optional<DerivedKey>> pending;
    {
        const std::lock_guard lock(standingMutex);
        if (!standing || standing->password != password || !standing->key.valid())
            return std::nullopt;
        pending = std::move(standing->key);
    }
    // Waits outside the lock, so that a long derivation does not block others who need the mutex.
    std::optional<DerivedKey> derived = pending.get();
    if (!derived)
        return std::nullopt;
    // A key for another salt or round count is useless to this caller; it is wiped, and the caller
    // derives its own.
    if (derived->salt != salt || derived->iterations != iterations) {
        Wipe(derived->bytes);
        return std::nullopt;
    }
    return std::move(derived->bytes);
}

} // namespace slidebank::db
