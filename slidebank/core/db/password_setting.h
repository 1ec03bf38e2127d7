// The password every database is first opened and created with. It is a
// setting: the built-in value is only its default.
#pragma once

#include <optional>
#include <string>

namespace slidebank::db {

// Where settings come from (the program's ini files); the engine layer only
// reads.
class SettingsSource {
public:
    virtual ~SettingsSource() = default;
    virtual std::optional<std::string> ReadString(const std::string& section,
                                                  const std::string& key) const = 0;
};

inline constexpr const char* kPasswordSection = "Database";
inline constexpr const char* kDefaultPasswordKey = "Default Password";

// The setting's value, or its default when the setting is absent or no
// settings are given.
std::string DefaultPassword(const SettingsSource* settings);

} // namespace slidebank::db
