/*
 * Turns error numbers into what a user or caller can work with, in two independent steps.
 * CryptErrorText looks a Windows code up in a fixed table and falls back to a numbered message.
 * FileErrorCode goes the other way round, from a POSIX errno to the nearest of a few Windows-style
 * codes, so that file failures can be reported in the same number space.
 */
#include "core/integrity/crypt_errors.h"

#include <cerrno>
#include <cstdio>

namespace slidebank {

namespace {

struct ErrorText {
    // Unsigned, so that codes such as 0x80090016 compare equal as written, without sign
    // conversion.
    std::uint32_t code;
    const char* text;
};

// Searched from the top, so the order is free, but with a repeated code only the first entry would
// be found.
constexpr ErrorText kTexts[] = {
    {8, "The operating system ran out of memory during the operation."},
    {87, "One of the parameters contains an invalid value. This is most often an illegal pointer."},
    {0x80090006,
     "The provider DLL signature did not verify correctly. Either the DLL or the digital "
     "signature has been tampered with."},
    {0x80090009, "The dwFlags parameter has an illegal value."},
    {0x8009000E, "The CSP ran out of memory during the operation."},
    {0x8009000F, "The dwFlags parameter is CRYPT_NEWKEYSET, but the key container already exists."},
    {0x80090014,
     "The value of the dwProvType parameter is out of range. All provider types must be "
     "from 1 to 999, inclusive."},
    {0x80090016, "The Registry entry for the key container could not be opened and may not exist."},
    {0x80090017, "No Registry entry exists for the provider type specified by dwProvType."},
    {0x80090018,
     "The Registry entry for the provider type specified by dwProvType is corrupt. This error may "
     "relate to either the user default CSP list or the machine default CSP list. See the section "
     "System Administration for details about CryptoAPI's Registry usage."},
    {0x80090019, "No Registry entry exists in the HKEY_CURRENT_USER window for the key container "
                 "specified by pszContainer."},
    {0x8009001A, "The Registry entry for the pszContainer key container was found (in the "
                 "HKEY_CURRENT_USER window), but is corrupt. See the section System Administration "
                 "for details about CryptoAPI's Registry usage."},
    {0x8009001B, "The provider type specified by dwProvType does not match the provider type found "
                 "in the Registry. Note that this error can only occur when pszProvider specifies "
                 "an actual CSP name."},
    {0x8009001C, "An error occurred while loading the DLL file image, prior to verifying its "
                 "signature."},
    {0x8009001D, "The provider DLL file could not be loaded, and may not exist. If it exists, then "
                 "the file is not a valid DLL."},
    {0x8009001E, "The provider DLL file does not exist or is not on the current path."},
    {0x8009001F, "The pszContainer or pszProvider parameter is set to an illegal value."},
};

} // namespace

std::string CryptErrorText(std::uint32_t code) {
    for (const auto& t : kTexts)
        if (t.code == code)
            return t.text;
    // Room for the longest result: 15 characters of lead text, up to 11 for the number, the full
    // stop and the terminating zero make 28.
    char buf[48];
    // The number is shown as a signed 32-bit value: 0x80090005, which has no entry, reads "Unknown
    // error: -2146893819." Going straight to long would print it as positive where long has 64
    // bits.
    std::snprintf(buf, sizeof buf, "Unknown error: %ld.", long(std::int32_t(code)));
    return buf;
}

// Several errno values share one code, so the original cause cannot be recovered from the answer.
std::uint32_t FileErrorCode(int errnoValue) {
    switch (errnoValue) {
    case ENOENT:
    // A path that runs through something other than a folder is reported like a missing file.
    case ENOTDIR:
        return crypt_error::kFileNotFound;
    case EACCES:
    case EPERM:
    // A read-only file system counts as refused access, not as a fault of the disk.
    case EROFS:
        return crypt_error::kAccessDenied;
    case ENOMEM:
        return crypt_error::kNotEnoughMemory;
    case ENOSPC:
    // An exhausted quota counts as a full disk.
    case EDQUOT:
        return crypt_error::kDiskFull;
    case EINVAL:
        return crypt_error::kInvalidParameter;
    // Everything not listed ends here, EIO as well as 0, so call this only after a failure.
    default:
        return crypt_error::kReadFault;
    }
}

} // namespace slidebank
