// A file-backed registry: one folder per key under the registry root
// ($TARVINE_REGISTRY_ROOT, else the user's configuration folder), one file
// per value ("<name>.sz" holds text, "<name>.dword" a decimal number).
#include "settings_registry.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace imagestore {

namespace {

// The environment is read on each call, so a changed variable takes effect with the next registry
// access. A variable set to an empty text counts as unset.
fs::path registryRoot() {
    if (const char* env = std::getenv("TARVINE_REGISTRY_ROOT"); env && *env)
        return env;
    if (const char* env = std::getenv("XDG_CONFIG_HOME"); env && *env)
        return fs::path(env) / "tarvine" / "registry";
    // Without HOME the registry lands in /tmp/.config/tarvine/registry.
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "/tmp") / ".config" / "tarvine" / "registry";
}

// Each part of the key between backslashes becomes one folder level. Empty parts are dropped, so
// "A\\B\" and "A\B" name the same folder, and an empty key names the HKCU or HKLM folder itself.
fs::path keyPath(RegRoot root, const std::string& key) {
    fs::path p = registryRoot() / (root == RegRoot::CurrentUser ? "HKCU" : "HKLM");
    std::string part;
    // The backslash added at the end makes the loop append the last part too.
    for (char c : key + "\\") {
        if (c == '\\') {
            if (!part.empty())
                p /= part;
            part.clear();
        } else {
            part += c;
        }
    }
    return p;
}

// An empty file gives an empty text; only a file that cannot be opened gives no value.
std::optional<std::string> readWhole(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool writeWhole(const fs::path& p, const std::string& bytes) {
    fs::path tmp = p;
    tmp += ".new";
    {
        // The inner scope closes the stream, and so flushes it, before the rename.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << bytes;
        if (!out)
            return false;
    }
    std::error_code ec;
    fs::rename(tmp, p, ec);
    return !ec;
}

// Keeps no state of its own: each call works on the folders directly. A value has one kind at a
// time, as writing one kind removes the file of the other.
class FileRegistry final : public SettingsRegistry {
public:
    std::optional<std::string> readText(RegRoot root, const std::string& key,
                                        const std::string& name) override {
        return readWhole(keyPath(root, key) / (name + ".sz"));
    }
    std::optional<uint32_t> readNumber(RegRoot root, const std::string& key,
                                       const std::string& name) override {
        auto text = readWhole(keyPath(root, key) / (name + ".dword"));
        if (!text)
            return std::nullopt;
        // stoul throws when the text has no digits or the number is out of range; such a value
        // reads as missing.
        try {
            return static_cast<uint32_t>(std::stoul(*text));
        } catch (...) {
            return std::nullopt;
        }
    }
    bool writeText(RegRoot root, const std::string& key, const std::string& name,
                   const std::string& value) override {
        // Writing does not make the key; createKey has to come first.
        fs::path k = keyPath(root, key);
        if (!fs::is_directory(k))
            return false;
        std::error_code ec;
        fs::remove(k / (name + ".dword"), ec);
        return writeWhole(k / (name + ".sz"), value);
    }
    bool writeNumber(RegRoot root, const std::string& key, const std::string& name,
                     uint32_t value) override {
        fs::path k = keyPath(root, key);
        if (!fs::is_directory(k))
            return false;
        // The error is ignored, as there is often no text form to remove.
        std::error_code ec;
        fs::remove(k / (name + ".sz"), ec);
        return writeWhole(k / (name + ".dword"), std::to_string(value));
    }
    bool deleteValue(RegRoot root, const std::string& key, const std::string& name) override {
        std::error_code ec;
        // Both removals run before the results are combined, so a success with the first does not
        // skip the second.
        bool a = fs::remove(keyPath(root, key) / (name + ".sz"), ec);
        bool b = fs::remove(keyPath(root, key) / (name + ".dword"), ec);
        return a || b;
    }
    bool createKey(RegRoot root, const std::string& key, bool* created) override {
        std::error_code ec;
        fs::path k = keyPath(root, key);
        // Has to be asked before the folders are made, or each key would look old.
        bool existed = fs::is_directory(k, ec);
        fs::create_directories(k, ec);
        if (created)
            *created = !existed;
        return fs::is_directory(k, ec);
    }
    bool keyExists(RegRoot root, const std::string& key) override {
        std::error_code ec;
        return fs::is_directory(keyPath(root, key), ec);
    }
    bool deleteKey(RegRoot root, const std::string& key) override {
        std::error_code ec;
        // On an error remove_all returns the largest count, which is above 0, so ec is checked
        // too. A key that was not there gives false.
        return fs::remove_all(keyPath(root, key), ec) > 0 && !ec;
    }
    // Callers list the subkeys by raising index until nothing comes back; a missing key has none.
    std::optional<std::string> subKey(RegRoot root, const std::string& key,
                                      uint32_t index) override {
        std::error_code ec;
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(keyPath(root, key), ec)) {
            if (e.is_directory())
                names.push_back(e.path().filename().string());
        }
        // Directory listings have no fixed order; sorting gives an index the same meaning from
        // call to call while the key is unchanged.
        std::sort(names.begin(), names.end());
        if (index >= names.size())
            return std::nullopt;
        return names[index];
    }
};

} // namespace

SettingsRegistry& settingsRegistry() {
    static FileRegistry r;
    return r;
}

} // namespace imagestore
