// The RSA key pair that signs trailers. A program run signs with one pair,
// made the first time it is needed (key generation is slow, so it happens
// once per process and only when something is signed).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/integrity/openssl_ptr.h"

namespace slidebank {

using Md5Digest = std::array<std::uint8_t, 16>;

class SigningKey {
public:
    // Bit length of the pairs a run makes (the provider default whose
    // trailers other installations read: 84-byte blob, 64-byte signature).
    static constexpr int kDefaultBits = 512;

    // The pair of this run, made on first use; null when generation failed.
    static std::shared_ptr<const SigningKey> ForThisRun();

    // A new pair of the given length; null on failure.
    static std::shared_ptr<const SigningKey> Generate(int bits);
    // A pair from a PEM private key (tests use fixed keys); null on failure.
    static std::shared_ptr<const SigningKey> FromPem(const std::string& pem);

    explicit SigningKey(ossl::PKey key) : key_(std::move(key)) {}

    // The public half as a trailer's key blob; empty on failure.
    std::vector<std::uint8_t> PublicKeyBlob() const;
    // PKCS#1 v1.5 signature of an MD5 digest, least significant byte first;
    // empty on failure.
    std::vector<std::uint8_t> SignDigest(const Md5Digest& digest) const;

    EVP_PKEY* get() const { return key_.get(); }

private:
    ossl::PKey key_;
};

// Checks a signature stored least significant byte first against an MD5
// digest: 1 matches, 0 does not, -1 the check itself failed.
int VerifyDigestSignature(EVP_PKEY* publicKey, const Md5Digest& digest,
                          const std::vector<std::uint8_t>& storedSignature);

} // namespace slidebank
