/*
 * Reads and writes single keys through an ini object that lives for one call, so no contents are
 * carried over between calls.
 */
#include "core/stats/ini_defaults_file.h"

#include "platform/ini/ini_file.h"

namespace slidebank {

std::optional<std::string> IniDefaultsFile::read(const std::string& section,
                                                 const std::string& key) const {
    const platform::MemIniFile file(path_);
    // Tells a missing key from one stored with an empty value.
    if (!file.ValueExists(section, key))
        return std::nullopt;
    return file.ReadString(section, key, "");
}

void IniDefaultsFile::write(const std::string& section, const std::string& key,
                            const std::string& value) {
    platform::MemIniFile file(path_);
    file.WriteString(section, key, value);
    file.UpdateFile();
}

} // namespace slidebank
