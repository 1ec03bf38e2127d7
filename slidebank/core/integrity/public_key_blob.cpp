/*
 * Converts RSA public keys between OpenSSL key objects and the little-endian blob. Reading goes
 * through InspectPublicKeyBlob first, so the offsets and sizes used afterwards rest on its checks.
 * Writing emits the same layout field by field. Rejected input and failed OpenSSL calls give an
 * empty or null result.
 */
#include "core/integrity/public_key_blob.h"

#include <algorithm>

#include <openssl/core_names.h>

namespace slidebank {

namespace {

constexpr std::uint8_t kPublicKeyBlobType = 6;
constexpr std::uint8_t kBlobVersion = 2;
constexpr std::uint32_t kRsaSignAlgorithm = 0x2400;
constexpr std::uint32_t kRsaKeyExchangeAlgorithm = 0xA400;
constexpr std::uint32_t kRsa1Magic = 0x31415352; // "RSA1"

// Widening each byte before its shift keeps the top byte out of a signed int's sign bit. The bytes
// 52 53 41 31 give 0x31415352.
std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

} // namespace

std::optional<PublicKeyBlobInfo> InspectPublicKeyBlob(std::span<const std::uint8_t> blob) {
    if (blob.size() < kPublicKeyBlobHeaderSize)
        return std::nullopt;
    const std::uint8_t* p = blob.data();
    std::uint32_t algorithm = Le32(p + 4);
    // Both RSA algorithm identifiers are accepted here, while PublicKeyBlobFromKey writes only
    // 0x2400.
    if (p[0] != kPublicKeyBlobType || p[1] != kBlobVersion || p[2] != 0 || p[3] != 0 ||
        (algorithm != kRsaSignAlgorithm && algorithm != kRsaKeyExchangeAlgorithm) ||
        Le32(p + 8) != kRsa1Magic)
        return std::nullopt;
    PublicKeyBlobInfo info;
    info.bitLength = Le32(p + 12);
    info.exponent = Le32(p + 16);
    if (info.bitLength < 384 || info.bitLength > 16384 || info.exponent == 0)
        return std::nullopt;
    // Rounds up to whole bytes: 1024 bits give 128 and a blob of 148 bytes, 1025 bits give 129.
    // The range check above keeps the addition from wrapping.
    info.modulusBytes = (info.bitLength + 7) / 8;
    if (blob.size() != kPublicKeyBlobHeaderSize + info.modulusBytes)
        return std::nullopt;
    return info;
}

std::vector<std::uint8_t> PublicKeyBlobFromKey(EVP_PKEY* key) {
    if (!key || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA)
        return {};
    // Given a null pointer, OpenSSL allocates the number and the caller owns it. A failed call
    // leaves null, which the test below catches.
    BIGNUM* rawN = nullptr;
    BIGNUM* rawE = nullptr;
    EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &rawN);
    EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &rawE);
    ossl::Bn n(rawN), e(rawE);
    // The 32-bit limit lets the exponent fit its field without truncation.
    if (!n || !e || BN_num_bits(e.get()) > 32)
        return {};
    auto bits = std::uint32_t(BN_num_bits(n.get()));
    std::size_t modulusBytes = (bits + 7) / 8;

    std::vector<std::uint8_t> blob{kPublicKeyBlobType, kBlobVersion, 0, 0};
    PutLe32(blob, kRsaSignAlgorithm);
    PutLe32(blob, kRsa1Magic);
    PutLe32(blob, bits);
    PutLe32(blob, std::uint32_t(BN_get_word(e.get())));
    blob.resize(kPublicKeyBlobHeaderSize + modulusBytes);
    if (BN_bn2lebinpad(n.get(), blob.data() + kPublicKeyBlobHeaderSize, int(modulusBytes)) < 0)
        return {};
    return blob;
}

ossl::PKey PublicKeyFromBlob(std::span<const std::uint8_t> blob) {
    auto info = InspectPublicKeyBlob(blob);
    if (!info)
        return nullptr;
    ossl::Bn n(
        BN_lebin2bn(blob.data() + kPublicKeyBlobHeaderSize, int(info->modulusBytes), nullptr));
    ossl::Bn e(BN_new());
    if (!n || !e || !BN_set_word(e.get(), info->exponent) || BN_is_zero(n.get()))
        return nullptr;
    // The builder refers to n and e until OSSL_PARAM_BLD_to_param copies them, so both must
    // outlive that call.
    ossl::ParamBld bld(OSSL_PARAM_BLD_new());
    if (!bld || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) ||
        !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get()))
        return nullptr;
    ossl::Params params(OSSL_PARAM_BLD_to_param(bld.get()));
    ossl::PKeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
        EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0)
        return nullptr;
    return ossl::PKey(key);
}

std::vector<std::uint8_t> ReversedBytes(std::span<const std::uint8_t> bytes) {
    return std::vector<std::uint8_t>(bytes.rbegin(), bytes.rend());
}

} // namespace slidebank
