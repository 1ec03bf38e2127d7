/*
 * Derives a PBKDF2 key of any requested length from a password and a salt. The constructor of the
 * key states hashes the padded password once for the inner and once for the outer HMAC hash; the
 * derivation then copies these two states for each HMAC instead of hashing the key again. Output
 * is built in blocks of 32 bytes, each the XOR of all its rounds, and the key material and work
 * buffers are wiped with OPENSSL_cleanse.
 */
#include "core/db/pbkdf2_sha256.h"

#include <algorithm>
#include <array>

#include <openssl/crypto.h>
#include <openssl/sha.h>

// The SHA-256 context functions are the only way to copy a hash state
// without an allocation; they are deprecated in favour of EVP, not removed.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace slidebank::db {

namespace {

using Sha256Block = std::array<std::uint8_t, SHA256_DIGEST_LENGTH>;

// The HMAC key hashed into the inner and outer states once.
struct Pbkdf2HmacKeyStates {
    SHA256_CTX inner;
    SHA256_CTX outer;

    explicit Pbkdf2HmacKeyStates(std::string_view password) {
        std::array<std::uint8_t, SHA256_CBLOCK> key{};
        // HMAC needs a key of exactly one 64-byte block: a longer password is replaced by its
        // 32-byte hash, a shorter one is copied, and the zero fill of the array supplies the rest.
        if (password.size() > key.size())
            SHA256(reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                   key.data());
        else
            std::copy(password.begin(), password.end(), key.begin());
        std::array<std::uint8_t, SHA256_CBLOCK> pad{};
        for (std::size_t i = 0; i < pad.size(); ++i)
            pad[i] = key[i] ^ 0x36;
        SHA256_Init(&inner);
        SHA256_Update(&inner, pad.data(), pad.size());
        for (std::size_t i = 0; i < pad.size(); ++i)
            pad[i] = key[i] ^ 0x5c;
        SHA256_Init(&outer);
        SHA256_Update(&outer, pad.data(), pad.size());
        OPENSSL_cleanse(key.data(), key.size());
        OPENSSL_cleanse(pad.data(), pad.size());
    }
    ~Pbkdf2HmacKeyStates() {
        OPENSSL_cleanse(&inner, sizeof inner);
        OPENSSL_cleanse(&outer, sizeof outer);
    }
    // A copy would be a second set of key states in memory, so there is just one, wiped by its
    // destructor.
    Pbkdf2HmacKeyStates(const Pbkdf2HmacKeyStates&) = delete;
    Pbkdf2HmacKeyStates& operator=(const Pbkdf2HmacKeyStates&) = delete;

    // HMAC of a message given as the inner state already fed with it.
    void Finish(SHA256_CTX& fed, Sha256Block& mac) const {
        // This uses up `fed`, so the caller must reload it from `inner` before the next message.
        // The inner digest passes through `mac`, which the outer digest then overwrites.
        SHA256_Final(mac.data(), &fed);
        SHA256_CTX ctx = outer;
        SHA256_Update(&ctx, mac.data(), mac.size());
        SHA256_Final(mac.data(), &ctx);
    }
};

} // namespace

std::vector<std::uint8_t> Pbkdf2HmacSha256(std::string_view password,
                                           std::span<const std::uint8_t> salt,
                                           std::uint32_t iterations, std::size_t keyBytes) {
    const Pbkdf2HmacKeyStates key(password);
    std::vector<std::uint8_t> derived(keyBytes);
    Sha256Block u{};
    Sha256Block t{};
    SHA256_CTX ctx;
    // Blocks count from 1 as the RFC asks. For 40 bytes the loop runs twice: block 1 fills bytes 0
    // to 31, block 2 gives its first 8 bytes to 32 to 39.
    for (std::uint32_t index = 1; (index - 1) * u.size() < keyBytes; ++index) {
        const std::uint8_t counter[4] = {std::uint8_t(index >> 24), std::uint8_t(index >> 16),
                                         std::uint8_t(index >> 8), std::uint8_t(index)};
        ctx = key.inner;
        SHA256_Update(&ctx, salt.data(), salt.size());
        SHA256_Update(&ctx, counter, sizeof counter);
        key.Finish(ctx, u);
        t = u;
        // The first round was done above with salt and counter, so this loop adds iterations - 1
        // more.
        for (std::uint32_t round = 1; round < iterations; ++round) {
            ctx = key.inner;
            SHA256_Update(&ctx, u.data(), u.size());
            key.Finish(ctx, u);
            for (std::size_t i = 0; i < t.size(); ++i)
                t[i] ^= u[i];
        }
        const std::size_t at = (index - 1) * u.size();
        std::copy_n(t.begin(), std::min(t.size(), keyBytes - at),
                    derived.begin() + std::ptrdiff_t(at));
    }
    OPENSSL_cleanse(&ctx, sizeof ctx);
    OPENSSL_cleanse(u.data(), u.size());
    OPENSSL_cleanse(t.data(), t.size());
    return derived;
}

} // namespace slidebank::db

#pragma GCC diagnostic pop
