/*
 * Makes or loads RSA key pairs through OpenSSL and uses them to sign and check finished MD5
 * digests. OpenSSL handles signatures most significant byte first while trailers store them the
 * other way round, so signing reverses its result and checking reverses it back. Failed OpenSSL
 * calls clear the library's error queue and come out as null, empty or -1.
 */
#include "core/integrity/signing_key.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "core/integrity/public_key_blob.h"

namespace slidebank {

std::shared_ptr<const SigningKey> SigningKey::ForThisRun() {
    // Initialised once even when several threads arrive together. A failed generation is kept as
    // well: later calls return the same null without another try.
    static const std::shared_ptr<const SigningKey> key = Generate(kDefaultBits);
    return key;
}

std::shared_ptr<const SigningKey> SigningKey::Generate(int bits) {
    ossl::PKeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), bits) <= 0 ||
        EVP_PKEY_keygen(ctx.get(), &key) <= 0) {
        ERR_clear_error();
        return nullptr;
    }
    return std::make_shared<const SigningKey>(ossl::PKey(key));
}

std::shared_ptr<const SigningKey> SigningKey::FromPem(const std::string& pem) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), int(pem.size())),
                                                  &BIO_free);
    EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    // Also reached with a null key, which EVP_PKEY_free accepts; a readable key of another type is
    // released here.
    if (!key || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
        EVP_PKEY_free(key);
        ERR_clear_error();
        return nullptr;
    }
    return std::make_shared<const SigningKey>(ossl::PKey(key));
}

std::vector<std::uint8_t> SigningKey::PublicKeyBlob() const {
    return PublicKeyBlobFromKey(key_.get());
}

std::vector<std::uint8_t> SigningKey::SignDigest(const Md5Digest& digest) const {
    ossl::PKeyCtx ctx(EVP_PKEY_CTX_new(key_.get(), nullptr));
    std::size_t length = 0;
    // Naming MD5 does not hash again: the input is taken as the finished digest and wrapped with
    // the MD5 identifier. The last call, with a null buffer, only asks for the buffer size.
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0 ||
        EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_md5()) <= 0 ||
        EVP_PKEY_sign(ctx.get(), nullptr, &length, digest.data(), digest.size()) <= 0) {
        ERR_clear_error();
        return {};
    }
    std::vector<std::uint8_t> signature(length);
    if (EVP_PKEY_sign(ctx.get(), signature.data(), &length, digest.data(), digest.size()) <= 0) {
        ERR_clear_error();
        return {};
    }
    // The first length is an upper bound, the second the real one. Trimming must precede the
    // reversal, or spare bytes would end up in front.
    signature.resize(length);
    return ReversedBytes(signature);
}

int VerifyDigestSignature(EVP_PKEY* publicKey, const Md5Digest& digest,
                          const std::vector<std::uint8_t>& storedSignature) {
    ossl::PKeyCtx ctx(EVP_PKEY_CTX_new(publicKey, nullptr));
    if (!ctx || EVP_PKEY_verify_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0 ||
        EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_md5()) <= 0) {
        ERR_clear_error();
        return -1;
    }
    auto signature = ReversedBytes(storedSignature);
    int rc = EVP_PKEY_verify(ctx.get(), signature.data(), signature.size(), digest.data(),
                             digest.size());
    // A mismatch can leave entries in the error queue too, so it is cleared whatever the result.
    ERR_clear_error();
    return rc == 1 ? 1 : rc == 0 ? 0 : -1;
}

} // namespace slidebank
