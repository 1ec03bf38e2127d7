/*
 * Reads and writes settings files by section and key, with relative names placed in the profile
 * directory, and offers the same through C-style functions shaped like the Windows profile API.
 * Each call stands alone: it resolves the path, builds a MemIniFile and works on that. Reads turn
 * an IniError into a default or an empty list; writes hold the process mutex and the file lock
 * from before the load until after the save, and report failure as false.
 */
#include "platform/ini/profile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "ini_lock.h"
#include "platform/file_lock.h"
#include "platform/ini/ini_file.h"

namespace platform {
namespace {

// Drops one matching pair of quotes and leaves the blanks inside them. The size test keeps a lone
// quote whole; a value opening with " and closing with ' is unchanged.
std::string_view unquote(std::string_view v) {
    v = TrimBlanks(v);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

std::optional<std::string> readValue(std::string_view section, std::string_view key,
                                     const std::filesystem::path& file) {
    try {
        auto v = MemIniFile(ProfilePath(file)).document().Value(section, key);
        if (!v)
            return std::nullopt;
        return std::string(unquote(*v));
    } catch (const IniError&) {
        return std::nullopt;
    }
}

// `base` joined with `name` as the path operator joins a relative name,
// built as text: a settings read (every progress box makes one) would
// otherwise spend more on splitting paths into parts than on the file.
std::string joined(std::string base, std::string_view name) {
    if (!base.empty() && base.back() != '/')
        base += '/';
    base += name;
    return base;
}

// The first variable that is set and not empty wins. TARVINE_PROFILE_DIR names the directory
// itself; the other two are parents to which a folder is added.
std::string directoryText() {
    if (const char* dir = std::getenv("TARVINE_PROFILE_DIR"); dir && *dir)
        return dir;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return joined(config, "tarvine");
    const char* home = std::getenv("HOME");
    return joined(home && *home ? home : "", ".config/tarvine");
}

} // namespace

std::filesystem::path ProfileDirectory() {
    return directoryText();
}

std::filesystem::path ProfilePath(const std::filesystem::path& fileName) {
    if (fileName.is_absolute())
        return fileName;
    if (fileName.empty())
        return ProfileDirectory() / fileName;
    return joined(directoryText(), fileName.native());
}

std::string GetProfileString(std::string_view section, std::string_view key,
                             std::string_view defaultValue, const std::filesystem::path& file) {
    auto v = readValue(section, key, file);
    return v ? *v : std::string(defaultValue);
}

// Looser than MemIniFile::ReadInteger: leading digits are enough, so 12abc gives 12, and
// 99999999999 gives INT32_MAX instead of the default.
std::int32_t GetProfileInt(std::string_view section, std::string_view key,
                           std::int32_t defaultValue, const std::filesystem::path& file) {
    auto v = readValue(section, key, file);
    if (!v)
        return defaultValue;
    const char* p = v->c_str();
    char* end = nullptr;
    errno = 0;
    long long n = std::strtoll(p, &end, 10);
    if (end == p)
        return defaultValue;
    if (n > INT32_MAX)
        return INT32_MAX;
    if (n < INT32_MIN)
        return INT32_MIN;
    return std::int32_t(n);
}

// No key erases the section, a key without a value deletes the key, and both together set it.
// Deleting what is not there succeeds without a save.
bool WriteProfileString(std::string_view section, std::optional<std::string_view> key,
                        std::optional<std::string_view> value, const std::filesystem::path& file) {
    std::filesystem::path path = ProfilePath(file);
    // Mutex first, file lock second, in the same order as IniFile::change, so two threads cannot
    // wait on each other.
    std::lock_guard lock(detail::IniWriteMutex());
    try {
        if (!file.is_absolute()) {
            std::error_code ec;
            std::filesystem::create_directories(path.parent_path(), ec);
        }
        std::error_code missing;
        if ((!key || !value) && !std::filesystem::exists(path, missing))
            return true;
        FileUpdateLock fileLock(path);
        MemIniFile ini(path);
        bool changed = true;
        if (!key)
            changed = ini.document().EraseSection(section);
        else if (!value)
            changed = ini.document().DeleteKey(section, *key);
        else
            ini.WriteString(section, *key, *value);
        if (changed)
            ini.UpdateFile();
        return true;
    } catch (const IniError&) {
        return false;
    } catch (const std::system_error&) {
        return false;
    } catch (const std::invalid_argument&) {
        // SetValue throws this for text that would break the file's lines, such as a value with a
        // line break; EINVAL tells the caller it was the argument.
        errno = EINVAL;
        return false;
    }
}

std::vector<std::string> GetProfileSectionNames(const std::filesystem::path& file) {
    try {
        return MemIniFile(ProfilePath(file)).ReadSections();
    } catch (const IniError&) {
        return {};
    }
}

std::vector<std::string> GetProfileKeys(std::string_view section,
                                        const std::filesystem::path& file) {
    try {
        return MemIniFile(ProfilePath(file)).ReadSection(section);
    } catch (const IniError&) {
        return {};
    }
}

} // namespace platform

namespace {

// size counts the closing NUL: hello into 4 bytes leaves hel and returns 3. The early return keeps
// size - 1 from wrapping at zero.
DWORD copyText(std::string_view text, char* buffer, DWORD size) {
    if (!buffer || size == 0)
        return 0;
    std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return DWORD(n);
}

// Writes each name with its NUL and one more NUL to end the list: ab and cd need 7 bytes and
// return 6. With 6 bytes the first 4 are kept, two NULs follow and 4 is returned.
DWORD copyList(const std::vector<std::string>& names, char* buffer, DWORD size) {
    if (!buffer || size == 0)
        return 0;
    // One byte holds just a NUL, and size - 2 below would wrap.
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    std::string list;
    for (const auto& n : names) {
        list += n;
        list += '\0';
    }
    if (list.size() + 1 <= size) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        return DWORD(list.size());
    }
    std::memcpy(buffer, list.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

} // namespace

DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                              char* buffer, DWORD size, const char* fileName) {
    if (!fileName)
        return copyText("", buffer, size);
    if (!section)
        return copyList(platform::GetProfileSectionNames(fileName), buffer, size);
    if (!key)
        return copyList(platform::GetProfileKeys(section, fileName), buffer, size);
    return copyText(
        platform::GetProfileString(section, key, defaultValue ? defaultValue : "", fileName),
        buffer, size);
}

UINT GetPrivateProfileInt(const char* section, const char* key, INT defaultValue,
                          const char* fileName) {
    if (!section || !key || !fileName)
        return UINT(defaultValue);
    return UINT(platform::GetProfileInt(section, key, defaultValue, fileName));
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName) {
    if (!section || !fileName)
        return 0;
    // A null pointer must stay an empty optional, which asks for a deletion; an empty string is a
    // value to store.
    std::optional<std::string_view> k, v;
    if (key)
        k = key;
    if (value)
        v = value;
    return platform::WriteProfileString(section, k, v, fileName) ? 1 : 0;
}
