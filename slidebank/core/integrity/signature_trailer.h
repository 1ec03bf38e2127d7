// The signature trailer after an assay file's content:
//
//   offset      size  field
//   0           4     key length K: K in the first byte, then three zero bytes
//   4           K     public-key blob of the signing pair
//   4 + K       4     signature length S: S in the first byte, then zeros
//   8 + K       S     signature of the MD5 of the content
//   N           4     total length N of the body (the fields above), int32 LE
//
// With 512-bit keys K = 84, S = 64, N = 156 and the trailer is 160 bytes. A
// total length outside 1..1000 means the file has no trailer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace slidebank {

inline constexpr std::int32_t kMinTrailerLength = 1;
inline constexpr std::int32_t kMaxTrailerLength = 1000;

// The key-length field as readers have always read it: the decimal texts of
// its non-zero bytes joined first to last and read as one number (for every
// field a signer writes, the first byte). nullopt when all four are zero.
std::optional<std::uint64_t> ReadKeyLengthField(std::span<const std::uint8_t, 4> field);

// Where the parts of a trailer body lie.
struct TrailerLayout {
    std::size_t keyOffset = 4;
    std::size_t keyLength = 0;       // K
    std::size_t signatureOffset = 0; // 8 + K
    std::size_t signatureLength = 0; // the key's modulus length
};

// Parses a body of N bytes. A body counts as a trailer only when its key is a
// well-formed public-key blob of length K and blob, signature and both length
// fields fit inside the body (K + S + 8 <= N, S being the key's modulus
// length); otherwise nullopt. Never reads outside `body`.
std::optional<TrailerLayout> ParseTrailerBody(std::span<const std::uint8_t> body);

// The body for a key blob and a signature, and the four bytes of N after it;
// empty when either is longer than a one-byte length field can say.
std::vector<std::uint8_t> MakeTrailerBytes(std::span<const std::uint8_t> keyBlob,
                                           std::span<const std::uint8_t> signature);

// Reads the total-length field at the end of an open file and the body before
// it. `contentLength` is the size of everything before the trailer; without a
// recognisable trailer it is the whole file.
struct FileTrailer {
    std::uint64_t fileSize = 0;
    std::uint64_t contentLength = 0;
    std::int32_t totalLength = 0; // N as stored (0 when the file is shorter than 4 bytes)
    bool lengthInRange = false;   // N within 1..1000 and N + 4 bytes present
    std::vector<std::uint8_t> body;
    std::optional<TrailerLayout> layout; // set when the body is a trailer
};

// nullopt when the file cannot be examined (errno tells why) or is shorter
// than the total-length field.
std::optional<FileTrailer> ReadFileTrailer(int fd);

} // namespace slidebank
