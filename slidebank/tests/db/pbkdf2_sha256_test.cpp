// The password verifier's key derivation: byte for byte the PBKDF2 of
// OpenSSL and of Python's hashlib, over passwords on both sides of the HMAC
// block size, empty and long salts, one and many rounds, and key lengths
// that end inside a block or span several.
#include "core/db/pbkdf2_sha256.h"

#include <testsupport/testsupport.h>

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <string>
#include <vector>

namespace pbkdf2_sha256_test {

struct DerivationCase {
    std::string password;
    std::string salt;
    std::uint32_t iterations;
    std::size_t keyBytes;
};

std::vector<DerivationCase> DerivationCases() {
    std::string binarySalt;
    for (int i = 0; i < 16; ++i)
        binarySalt += char(0xF0 ^ (i * 37));
    return {
        {"morsand", binarySalt, 100000, 32}, // as every stored verifier
        {"", "", 1, 32},
        {"passwd", "salt", 1, 64},
        {"Kestrel7", binarySalt, 2, 1},
        {std::string(64, 'k'), binarySalt, 3, 33}, // key exactly one HMAC block
        {std::string(65, 'k'), binarySalt, 3, 33}, // key hashed first
        {"P\xC3\xA4sswort \xE2\x82\xAC", std::string(100, 's'), 1000, 100},
        {std::string("nul\0inside", 10), std::string("\0\0", 2), 7, 32},
    };
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::vector<std::uint8_t> Derived(const DerivationCase& c) {
    const auto* salt = reinterpret_cast<const std::uint8_t*>(c.salt.data());
    return slidebank::db::Pbkdf2HmacSha256(c.password, {salt, c.salt.size()}, c.iterations,
                                           c.keyBytes);
}

TEST(Pbkdf2Sha256, MatchesOpenSsl) {
    for (const auto& c : DerivationCases()) {
        std::vector<std::uint8_t> expected(c.keyBytes);
        ASSERT_EQ(PKCS5_PBKDF2_HMAC(c.password.data(), int(c.password.size()),
                                    reinterpret_cast<const unsigned char*>(c.salt.data()),
                                    int(c.salt.size()), int(c.iterations), EVP_sha256(),
                                    int(c.keyBytes), expected.data()),
                  1);
        EXPECT_EQ(Hex(Derived(c)), Hex(expected)) << c.iterations << " " << c.keyBytes;
    }
}

TEST(Pbkdf2Sha256, MatchesPythonHashlib) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    std::vector<std::string> args;
    std::string ours;
    for (const auto& c : DerivationCases()) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(c.password.data());
        const auto* s = reinterpret_cast<const std::uint8_t*>(c.salt.data());
        args.push_back(Hex({p, p + c.password.size()}));
        args.push_back(Hex({s, s + c.salt.size()}));
        args.push_back(std::to_string(c.iterations));
        args.push_back(std::to_string(c.keyBytes));
        ours += Hex(Derived(c)) + "\n";
    }
    const auto result = testsupport::runPython(
        "import hashlib, sys\n"
        "a = sys.argv[1:]\n"
        "for i in range(0, len(a), 4):\n"
        "    print(hashlib.pbkdf2_hmac('sha256', bytes.fromhex(a[i]), bytes.fromhex(a[i + 1]),\n"
        "                              int(a[i + 2]), int(a[i + 3])).hex())\n",
        args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, ours);
}

} // namespace pbkdf2_sha256_test
