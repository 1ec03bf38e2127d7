#include "core/db/password_setting.h"

namespace slidebank::db {

namespace {
// The acquisition program protects every assay file with this password.
constexpr const char* kDefaultPasswordDefault = "morsand";
} // namespace

std::string DefaultPassword(const SettingsSource* settings) {
    if (settings)
        if (auto value = settings->ReadString(kPasswordSection, kDefaultPasswordKey))
            return *value;
    return kDefaultPasswordDefault;
}

} // namespace slidebank::db
