// The end of an assay file from outside: the trailer found there, if any,
// must lie inside the file, and its key must come apart cleanly.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/integrity/public_key_blob.h"
#include "core/integrity/signature_trailer.h"
#include "testsupport/fuzz_memfile.h"

namespace {

// Aborts, which the fuzzer records as a crash, when the key or signature leaves the body or the
// signature's length differs from the key's modulus.
void CheckLayout(const slidebank::TrailerLayout& layout, std::span<const std::uint8_t> body) {
    if (layout.keyOffset + layout.keyLength > body.size() ||
        layout.signatureOffset + layout.signatureLength > body.size())
        std::abort();
    const auto key = body.subspan(layout.keyOffset, layout.keyLength);
    const auto info = slidebank::InspectPublicKeyBlob(key);
    if (!info || info->modulusBytes != layout.signatureLength)
        std::abort();
    // The result does not matter, since a well-formed blob may still hold an unusable key; the
    // call just has to return.
    slidebank::PublicKeyFromBlob(key);
}

} // namespace

// Feeds the same input to the parsers in memory and then, as a file, to ReadFileTrailer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (size >= 4)
        slidebank::ReadKeyLengthField(bytes.first<4>());
    if (const auto layout = slidebank::ParseTrailerBody(bytes))
        CheckLayout(*layout, bytes);

    const testsupport::FuzzMemFile file(data, size);
    const auto trailer = slidebank::ReadFileTrailer(file.fd());
    // Inputs that ReadFileTrailer refuses, such as ones under 4 bytes, end here.
    if (!trailer)
        return 0;
    if (trailer->fileSize != size || trailer->contentLength > size)
        std::abort();
    if (trailer->layout) {
        // Content, body and the 4-byte length field must add up to the whole file: 100 + 196 + 4
        // for a 300-byte input.
        if (trailer->contentLength + trailer->body.size() + 4 != size)
            std::abort();
        CheckLayout(*trailer->layout, trailer->body);
    }
    return 0;
}
