// Helpers shared by the integrity tests: a signing key made once per test
// program, a collector of reported errors and byte-level file helpers.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <openssl/evp.h>

#include "core/integrity/crypt_utility.h"

namespace integrity_test {

// The static sits in an inline function, so the test sources of one program share a single key. It
// is generated at the first call.
inline std::shared_ptr<const slidebank::SigningKey> TestKey() {
    static auto key = slidebank::SigningKey::Generate(512);
    return key;
}

struct Reports {
    std::vector<std::pair<std::string, std::string>> seen;
    // The callback captures this object's address, so the Reports must stay in place and outlive
    // whatever holds the callback.
    slidebank::CryptErrorReporter reporter() {
        return [this](const std::string& caption, const std::string& text) {
            seen.emplace_back(caption, text);
        };
    }
};

// Pass a key of your own to test signatures across different keys; otherwise utilities share
// TestKey().
inline slidebank::TCryptUtility
MakeUtility(Reports& reports, std::shared_ptr<const slidebank::SigningKey> key = TestKey()) {
    return slidebank::TCryptUtility(
        slidebank::TCryptUtility::kContainerName, slidebank::TCryptUtility::kProviderName,
        slidebank::TCryptUtility::kProviderType, 0, reports.reporter(), std::move(key));
}

inline slidebank::Md5Digest Md5(const std::string& bytes) {
    slidebank::Md5Digest d{};
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), d.data(), &n, EVP_md5(), nullptr);
    return d;
}

// The loop variable is unsigned because a negative char would index before the digits. Byte B5
// gives "b5".
inline std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

inline std::string AsString(const std::vector<std::uint8_t>& v) {
    return {v.begin(), v.end()};
}

// Lowest byte first, whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
inline std::string Le32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[std::size_t(i)] = char(v >> (8 * i));
    return s;
}

} // namespace integrity_test
