/*
 * Builds an MD5 digest piece by piece and gives it as hexadecimal text. The Add methods start a
 * digest through EnsureHash when none is under way and otherwise continue it, until GetHashChars
 * or DestroyHash ends it. The context then moves from hash_ to spare_ and back for the next
 * digest, so one object serves many records without a new allocation each time.
 */
#include "core/integrity/data_hash_algorithm.h"

#include "platform/codepage.h"

namespace slidebank {

DataHashAlgorithm::DataHashAlgorithm() : provider_(EVP_MD_fetch(nullptr, "MD5", nullptr)) {}

DataHashAlgorithm::DataHashAlgorithm(Unavailable) {}

// hash_ is set only after the initialisation succeeded, so a non-null hash_ means a digest that
// can take bytes.
bool DataHashAlgorithm::EnsureHash() {
    if (hash_)
        return true;
    if (!provider_)
        return false;
    ossl::MdCtx ctx = spare_ ? std::move(spare_) : ossl::MdCtx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), provider_.get(), nullptr) != 1)
        return false;
    hash_ = std::move(ctx);
    return true;
}

bool DataHashAlgorithm::AddText(std::string_view utf8) {
    if (!EnsureHash())
        return false;
    // ASCII bytes are the same in both encodings and go in unconverted. Other texts differ: é is
    // C3 A9 in UTF-8 but E9 in Windows-1252.
    if (IsAsciiText(utf8))
        return EVP_DigestUpdate(hash_.get(), utf8.data(), utf8.size()) == 1;
    const std::string bytes = platform::Utf8ToCp1252(utf8);
    return EVP_DigestUpdate(hash_.get(), bytes.data(), bytes.size()) == 1;
}

bool DataHashAlgorithm::AddTexts(const std::string_view* texts, std::size_t count) {
    if (!EnsureHash())
        return false;
    gathered_.Clear();
    for (std::size_t i = 0; i < count; ++i)
        gathered_.AppendText(texts[i]);
    const std::string_view bytes = gathered_.Bytes();
    return EVP_DigestUpdate(hash_.get(), bytes.data(), bytes.size()) == 1;
}

// Drops a digest under way first, so bytes added earlier cannot mix in.
bool DataHashAlgorithm::DigestBytes(std::string_view bytes, char (&text)[32]) {
    DestroyHash();
    if (!EnsureHash() || EVP_DigestUpdate(hash_.get(), bytes.data(), bytes.size()) != 1)
        return false;
    return GetHashChars(text);
}

bool DataHashAlgorithm::AddStrings(const std::vector<std::string>& texts) {
    for (const auto& t : texts)
        if (!AddText(t))
            return false;
    return true;
}

bool DataHashAlgorithm::GetHashChars(char (&text)[32]) {
    if (!hash_)
        return false;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(hash_.get(), digest, &size) != 1 || size != 16)
        return false;
    DestroyHash();
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Each byte gives two characters: 0x3F becomes '3' (0x3F >> 4) and then 'F' (0x3F & 0x0F).
    for (unsigned int i = 0; i < size; ++i) {
        text[2 * i] = kHex[digest[i] >> 4];
        text[2 * i + 1] = kHex[digest[i] & 0x0F];
    }
    return true;
}

std::string DataHashAlgorithm::GetHashText() {
    char text[32];
    if (!GetHashChars(text))
        return {};
    return std::string(text, sizeof text);
}

// An empty list starts no digest and gives an empty text, while a list holding one empty string
// gives the digest of zero bytes.
std::string DataHashAlgorithm::HashStrings(const std::vector<std::string>& texts) {
    DestroyHash();
    AddStrings(texts);
    return GetHashText();
}

void DataHashAlgorithm::DestroyHash() {
    if (hash_)
        spare_ = std::move(hash_);
}

} // namespace slidebank
