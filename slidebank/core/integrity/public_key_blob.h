// The public-key blob that signature trailers carry: an 8-byte blob header
// (type 6 = public key, version 2, reserved 0, algorithm 0x2400 = RSA
// signature), a 12-byte RSA record ("RSA1", bit length, public exponent, all
// little-endian) and the modulus, least significant byte first.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/integrity/openssl_ptr.h"

namespace slidebank {

inline constexpr std::size_t kPublicKeyBlobHeaderSize = 20;

struct PublicKeyBlobInfo {
    std::uint32_t bitLength = 0;
    std::uint32_t exponent = 0;
    std::size_t modulusBytes = 0; // (bitLength + 7) / 8
};

// Checks the blob's layout: header fields, "RSA1", a bit length from 384 to
// 16384, a non-zero exponent and exactly as many modulus bytes as the bit
// length asks for. Nothing outside `blob` is read.
std::optional<PublicKeyBlobInfo> InspectPublicKeyBlob(std::span<const std::uint8_t> blob);

// The blob of an RSA key; empty when the key is not RSA or its exponent does
// not fit 32 bits.
std::vector<std::uint8_t> PublicKeyBlobFromKey(EVP_PKEY* key);

// The RSA public key a well-formed blob holds; null otherwise.
ossl::PKey PublicKeyFromBlob(std::span<const std::uint8_t> blob);

// Signatures are stored least significant byte first, the reverse of the
// big-endian octet string that PKCS#1 defines.
std::vector<std::uint8_t> ReversedBytes(std::span<const std::uint8_t> bytes);

} // namespace slidebank
