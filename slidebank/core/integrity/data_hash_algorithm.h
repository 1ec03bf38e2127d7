// The MD5 digest of a record's field texts, as 32 upper-case hexadecimal
// characters. Texts are UTF-8 inside the program; the digest is taken over
// their Windows-1252 bytes, the form in which stored checksums were made.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/integrity/openssl_ptr.h"
#include "core/integrity/record_text.h"

namespace slidebank {

class DataHashAlgorithm {
public:
    DataHashAlgorithm(); // takes MD5 from the crypto library
    struct Unavailable {};
    // A hash object whose provider could not start: every digest text is
    // empty (used to show how callers cope).
    explicit DataHashAlgorithm(Unavailable);
    DataHashAlgorithm(const DataHashAlgorithm&) = delete;
    DataHashAlgorithm& operator=(const DataHashAlgorithm&) = delete;

    bool HasProvider() const { return provider_ != nullptr; }

    // True when a digest is under way or a new one could be started.
    bool EnsureHash();
    // Adds the text's bytes (nothing for an empty text) to the digest.
    bool AddText(std::string_view utf8);
    // The digest as 32 characters of "0123456789ABCDEF" written at `text`,
    // high nibble first; ends the digest. False, with nothing written, when
    // there is none.
    bool GetHashChars(char (&text)[32]);
    // The texts one after the other, as one piece: the digest is the same
    // as that of AddText for each.
    bool AddTexts(const std::string_view* texts, std::size_t count);
    // A new digest of bytes already in Windows-1252 (RecordText's), written
    // as GetHashChars writes it; false, with nothing written, when there is
    // none.
    bool DigestBytes(std::string_view bytes, char (&text)[32]);
    // AddText for each string in order, stopping at the first failure.
    bool AddStrings(const std::vector<std::string>& texts);
    // The digest as 32 characters of "0123456789ABCDEF", high nibble first;
    // ends the digest. Empty when there is none.
    std::string GetHashText();
    // A new digest of the strings, as text.
    std::string HashStrings(const std::vector<std::string>& texts);
    void DestroyHash();

private:
    ossl::Md provider_;
    ossl::MdCtx hash_;
    // The context of the last ended digest, kept for the next one as it is
    // (a new digest starts it over): a table walk starts one digest per
    // record, and a reset would free and make the provider's state again.
    ossl::MdCtx spare_;
    RecordText gathered_; // AddTexts' bytes, its buffer kept between records
};

} // namespace slidebank
