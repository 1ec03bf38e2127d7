#include "core/integrity/data_hash_algorithm.h"

#include "platform/codepage.h"

namespace slidebank {

DataHashAlgorithm::DataHashAlgorithm() : provider_(EVP_MD_fetch(nullptr, "MD5", nullptr)) {}

DataHashAlgorithm::DataHashAlgorithm(Unavailable) {}

bool DataHashAlgorithm::EnsureHash() {
    if (hash_)
        return true;
    if (!provider_)
        return false;
    ossl::MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), provider_.get(), nullptr) != 1)
        return false;
    hash_ = std::move(ctx);
    return true;
}

bool DataHashAlgorithm::AddText(std::string_view utf8) {
    if (!EnsureHash())
        return false;
    std::string bytes = platform::Utf8ToCp1252(utf8);
    return EVP_DigestUpdate(hash_.get(), bytes.data(), bytes.size()) == 1;
}

bool DataHashAlgorithm::AddStrings(const std::vector<std::string>& texts) {
    for (const auto& t : texts)
        if (!AddText(t))
            return false;
    return true;
}

std::string DataHashAlgorithm::GetHashText() {
    if (!hash_)
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(hash_.get(), digest, &size) != 1)
        return {};
    DestroyHash();
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0x0F];
    }
    return text;
}

std::string DataHashAlgorithm::HashStrings(const std::vector<std::string>& texts) {
    DestroyHash();
    AddStrings(texts);
    return GetHashText();
}

void DataHashAlgorithm::DestroyHash() {
    hash_.reset();
}

} // namespace slidebank
