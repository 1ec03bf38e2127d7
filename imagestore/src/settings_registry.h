// The registry as the store sees it: text and number values under keys of
// the current user and of the local machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace imagestore {

enum class RegRoot { CurrentUser, LocalMachine };

class SettingsRegistry {
public:
    virtual ~SettingsRegistry() = default;
    // A value of another type than asked for counts as missing.
    virtual std::optional<std::string> readText(RegRoot root, const std::string& key,
                                                const std::string& name) = 0;
    virtual std::optional<uint32_t> readNumber(RegRoot root, const std::string& key,
                                               const std::string& name) = 0;
    // Writes into an existing key only.
    virtual bool writeText(RegRoot root, const std::string& key, const std::string& name,
                           const std::string& value) = 0;
    virtual bool writeNumber(RegRoot root, const std::string& key, const std::string& name,
                             uint32_t value) = 0;
    virtual bool deleteValue(RegRoot root, const std::string& key, const std::string& name) = 0;
    // Creates the key with missing parents; *created tells whether it is new.
    virtual bool createKey(RegRoot root, const std::string& key, bool* created) = 0;
    virtual bool keyExists(RegRoot root, const std::string& key) = 0;
    virtual bool deleteKey(RegRoot root, const std::string& key) = 0;
    // Name of the index-th sub-key (in name order), or nothing past the end.
    virtual std::optional<std::string> subKey(RegRoot root, const std::string& key,
                                              uint32_t index) = 0;
};

// The registry the store uses.
SettingsRegistry& settingsRegistry();

} // namespace imagestore
