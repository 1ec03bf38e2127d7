// The choice of profile, the settings read from it, and the store folder,
// user sub-folder and prefix that follow from them.
#include "settings_registry.h"
#include "store.h"
#include "store_trace.h"

#include "platform/folders.h"

#include <cctype>

namespace imagestore {

namespace {

std::string mainKey() {
    return kMainKey;
}

// Uses the index already in the store's settings, so readProfileSettings must set that before it
// asks for this name.
std::string folderValueName() {
    return "DiskImage" + store().settings.diskIndex;
}

// The chosen profile comes first and the main key serves as the common default, setting by
// setting. The member pointer picks readText or readNumber; a value of the wrong type counts as
// missing and so falls through to the main key.
template <class T>
std::optional<T> lookup(std::optional<T> (SettingsRegistry::*read)(RegRoot, const std::string&,
                                                                   const std::string&),
                        const std::string& name) {
    SettingsRegistry& r = settingsRegistry();
    if (auto v = (r.*read)(RegRoot::LocalMachine, store().profileKey, name))
        return v;
    return (r.*read)(RegRoot::LocalMachine, mainKey(), name);
}

// The fallback applies only when both keys lack the value; a stored 0 is kept.
uint32_t number(const std::string& name, uint32_t fallback) {
    return lookup<uint32_t>(&SettingsRegistry::readNumber, name).value_or(fallback);
}

std::string text(const std::string& name) {
    auto v = lookup<std::string>(&SettingsRegistry::readText, name).value_or("");
    if (v.size() > 259)
        v.resize(259);
    return v;
}

// Accepts a name only if it stays one level of a path: no separators, and neither of the two names
// that stand for the folder itself or its parent.
bool plainFolderName(const std::string& name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, don't turn negative and fail the
    // test against 0x20.
    for (unsigned char c : name) {
        if (c == '/' || c == '\\' || c < 0x20)
            return false;
    }
    return true;
}

// Host pc1 and user u7 give pc1/u7/. If either name is empty or not plain, the fixed folder
// replaces both.
std::string systemUserFolder() {
    std::string host = platform::HostName(), user = platform::UserName();
    if (!plainFolderName(host) || !plainFolderName(user))
        return "Tarvine/";
    return host + "/" + user + "/";
}

} // namespace

// The same rule keeps a profile name to one level below the main key. The limit of 259 bytes
// agrees with readableName.
bool validProfileName(const std::string& name) {
    return plainFolderName(name) && name.size() < 260;
}

std::string currentProfileName() {
    const std::string& key = store().profileKey;
    auto pos = key.rfind('\\');
    return pos == std::string::npos ? key : key.substr(pos + 1);
}

// Takes the user's own default if it is a valid name, without checking that its key exists;
// settings it lacks come from the main key through lookup. A name over 31 bytes is cut, not
// refused.
void chooseProfile() {
    Store& s = store();
    SettingsRegistry& r = settingsRegistry();
    auto name = r.readText(RegRoot::CurrentUser, mainKey(), "DefaultProfile");
    if (name && name->size() > 31)
        name->resize(31);
    if (name && !name->empty() && validProfileName(*name)) {
        s.profileKey = mainKey() + "\\" + *name;
        return;
    }
    // Set first, so the key names Default even when MM_CreateProfile fails before setting it.
    s.profileKey = mainKey() + "\\Default";
    if (MM_CreateProfile("Default") == 1)
        r.writeText(RegRoot::CurrentUser, mainKey(), "DefaultProfile", "Default");
}

// Needs s.profileKey set already, since lookup reads it. Everything is reset first, so nothing of
// an earlier profile remains.
void readProfileSettings() {
    Store& s = store();
    Settings& st = s.settings;
    st = Settings{};
    // The disk index comes from the Default profile whichever profile is chosen.
    auto index =
        settingsRegistry().readText(RegRoot::LocalMachine, mainKey() + "\\Default", "DiskIndex");
    st.diskIndex.clear();
    if (index) {
        // One to nine digits pass: 12 is taken, while 1234567890 or 2a leaves the index empty.
        bool digits = !index->empty() && index->size() < 10;
        for (unsigned char c : *index)
            digits = digits && std::isdigit(c);
        if (digits)
            st.diskIndex = *index;
        else
            STORE_TRACE(1, "*** ReadRegValue() DiskIndex '%s' is not a number\n", index->c_str());
    }
    st.blockCache = number("BlockCache", 1024);
    st.lazyWriter = number("LazyWriter", 0);
    st.sweeper = number("Sweeper", 1);
    st.singleFileImage = number("SingleFileImage", 0);
    st.applicationUserAccounts = number("ApplicationUserAccountsActive", 0);
    st.currentAccount = text("CurrentApplicationUserAccount");
    // Must come after the index is set: with index 2 this reads DiskImage2.
    st.diskImage = text(folderValueName());
    st.shared = number("Shared", 0);
}

// With index 2 and folder /data/img, storeFolder becomes /data/img/ and the prefix ZQ2_dataimg.
// Without a folder the prefix stays ZQ2_.
void buildStoreNames() {
    Store& s = store();
    const Settings& st = s.settings;
    std::string rootName = "TarvineImageDisk" + st.diskIndex + "/";
    s.prefix = "ZQ" + st.diskIndex + "_";
    s.storeFolder = st.diskImage;
    s.diskStore = !s.storeFolder.empty();
    if (s.diskStore) {
        if (s.storeFolder.back() != '/')
            s.storeFolder += '/';
        // The root itself isn't used as the store folder: / with index 2 becomes
        // /TarvineImageDisk2/.
        if (s.storeFolder == "/")
            s.storeFolder += rootName;
        for (char c : s.storeFolder) {
            if (c != '/' && c != '\\')
                s.prefix += c;
        }
    }
    // Application accounts win over Shared, and Shared over the system user. Only the value 1
    // switches either on. An account name that isn't plain gets the fixed folder, so it can't lead
    // out of the store folder.
    if (st.applicationUserAccounts == 1 && plainFolderName(st.currentAccount))
        s.userFolder = st.currentAccount + "/";
    else if (st.applicationUserAccounts == 1)
        s.userFolder = "Tarvine/";
    else if (st.shared == 1)
        s.userFolder = "Shared/";
    else
        s.userFolder = systemUserFolder();
    // Without a disk store this is the user folder alone, so readers must test diskStore first, as
    // MM_GetCurrentDiskImagePath does.
    s.folder = s.storeFolder + s.userFolder;
}

} // namespace imagestore
