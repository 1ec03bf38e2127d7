// Error codes that the signature utility records, in the numbering of the
// platform whose files it reads and writes, and the texts shown for them.
#pragma once

#include <cstdint>
#include <string>

namespace slidebank {

namespace crypt_error {
inline constexpr std::uint32_t kFileNotFound = 2;
inline constexpr std::uint32_t kAccessDenied = 5;
inline constexpr std::uint32_t kNotEnoughMemory = 8;
inline constexpr std::uint32_t kOutOfMemory = 14;
inline constexpr std::uint32_t kWriteFault = 29;
inline constexpr std::uint32_t kReadFault = 30;
inline constexpr std::uint32_t kInvalidParameter = 87;
inline constexpr std::uint32_t kDiskFull = 112;
inline constexpr std::uint32_t kBadKey = 0x80090003;
inline constexpr std::uint32_t kBadSignature = 0x80090006;
inline constexpr std::uint32_t kNoMemory = 0x8009000E;
inline constexpr std::uint32_t kBadProviderType = 0x80090014;
inline constexpr std::uint32_t kProviderTypeNotDefined = 0x80090017;
inline constexpr std::uint32_t kProviderDllNotFound = 0x8009001E;
inline constexpr std::uint32_t kInternalError = 0x8009001D; // the provider's library failed
} // namespace crypt_error

// The explanation shown for a code; codes without one give
// "Unknown error: <code as a signed 32-bit number>.".
std::string CryptErrorText(std::uint32_t code);

// The code recorded for a failed file operation with the given errno.
std::uint32_t FileErrorCode(int errnoValue);

} // namespace slidebank
