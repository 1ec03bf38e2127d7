/*
 * Signs a file, checks its signature and copies it without the trailer. A check runs in two
 * halves: BeginCheckFile reads the trailer, starts the MD5 thread and imports the key, and
 * Result() joins that thread and verifies the signature. SignFile streams the content into a
 * replacement file while hashing it, appends what MakeTrailer builds and commits. Failing steps
 * leave their code in lastError_, which a later success does not clear. A pending check points
 * back at its utility, so the utility must stay alive and in place until Result() has returned.
 */
#include "core/integrity/crypt_utility.h"

#include <atomic>
#include <cerrno>
#include <iostream>
#include <optional>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include "core/integrity/crypt_errors.h"
#include "core/integrity/file_md5.h"
#include "core/integrity/file_prefix_copy.h"
#include "core/integrity/public_key_blob.h"
#include "core/integrity/signature_trailer.h"
#include "platform/replacement_file.h"
#include "platform/unique_fd.h"

namespace slidebank {

using platform::UniqueFd;

namespace {

void ReportToStandardError(const std::string& caption, const std::string& text) {
    std::cerr << caption << ": " << text << '\n';
}

} // namespace

const char* SignatureCheckName(SignatureCheck check) {
    switch (check) {
    case SignatureCheck::Verified:
        return "verified";
    case SignatureCheck::Mismatch:
        return "signature does not match";
    case SignatureCheck::NoTrailer:
        return "no signature trailer";
    case SignatureCheck::Unreadable:
        return "file cannot be read";
    case SignatureCheck::NotChecked:
        return "signature could not be checked";
    }
    return "";
}

TCryptUtility::TCryptUtility(std::string containerName, std::string providerName,
                             std::uint32_t providerType, std::uint32_t /*flags*/,
                             CryptErrorReporter reporter, std::shared_ptr<const SigningKey> key)
    : reporter_(reporter ? std::move(reporter) : CryptErrorReporter(ReportToStandardError)),
      key_(std::move(key)) {
    // Each run signs with a pair of its own; nothing is kept per container,
    // so the container name only names the pair.
    (void)containerName;
    // The first failing test decides the code: type 0 or 1000 gives kBadProviderType, type 24
    // gives kProviderTypeNotDefined, and the name is looked at only for type 1. MD5 is fetched
    // just to learn whether the library offers it, and released again.
    std::uint32_t failure = 0;
    if (providerType < 1 || providerType > 999)
        failure = crypt_error::kBadProviderType;
    else if (providerType != kProviderType)
        failure = crypt_error::kProviderTypeNotDefined;
    else if (!providerName.empty() && providerName != kProviderName)
        failure = crypt_error::kProviderDllNotFound;
    else if (ossl::Md md(EVP_MD_fetch(nullptr, "MD5", nullptr)); !md)
        failure = crypt_error::kInternalError;
    if (failure != 0) {
        enabled_ = false;
        lastError_ = failure;
        ReportError(false, failure, "CryptAcquireContext Error");
    }
}

// With fromErrno the passed code is ignored, so errno must still be that of the failed call. Code
// 0 shows nothing. lastError_ is left alone; callers set it themselves.
void TCryptUtility::ReportError(bool fromErrno, std::uint32_t code, const char* caption) {
    if (fromErrno)
        code = FileErrorCode(errno);
    if (code == 0)
        return;
    reporter_(caption && *caption ? caption : "CryptoAPI Error", CryptErrorText(code));
}

// A key given to the constructor is used as it is; otherwise the run's pair is fetched on first
// use. A null result is not remembered, so the next signing tries again.
const SigningKey* TCryptUtility::Key() {
    if (!key_)
        key_ = SigningKey::ForThisRun();
    return key_.get();
}

// An empty result means the failure is already recorded and reported, so the caller must not
// report it a second time.
std::vector<std::uint8_t> TCryptUtility::MakeTrailer(const Md5Digest& digest) {
    const SigningKey* key = Key();
    if (!key) {
        lastError_ = crypt_error::kInternalError;
        ReportError(false, lastError_, "CryptGenKey Error");
        return {};
    }
    auto blob = key->PublicKeyBlob();
    if (blob.empty()) {
        lastError_ = crypt_error::kBadKey;
        ReportError(false, lastError_, "CryptExportKey Error");
        return {};
    }
    auto signature = key->SignDigest(digest);
    if (signature.empty()) {
        lastError_ = crypt_error::kInternalError;
        ReportError(false, lastError_, "CryptSignHash Error");
        return {};
    }
    auto trailer = MakeTrailerBytes(blob, signature);
    if (trailer.empty()) {
        // The one-byte length fields cannot describe a key this long.
        lastError_ = crypt_error::kBadKey;
        ReportError(false, lastError_, "CryptExportKey Error");
    }
    return trailer;
}

// The digest of a file's content under way on a thread of its own, and what
// the signature check needs once it is there.
struct PendingSignatureCheck::Hashing {
    // Takes over the descriptor, even a negative one from a failed open; BeginCheckFile tests for
    // that before anything else uses it.
    explicit Hashing(int file) : fd(file) {}
    // Destroying a std::thread that is still joinable ends the program, and the thread uses the
    // members below, so it is stopped and joined before they go.
    ~Hashing() { Abandon(); }
    // The thread holds this object's address, so it must not move; a PendingSignatureCheck moves
    // the pointer to it instead.
    Hashing(const Hashing&) = delete;
    Hashing& operator=(const Hashing&) = delete;

