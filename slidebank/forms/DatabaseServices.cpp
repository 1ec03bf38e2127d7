/*
 * Adapts the signature utility, the message box and the common settings file to the interfaces a
 * database object calls. DatabaseServices makes one adapter of each on its first call and hands
 * out pointers to them, so every caller shares the same three.
 */
#include "forms/DatabaseServices.h"

#include <exception>

#include "core/integrity/crypt_utility.h"
#include "core/ui/common_settings.h"
#include "forms/Tfrm_MessageBox.h"
#include "platform/ini/ini_file.h"

slidebank::TCryptUtility* CryptUtility = nullptr;

namespace {

class CryptSigner : public slidebank::db::FileSigner {
public:
    bool SignFile(const std::string& path) override {
        return CryptUtility != nullptr && CryptUtility->SignFile(path);
    }
};

class MessageBoxSink : public slidebank::db::MessageSink {
public:
    int Execute(const std::string& text, const std::string& caption, int flags) override {
        return GetMessageBox()->Execute(text, caption, unsigned(flags));
    }
};

// Read afresh each time, so a changed setting counts from the next open.
class CommonSettings : public slidebank::db::SettingsSource {
public:
    std::optional<std::string> ReadString(const std::string& section,
                                          const std::string& key) const override {
        try {
            const platform::MemIniFile ini(slidebank::CommonSettingsFile());
            // A key that is present but empty yields an empty string; a missing key, like a file
            // that throws while being read, yields nothing.
            if (!ini.ValueExists(section, key))
                return std::nullopt;
            return ini.ReadString(section, key, "");
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
};

} // namespace

slidebank::db::DatabaseComp::Services DatabaseServices() {
    // Static, since the result holds only their addresses and outlives this call.
    static CryptSigner signer;
    static MessageBoxSink messages;
    static CommonSettings settings;
    return {&signer, &settings, &messages};
}
