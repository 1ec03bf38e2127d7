/*
 * Chooses the hive for class registration writes and builds the paths and result codes that
 * registration code shares. The per-user choice is evaluated again on each call, so a change of
 * the switch affects the next WriteTarget. Reads go through the merged root instead, whatever the
 * switch says.
 */
#include "classes_tree.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "guid_text.h"
#include "platform/winreg.h"

namespace comlite {

namespace {

std::atomic<bool> perUserSwitch{false};

} // namespace

bool PerUserRegistration() {
    if (perUserSwitch.load())
        return true;
    // The variable can only turn per-user mode on: storing false in the switch does not override a
    // value of exactly "1".
    const char* env = std::getenv("TARVINE_COM_PER_USER");
    return env && std::strcmp(env, "1") == 0;
}

ClassesTarget WriteTarget() {
    using platform::registry::Hive;
    return {PerUserRegistration() ? Hive::CurrentUser : Hive::LocalMachine, "Software\\Classes\\"};
}

std::string ClassKey(const CLSID& clsid) {
    return "CLSID\\" + FormatGuid(clsid);
}

std::optional<std::string> ClassesDefault(const std::string& key) {
    return platform::registry::GetString(platform::registry::Hive::ClassesRoot, key, "");
}

HRESULT RegistryResult(LONG error) {
    if (error == ERROR_SUCCESS)
        return S_OK;
    if (error == ERROR_ACCESS_DENIED)
        return E_ACCESSDENIED;
    if (error == ERROR_OUTOFMEMORY)
        return E_OUTOFMEMORY;
    // Other codes go into the low 16 bits of a Win32-facility HRESULT: error 2 becomes 0x80070002.
    return static_cast<HRESULT>(0x80070000u | (static_cast<std::uint32_t>(error) & 0xFFFF));
}

} // namespace comlite

extern "C" {

COMLITE_API void ComLiteSetPerUserRegistration(BOOL perUser) {
    comlite::perUserSwitch.store(perUser != 0);
}

COMLITE_API BOOL ComLitePerUserRegistration(void) {
    return comlite::PerUserRegistration() ? 1 : 0;
}

} // extern "C"