    UniqueFd fd;
    std::uint64_t contentLength = 0;
    ossl::PKey key;
    std::vector<std::uint8_t> signature;
    // Written by the thread and read after Join(), which orders the two without a lock. Still
    // empty after that when reading failed or was stopped.
    std::optional<Md5Digest> digest;
    std::atomic<bool> stop{false};
    std::thread thread;

    void Hash() { digest = Md5OfFilePrefix(fd.get(), contentLength, -1, &stop); }
    // contentLength must be set before this call, because the thread reads it at once. key and
    // signature may be filled in later, since Hash() does not touch them.
    void Start() {
        try {
            thread = std::thread([this] {
                ::pthread_setname_np(::pthread_self(), kSignatureDigestThreadName);
                Hash();
            });
        } catch (const std::system_error&) {
            // The thread member stays unjoinable here, so a later Join() returns at once and finds
            // the digest ready.
            Hash(); // no thread to spare: the digest is taken here
        }
    }
    void Join() {
        if (thread.joinable())
            thread.join();
    }
    // The flag is looked at between blocks, so the wait lasts at most about one block's read and
    // hashing.
    void Abandon() {
        stop = true;
        Join();
    }
};

PendingSignatureCheck::PendingSignatureCheck(TCryptUtility& utility, SignatureCheck settled)
    : utility_(&utility), settled_(settled) {}

PendingSignatureCheck::PendingSignatureCheck(TCryptUtility& utility,
                                             std::unique_ptr<Hashing> hashing)
    : utility_(&utility), settled_(SignatureCheck::NotChecked), hashing_(std::move(hashing)) {}

// The move and the destructor are defined here, where Hashing is a complete type, as unique_ptr
// needs to delete it.
PendingSignatureCheck::PendingSignatureCheck(PendingSignatureCheck&& other) noexcept = default;

PendingSignatureCheck::~PendingSignatureCheck() = default;

// The first call moves the hashing state out and stores its answer in settled_, so later calls
// return the same answer without verifying or reporting again.
SignatureCheck PendingSignatureCheck::Result() {
    if (!hashing_)
        return settled_;
    const std::unique_ptr<Hashing> hashing = std::move(hashing_);
    hashing->Join();
    if (!hashing->digest)
        return settled_ = SignatureCheck::Unreadable;
    // 1 is a match and 0 a mismatch; other values mean the verification itself failed, which must
    // not be passed off as a changed file.
    const int rc = VerifyDigestSignature(hashing->key.get(), *hashing->digest, hashing->signature);
    if (rc == 1)
        return settled_ = SignatureCheck::Verified;
    if (rc == 0)
        return settled_ = SignatureCheck::Mismatch;
    utility_->lastError_ = crypt_error::kInternalError;
    utility_->ReportError(false, utility_->lastError_, "CryptVerifySignature Error");
    return settled_ = SignatureCheck::NotChecked;
}

PendingSignatureCheck TCryptUtility::BeginCheckFile(const std::filesystem::path& path) {
    auto hashing = std::make_unique<PendingSignatureCheck::Hashing>(
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (hashing->fd.get() < 0)
        return {*this, SignatureCheck::Unreadable};
    auto trailer = ReadFileTrailer(hashing->fd.get());
    if (!trailer)
        return {*this, SignatureCheck::Unreadable};
    if (!trailer->layout)
        return {*this, SignatureCheck::NoTrailer};
    // Tested after the trailer is read, so a disabled utility still tells unreadable files and
    // files without a trailer apart from unchecked ones.
    if (!enabled_)
        return {*this, SignatureCheck::NotChecked};

    // The digest is the long part of the check: it starts before the key
    // is taken, and stops unused when the key cannot be imported.
    hashing->contentLength = trailer->contentLength;
    hashing->Start();
    const auto& layout = *trailer->layout;
    std::span<const std::uint8_t> body(trailer->body);
    hashing->key = PublicKeyFromBlob(body.subspan(layout.keyOffset, layout.keyLength));
    if (!hashing->key) {
        // Stopped before the report, so that the file is not read on while the reporter runs.
        hashing->Abandon();
        lastError_ = crypt_error::kBadKey;
        ReportError(false, lastError_, "CryptImportKey Error");
        return {*this, SignatureCheck::NotChecked};
    }
    const auto signature = body.subspan(layout.signatureOffset, layout.signatureLength);
    // Copied, because the span points into the trailer's body, which is gone when this function
    // returns.
    hashing->signature.assign(signature.begin(), signature.end());
    return {*this, std::move(hashing)};
}

SignatureCheck TCryptUtility::CheckFile(const std::filesystem::path& path) {
    return BeginCheckFile(path).Result();
}

bool TCryptUtility::VerifyFile(const std::filesystem::path& path) {
    return CheckFile(path) == SignatureCheck::Verified;
}

// Failures to find, open or read the file are recorded without a report; from the creation of the
// replacement file on, they are reported too. Returns before Commit() leave the file as it was.
bool TCryptUtility::SignFile(const std::filesystem::path& path) {
    // The link's target is what gets signed; the link stays a link.
    std::error_code ec;
    auto target = std::filesystem::canonical(path, ec);
    if (ec) {
        lastError_ = crypt_error::kFileNotFound;
        return false;
    }
    // The content is only read through this descriptor, but a rename would need no write
    // permission on the file itself; asking for O_RDWR makes a read-only file fail here.
    UniqueFd fd(::open(target.c_str(), O_RDWR | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        lastError_ = FileErrorCode(errno);
        return false;
    }
    auto trailer = ReadFileTrailer(fd.get());
    if (!trailer) {
        lastError_ = FileErrorCode(errno);
        return false;
    }
    // No new code or report: the constructor has already given both when it disabled the utility.
    if (!enabled_)
        return false;

    platform::ReplacementFile out(target, st.st_mode);
    if (!out.ok()) {
        lastError_ = FileErrorCode(errno);
        ReportError(false, lastError_, "Error writing signature");
        return false;
    }
    // One pass hashes and copies, so the digest covers exactly the bytes written to the new file.
    // Stopping at contentLength drops an old trailer.
    auto digest = Md5OfFilePrefix(fd.get(), trailer->contentLength, out.fd());
    if (!digest) {
        lastError_ = FileErrorCode(errno);
        ReportError(false, lastError_, "Error writing signature");
        return false;
    }
    auto bytes = MakeTrailer(*digest);
    if (bytes.empty())
        return false;
    // The copy left the output position at the end of the content, so the trailer lands directly
    // behind it. Commit() must come last, once everything is written.
    if (!out.Write(bytes.data(), bytes.size()) || !out.Commit()) {
        lastError_ = FileErrorCode(errno);
        ReportError(false, lastError_, "Error writing signature");
        return false;
    }
    return true;
}

// Does not ask for enabled_: no cryptography is involved, so a disabled utility can still strip a
// trailer.
bool TCryptUtility::CopyWithoutSignature(const std::filesystem::path& source,
                                         const std::filesystem::path& destination) {
    UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        lastError_ = FileErrorCode(errno);
        return false;
    }
    auto trailer = ReadFileTrailer(in.get());
    if (!trailer) {
        lastError_ = FileErrorCode(errno);
        return false;
    }
    std::error_code ec;
    // The destination need not exist yet, which canonical() would refuse. Links are resolved so
    // that the file behind a link is replaced and not the link; if that fails, the path is used as
    // given.
    auto target = std::filesystem::weakly_canonical(destination, ec);
    if (ec)
        target = destination;
    struct stat st {};
    // An existing destination passes its mode on to the replacement; a new one gets the default.
    mode_t mode = ::stat(target.c_str(), &st) == 0 ? st.st_mode : platform::DefaultNewFileMode();
    platform::ReplacementFile out(target, mode);
    // The steps stop at the first failure, so Commit() is not reached after an incomplete copy.
    if (!out.ok() || !CopyFilePrefix(in.get(), trailer->contentLength, out.fd()) || !out.Commit()) {
        lastError_ = FileErrorCode(errno);
        return false;
    }
    return true;
}

} // namespace slidebank
