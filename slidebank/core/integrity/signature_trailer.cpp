/*
 * Reads and builds the signed tail of a file. Reading works backwards: the last four bytes give
 * the body length, the body before them is loaded whole, and its key blob then tells how long the
 * signature is. A file that cannot be read gives nullopt, while one without a trailer still gives
 * a result, whose content length is the whole file. Building works in memory only and writes the
 * same fields front to back.
 */
#include "core/integrity/signature_trailer.h"

#include <cerrno>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "core/integrity/public_key_blob.h"

namespace slidebank {

namespace {

bool ReadAt(int fd, std::uint8_t* p, std::size_t n, std::uint64_t offset) {
    while (n > 0) {
        ssize_t got = ::pread(fd, p, n, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // End of file leaves errno untouched, so it is set here; callers rely on errno to
            // explain a nullopt.
            if (got == 0)
                errno = EIO;
            return false;
        }
        p += got;
        n -= std::size_t(got);
        offset += std::uint64_t(got);
    }
    return true;
}

void PutLengthField(std::vector<std::uint8_t>& out, std::size_t value) {
    out.push_back(std::uint8_t(value));
    out.insert(out.end(), 3, 0);
}

} // namespace

// Bytes 84, 0, 0, 0 give "84" and so 84, while 1, 0, 2, 0 give "12" and so 12, not a little-endian
// value.
std::optional<std::uint64_t> ReadKeyLengthField(std::span<const std::uint8_t, 4> field) {
    std::string digits;
    for (std::uint8_t b : field)
        if (b != 0)
            digits += std::to_string(b);
    if (digits.empty())
        return std::nullopt;
    return std::stoull(digits); // at most twelve digits
}

std::optional<TrailerLayout> ParseTrailerBody(std::span<const std::uint8_t> body) {
    if (body.size() < 8)
        return std::nullopt;
    auto k = ReadKeyLengthField(body.first<4>());
    // Compared at 64 bits before narrowing, since twelve digits can exceed a 32-bit size. The size
    // check above keeps the subtraction from wrapping.
    if (!k || *k > body.size() - 8)
        return std::nullopt;
    TrailerLayout layout;
    layout.keyLength = std::size_t(*k);
    auto info = InspectPublicKeyBlob(body.subspan(layout.keyOffset, layout.keyLength));
    if (!info)
        return std::nullopt;
    layout.signatureOffset = 8 + layout.keyLength;
    // The length comes from the key, not from the stored signature length field. With N = 156 and
    // K = 84 the signature starts at 92, leaving exactly 64 bytes.
    layout.signatureLength = info->modulusBytes;
    if (layout.signatureLength > body.size() - layout.signatureOffset)
        return std::nullopt;
    return layout;
}

std::vector<std::uint8_t> MakeTrailerBytes(std::span<const std::uint8_t> keyBlob,
                                           std::span<const std::uint8_t> signature) {
    if (keyBlob.empty() || signature.empty() || keyBlob.size() > 255 || signature.size() > 255)
        return {};
    std::vector<std::uint8_t> out;
    PutLengthField(out, keyBlob.size());
    out.insert(out.end(), keyBlob.begin(), keyBlob.end());
    PutLengthField(out, signature.size());
    out.insert(out.end(), signature.begin(), signature.end());
    // Taken before the four length bytes are appended, so N does not count itself.
    auto n = std::uint32_t(out.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(n >> (8 * i)));
    return out;
}

std::optional<FileTrailer> ReadFileTrailer(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return std::nullopt;
    }
    FileTrailer t;
    t.fileSize = std::uint64_t(st.st_size);
    t.contentLength = t.fileSize;
    if (t.fileSize < 4) {
        errno = EIO;
        return std::nullopt;
    }
    std::uint8_t last[4];
    if (!ReadAt(fd, last, 4, t.fileSize - 4))
        return std::nullopt;
    t.totalLength = std::int32_t(std::uint32_t(last[0]) | std::uint32_t(last[1]) << 8 |
                                 std::uint32_t(last[2]) << 16 | std::uint32_t(last[3]) << 24);
    // The lower bound is tested first, so a negative length never reaches the unsigned cast.
    if (t.totalLength < kMinTrailerLength || t.totalLength > kMaxTrailerLength ||
        std::uint64_t(t.totalLength) + 4 > t.fileSize)
        return t;
    t.lengthInRange = true;
    t.body.resize(std::size_t(t.totalLength));
    if (!ReadAt(fd, t.body.data(), t.body.size(), t.fileSize - 4 - t.body.size()))
        return std::nullopt;
    t.layout = ParseTrailerBody(t.body);
    // Only a body that parses shortens the content: a 1000-byte file with N = 156 has 840 bytes of
    // content.
    if (t.layout)
        t.contentLength = t.fileSize - 4 - t.body.size();
    return t;
}

} // namespace slidebank
