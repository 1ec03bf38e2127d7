/*
 * Hashes a text with MD5 over its code page 1252 bytes and returns the digest as upper-case
 * hexadecimal, throwing if the digest fails.
 */
#include "assay_sample.h"

#include "platform/codepage.h"

#include <openssl/evp.h>
#include <stdexcept>

namespace slidebank::sample {

std::string RecordChecksum(const std::string& utf8Concatenation) {
    // The encoding decides the result: an e with acute accent is C3 A9 in UTF-8 but the single
    // byte E9 here.
    const std::string bytes = platform::Utf8ToCp1252(utf8Concatenation);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 failed");
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned i = 0; i < n; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

} // namespace slidebank::sample
