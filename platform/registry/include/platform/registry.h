// The registry: keys with typed values in two hive files, the current
// user's and the machine's, and the classes view merged from both.
//
// Hive files (our own text format) lie under a root folder:
//   $TARVINE_REGISTRY_ROOT/HKCU.hive and $TARVINE_REGISTRY_ROOT/HKLM.hive
// when that variable is set, else
//   user:    $XDG_CONFIG_HOME/tarvine/registry/HKCU.hive (~/.config when unset)
//   machine: /etc/tarvine/registry/HKLM.hive
// A hive decides which libraries are loaded, so a hive file, and the folder
// holding it, that is writable by group or others, or owned by someone other
// than the user or root, is refused (ERROR_ACCESS_DENIED) and never read.
// A missing hive is empty; the user's folder is created (0700) on the first
// write, and hives are written 0600 (user) or 0644 (machine) through an
// atomic replace, under a lock file beside them.
//
// Key paths are "\"-separated, names compare without case (ASCII) and keep
// the spelling they were created with. The classes view (ClassesRoot) shows
// HKCU\Software\Classes over HKLM\Software\Classes: a key exists when it
// exists in either, a value is the user's when the user has it, and
// enumerations list the union. Writes to it go to the user's tree when the
// key exists there, else to the machine's (where a user who may not write
// the machine hive gets ERROR_ACCESS_DENIED, as an unprivileged
// registration should).
//
// Every operation returns an error code of winreg.h (ERROR_SUCCESS = 0).
#pragma once

#include "platform/platform_export.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/wintypes.h"

namespace platform {
namespace TARVINE_PLATFORM_EXPORT registry {

enum class Hive { CurrentUser, LocalMachine, ClassesRoot };

struct Value {
    DWORD type = 0;   // REG_SZ, REG_DWORD, ...
    std::string data; // REG_SZ and REG_EXPAND_SZ: UTF-8 text without a
                      // terminating null; REG_DWORD: 4 bytes little-endian;
                      // other types: the bytes as given
    static Value String(std::string_view text);
    static Value Dword(DWORD v);
    friend bool operator==(const Value&, const Value&) = default;
};

// The file behind a hive (CurrentUser or LocalMachine).
std::filesystem::path HivePath(Hive hive);

LONG KeyExists(Hive hive, std::string_view path); // ERROR_SUCCESS or ERROR_FILE_NOT_FOUND
// Creates the key and its missing parents; `created` tells whether the key
// itself is new.
LONG CreateKey(Hive hive, std::string_view path, bool* created = nullptr);
// Without `recursive` a key that has sub-keys is not deleted
// (ERROR_ACCESS_DENIED). The root of a hive cannot be deleted.
LONG DeleteKey(Hive hive, std::string_view path, bool recursive = false);
// Sub-key names, sorted without case.
LONG SubKeys(Hive hive, std::string_view path, std::vector<std::string>& names);
// Values in the order they were first set; "" is the key's unnamed value.
LONG Values(Hive hive, std::string_view path, std::vector<std::pair<std::string, Value>>& values);
LONG GetValue(Hive hive, std::string_view path, std::string_view name, Value& value);
LONG SetValue(Hive hive, std::string_view path, std::string_view name, const Value& value);
LONG DeleteValue(Hive hive, std::string_view path, std::string_view name);

// Typed reads: the value when it exists and has the type, else nothing.
std::optional<std::string> GetString(Hive hive, std::string_view path, std::string_view name);
std::optional<DWORD> GetDword(Hive hive, std::string_view path, std::string_view name);

} // namespace registry
} // namespace platform
