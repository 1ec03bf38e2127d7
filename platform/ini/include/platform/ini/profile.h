// Private profile files: one call per read or write, each opening the file,
// doing its work and closing it again (through MemIniFile, so a write keeps
// everything it does not touch and is atomic; writes take a FileUpdateLock,
// so concurrent writers in several processes lose nothing).
//
// A file named by a relative path lies in the profile folder, our stand-in
// for the system folder such files default to: $TARVINE_PROFILE_DIR, else
// $XDG_CONFIG_HOME/tarvine (XDG_CONFIG_HOME defaulting to ~/.config). That
// folder is created on the first write; other folders must exist.
//
// Values read this way lose their surrounding blanks and one pair of
// enclosing quotes ("a b" or 'a b'), as profile readers have always done; the
// ini objects of ini_file.h keep values as written.
#pragma once

#include "platform/platform_export.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wintypes.h"

namespace TARVINE_PLATFORM_EXPORT platform {

std::filesystem::path ProfileDirectory();
// The file a profile call with this name reaches.
std::filesystem::path ProfilePath(const std::filesystem::path& fileName);

// The value, or `defaultValue` when the file, section or key is missing. A
// key that is present with an empty value reads as empty.
std::string GetProfileString(std::string_view section, std::string_view key,
                             std::string_view defaultValue, const std::filesystem::path& file);
// The leading decimal digits (with an optional sign) of the value; the
// default when the key is missing or its value does not start with a number.
std::int32_t GetProfileInt(std::string_view section, std::string_view key,
                           std::int32_t defaultValue, const std::filesystem::path& file);
// With a key and a value: sets it. Without a value: deletes the key. Without
// a key: deletes the whole section. False (with errno set) when the file
// could not be written or the names cannot be stored.
bool WriteProfileString(std::string_view section, std::optional<std::string_view> key,
                        std::optional<std::string_view> value, const std::filesystem::path& file);

std::vector<std::string> GetProfileSectionNames(const std::filesystem::path& file);
std::vector<std::string> GetProfileKeys(std::string_view section,
                                        const std::filesystem::path& file);

} // namespace platform

// The same behind the desktop API's C signatures, for ported code. Texts are
// UTF-8 and null-terminated.
//
// GetPrivateProfileString copies the value (or default; a null default is
// "") into `buffer`, cut to size - 1 characters, and returns the number of
// characters copied. A null key lists the section's keys, a null section the
// file's sections, each name followed by a null and the list by one more;
// a list that does not fit is cut and size - 2 returned.
TARVINE_PLATFORM_EXPORT DWORD GetPrivateProfileString(const char* section, const char* key,
                                                      const char* defaultValue, char* buffer,
                                                      DWORD size, const char* fileName);
TARVINE_PLATFORM_EXPORT UINT GetPrivateProfileInt(const char* section, const char* key,
                                                  INT defaultValue, const char* fileName);
// A null key deletes the section, a null value the key; nonzero on success.
TARVINE_PLATFORM_EXPORT BOOL WritePrivateProfileString(const char* section, const char* key,
                                                       const char* value, const char* fileName);
