// Writes, checks and strips the signature trailer of assay database files:
// the public key of an RSA pair and that pair's PKCS#1 v1.5 signature of the
// MD5 of every byte before the trailer (layout in signature_trailer.h). The
// key travels in the trailer, so a check proves only that the content is
// unchanged since it was last signed, by whoever signed it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/integrity/signing_key.h"

namespace slidebank {

// What a check of a file found.
enum class SignatureCheck {
    Verified,   // the trailer's signature matches the content
    Mismatch,   // a trailer is there, the signature does not match
    NoTrailer,  // the file ends in no recognisable trailer
    Unreadable, // the file cannot be opened or read, or is shorter than 4 bytes
    NotChecked, // the crypto provider is unavailable or failed during the check
};

const char* SignatureCheckName(SignatureCheck check);

class TCryptUtility;

// The name the digest thread of a begun check carries, as ps, top and perf
// show it.
inline constexpr const char* kSignatureDigestThreadName = "signature md5";

// A check of a file begun by TCryptUtility::BeginCheckFile: the content's
// MD5 is taken on a thread of its own while the caller goes on (the open
// road makes its working copy and opens the engine meanwhile). Result()
// waits for it; a check left without Result() stops its reading when it
// goes, waits for its thread and reports nothing more, so the thread never
// outlives the check.
class PendingSignatureCheck {
public:
    PendingSignatureCheck(PendingSignatureCheck&&) noexcept;
    PendingSignatureCheck& operator=(PendingSignatureCheck&&) = delete;
    ~PendingSignatureCheck();

    SignatureCheck Result();
    bool Verified() { return Result() == SignatureCheck::Verified; }

private:
    friend class TCryptUtility;
    struct Hashing;
    PendingSignatureCheck(TCryptUtility& utility, SignatureCheck settled);
    PendingSignatureCheck(TCryptUtility& utility, std::unique_ptr<Hashing> hashing);

    TCryptUtility* utility_;
    SignatureCheck settled_;
    std::unique_ptr<Hashing> hashing_;
};

// Shows one failure: caption and explanation. The program shows them in the
// class library's plain message box.
using CryptErrorReporter = std::function<void(const std::string& caption, const std::string& text)>;

class TCryptUtility {
public:
    static constexpr const char* kContainerName = "Tarvine Dodizov Zorit";
    static constexpr const char* kProviderName = "Microsoft Base Cryptographic Provider v1.0";
    static constexpr std::uint32_t kProviderType = 1; // full RSA provider

    // Starts the provider (provider type 1 under the name above or an empty
    // name for the default). A provider that cannot start leaves the utility
    // disabled, after one "CryptAcquireContext Error" report. `reporter`
    // defaults to writing to standard error; `key` defaults to the pair of
    // this run (made on the first signing).
    TCryptUtility(std::string containerName, std::string providerName, std::uint32_t providerType,
                  std::uint32_t flags, CryptErrorReporter reporter = {},
                  std::shared_ptr<const SigningKey> key = {});

    // True only when the file's trailer matches its content. A disabled
    // utility, or one whose provider fails during the check, answers false:
    // it did not check the file.
    bool VerifyFile(const std::filesystem::path& path);
    // The same check with the reason.
    SignatureCheck CheckFile(const std::filesystem::path& path);
    // The same check, begun: the trailer is read and its key taken now,
    // with their reports; the digest of the content is taken while the
    // caller goes on, until the pending check's Result().
    PendingSignatureCheck BeginCheckFile(const std::filesystem::path& path);

    // Writes a new trailer after the content, replacing an existing one.
    // The file is rewritten under a temporary name and renamed into place,
    // so its content is never damaged; false (file unchanged) on failure.
    // A file that cannot be opened for writing is left alone without a
    // report; crypto failures are reported.
    bool SignFile(const std::filesystem::path& path);

    // Writes the content without the trailer to `destination` (through a
    // temporary file and a rename). False on any failure, reporting nothing.
    bool CopyWithoutSignature(const std::filesystem::path& source,
                              const std::filesystem::path& destination);

    // The last error code a failing step recorded (0 = none).
    std::uint32_t LastError() const { return lastError_; }
    bool Enabled() const { return enabled_; }

private:
    friend class PendingSignatureCheck;
    std::vector<std::uint8_t> MakeTrailer(const Md5Digest& digest);
    void ReportError(bool fromErrno, std::uint32_t code, const char* caption);
    const SigningKey* Key();

    std::uint32_t lastError_ = 0;
    bool enabled_ = true;
    CryptErrorReporter reporter_;
    std::shared_ptr<const SigningKey> key_;
};

} // namespace slidebank
