// The store's settings through the platform's registry.
#include "settings_registry.h"

#include "platform/registry.h"
#include "platform/winreg.h"

#include <vector>

namespace imagestore {

namespace reg = platform::registry;

namespace {

reg::Hive hiveOf(RegRoot root) {
    return root == RegRoot::CurrentUser ? reg::Hive::CurrentUser : reg::Hive::LocalMachine;
}

// The key is looked up first so that a write can't bring a missing key into being; a mistyped or
// deleted profile yields false. The platform calls return error codes in which success is
// ERROR_SUCCESS, so they must be compared and not used as truth values.
bool setIn(RegRoot root, const std::string& key, const std::string& name, const reg::Value& v) {
    if (reg::KeyExists(hiveOf(root), key) != ERROR_SUCCESS)
        return false;
    return reg::SetValue(hiveOf(root), key, name, v) == ERROR_SUCCESS;
}

} // namespace

// An empty optional is what makes lookup go on from the profile to the main key.
std::optional<std::string> SettingsRegistry::readText(RegRoot root, const std::string& key,
                                                      const std::string& name) {
    return reg::GetString(hiveOf(root), key, name);
}

// Keeps a stored 0 apart from a missing number, which lets callers apply their fallback to the
// latter only.
std::optional<uint32_t> SettingsRegistry::readNumber(RegRoot root, const std::string& key,
                                                     const std::string& name) {
    return reg::GetDword(hiveOf(root), key, name);
}

bool SettingsRegistry::writeText(RegRoot root, const std::string& key, const std::string& name,
                                 const std::string& value) {
    return setIn(root, key, name, reg::Value::String(value));
}

bool SettingsRegistry::writeNumber(RegRoot root, const std::string& key, const std::string& name,
                                   uint32_t value) {
    return setIn(root, key, name, reg::Value::Dword(value));
}

bool SettingsRegistry::deleteValue(RegRoot root, const std::string& key, const std::string& name) {
    return reg::DeleteValue(hiveOf(root), key, name) == ERROR_SUCCESS;
}

// Success covers a key that was there already; callers that care must look at *created, as
// MM_CreateProfile does.
bool SettingsRegistry::createKey(RegRoot root, const std::string& key, bool* created) {
    return reg::CreateKey(hiveOf(root), key, created) == ERROR_SUCCESS;
}

bool SettingsRegistry::keyExists(RegRoot root, const std::string& key) {
    return reg::KeyExists(hiveOf(root), key) == ERROR_SUCCESS;
}

bool SettingsRegistry::deleteKey(RegRoot root, const std::string& key) {
    return reg::DeleteKey(hiveOf(root), key, true) == ERROR_SUCCESS;
}

// Lists the sub-keys afresh at each call, so an index holds only while the keys stay the same.
// With A, B and C, deleting A after reading index 0 makes index 1 give C, and B is passed over.
std::optional<std::string> SettingsRegistry::subKey(RegRoot root, const std::string& key,
                                                    uint32_t index) {
    std::vector<std::string> names;
    // A key that can't be listed gives the same empty result as an index past the end.
    if (reg::SubKeys(hiveOf(root), key, names) != ERROR_SUCCESS || index >= names.size())
        return std::nullopt;
    return names[index];
}

// Built at the first call, which C++ makes safe among threads. The object has no data members, so
// sharing it needs no lock of its own.
SettingsRegistry& settingsRegistry() {
    static SettingsRegistry r;
    return r;
}

} // namespace imagestore
