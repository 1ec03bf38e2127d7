// The registry as the store sees it: text and number values under keys of
// the current user and of the local machine, kept by the platform's
// registry (platform/registry.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace imagestore {

enum class RegRoot { CurrentUser, LocalMachine };

class SettingsRegistry {
public:
    // A value of another type than asked for counts as missing.
    std::optional<std::string> readText(RegRoot root, const std::string& key,
                                        const std::string& name);
    std::optional<uint32_t> readNumber(RegRoot root, const std::string& key,
                                       const std::string& name);
    // Writes into an existing key only.
    bool writeText(RegRoot root, const std::string& key, const std::string& name,
                   const std::string& value);
    bool writeNumber(RegRoot root, const std::string& key, const std::string& name, uint32_t value);
    bool deleteValue(RegRoot root, const std::string& key, const std::string& name);
    // Creates the key with missing parents; *created tells whether it is new.
    bool createKey(RegRoot root, const std::string& key, bool* created);
    bool keyExists(RegRoot root, const std::string& key);
    // Deletes the key with everything below it.
    bool deleteKey(RegRoot root, const std::string& key);
    // Name of the index-th sub-key (in name order, without case), or nothing
    // past the end.
    std::optional<std::string> subKey(RegRoot root, const std::string& key, uint32_t index);
};

// The registry the store uses.
SettingsRegistry& settingsRegistry();

} // namespace imagestore
