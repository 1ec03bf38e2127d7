// The defaults file as an ini file on disk, read whole for every call and
// written back whole on every change, keeping the sections and keys it does
// not touch.
#pragma once

#include "core/stats/parameter_defaults.h"

#include <filesystem>

namespace slidebank {

class IniDefaultsFile : public DefaultsFile {
public:
    explicit IniDefaultsFile(std::filesystem::path path = ParameterDefaultsPath())
        : path_(std::move(path)) {}

    const std::filesystem::path& path() const { return path_; }

    // A missing file holds no keys. Throws platform::IniError when the file
    // exists but cannot be read.
    std::optional<std::string> read(const std::string& section,
                                    const std::string& key) const override;
    // Creates the file when it is missing; throws when it cannot be read or
    // replaced, or the key cannot be stored (an empty key, a line break).
    void write(const std::string& section, const std::string& key,
               const std::string& value) override;

private:
    std::filesystem::path path_;
};

} // namespace slidebank
