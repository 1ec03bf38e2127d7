// Profiles and the store folder: the exports that choose them.
#include "settings_registry.h"
#include "store.h"
#include "store_trace.h"

#include <cstring>

using namespace imagestore;

namespace {

// Reads at most 260 bytes, so a name without a terminator within them is refused, not read on. The
// longest name taken has 259 characters. An empty name passes; callers that can't use one must
// test for it. On failure *out is left as it was.
bool readableName(const char* name, std::string* out) {
    if (!name)
        return false;
    size_t n = strnlen(name, 260);
    if (n >= 260)
        return false;
    *out = std::string(name, n);
    return true;
}

// Cuts the text to size - 1 bytes and ends it with 0, and still returns 1 when it was cut:
// "Default" into a buffer of 4 gives "Def" and 1. Callers get 0 only for a null or zero-sized
// buffer.
int32_t copyOut(const std::string& text, char* buffer, uint32_t size) {
    if (!buffer || size == 0)
        return 0;
    size_t n = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return 1;
}

// currentProfileName undoes this by taking what follows the last backslash, which works because
// validProfileName refuses names with a backslash in them.
std::string profileKeyOf(const std::string& name) {
    return std::string(kMainKey) + "\\" + name;
}

// Settings and store names follow from the profile, so a change takes effect by closing and
// opening again. Both callers release s.data before they come here. The result is that of
// MM_Initialise alone.
int32_t reopen() {
    MM_Uninitialise();
    return MM_Initialise();
}

} // namespace

// Returns 1 only for a key made by this call. chooseProfile relies on that to tell a new Default
// profile from one that was there before.
extern "C" IMAGESTORE_API int32_t MM_CreateProfile(const char* name) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        std::string n;
        if (!readableName(name, &n) || !validProfileName(n))
            return 0;
        Store& s = store();
        std::lock_guard<std::recursive_mutex> g(s.data);
        SettingsRegistry& r = settingsRegistry();
        bool created = false;
        if (!r.createKey(RegRoot::LocalMachine, profileKeyOf(n), &created)) {
            STORE_TRACE(1, "*** CreateProfile() RegCreateKeyEx failed %ld\n", 0L);
            return 0;
        }
        // Set before the test of `created`, so a profile that exists already also becomes the
        // current key although the call returns 0. The open store isn't reopened here;
        // MM_SetProfile does that.
        s.profileKey = profileKeyOf(n);
        if (!created) {
            STORE_TRACE(2, "CreateProfile() profile already exists\n");
            return 0;
        }
        // The value name carries the disk index, as folderValueName builds it: index 2 gives
        // DiskImage2. The two must stay alike, or the folder is written under one name and read
        // under another.
        r.writeText(RegRoot::LocalMachine, s.profileKey, "DiskImage" + s.settings.diskIndex, "");
        return 1;
    });
}

extern "C" IMAGESTORE_API int32_t MM_DeleteProfile(const char* name) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        std::string n;
        if (!readableName(name, &n) || !validProfileName(n))
            return 0;
        Store& s = store();
        std::unique_lock<std::recursive_mutex> g(s.data);
        SettingsRegistry& r = settingsRegistry();
        std::string key = profileKeyOf(n);
        if (!r.keyExists(RegRoot::LocalMachine, key)) {
            STORE_TRACE(1, "*** MM_DeleteProfile() RegOpenKeyEx failed %ld\n", 2L);
            return 0;
        }
        // readText gives an optional; a missing DefaultProfile compares unequal to any name, so
        // nothing is deleted then.
        if (r.readText(RegRoot::LocalMachine, kMainKey, "DefaultProfile") == n)
            r.deleteValue(RegRoot::LocalMachine, kMainKey, "DefaultProfile");
        if (!r.deleteKey(RegRoot::LocalMachine, key)) {
            STORE_TRACE(1, "*** MM_DeleteProfile() RegDeleteKey failed %ld\n", 5L);
            return 0;
        }
        // The current profile is gone, so the store moves to Default. The lock is a unique_lock so
        // that it can be released first, as MM_SetProfile reopens the store without it. The
        // deletion counts as done whatever the switch returns.
        if (s.profileKey == key) {
            g.unlock();
            MM_SetProfile(nullptr, 0);
        }
        return 1;
    });
}

// Callers count index up from 0 until the result is 0. A null or zero-sized buffer gives 0 as
// well, so it looks like the end of the list.
extern "C" IMAGESTORE_API int32_t MM_EnumProfile(uint32_t index, char* name, uint32_t size) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        if (!name || size == 0)
            return 0;
        auto sub = settingsRegistry().subKey(RegRoot::LocalMachine, kMainKey, index);
        if (!sub) {
            STORE_TRACE(2, "MM_EnumProfile() RegEnumKeyEx(%u) failed %ld\n", index, 259L);
            return 0;
        }
        return copyOut(*sub, name, size);
    });
}

// A null or empty name means Default, which is accepted without a look for its key; any other name
// must be valid and have one. The result tells whether the store opened again under the new
// profile.
extern "C" IMAGESTORE_API int32_t MM_SetProfile(const char* name, int32_t makeDefault) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        std::string n;
        if (name && !readableName(name, &n))
            return 0;
        if (n.empty())
            n = "Default";
        else if (!validProfileName(n) ||
                 !settingsRegistry().keyExists(RegRoot::LocalMachine, profileKeyOf(n)))
            return 0;
        Store& s = store();
        {
            // The block ends the lock before reopen(). Moving that call inside would hold s.data
            // throughout the closing and opening.
            std::lock_guard<std::recursive_mutex> g(s.data);
            s.profileKey = profileKeyOf(n);
            s.profileChosen = true;
            if (makeDefault)
                settingsRegistry().writeText(RegRoot::LocalMachine, kMainKey, "DefaultProfile", n);
        }
        return reopen();
    });
}

// While no profile key is set, the copied name is empty and the result is still 1.
extern "C" IMAGESTORE_API int32_t MM_GetProfile(char* name, uint32_t size) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        std::lock_guard<std::recursive_mutex> g(store().data);
        return copyOut(currentProfileName(), name, size);
    });
}

// Gives the folder in use, user sub-folder included, such as /img/Shared/, whereas
// MM_GetDiskImagePath gives the configured text. A closed store is opened first.
extern "C" IMAGESTORE_API int32_t MM_GetCurrentDiskImagePath(char* path, uint32_t size) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        Store& s = store();
        if (!s.open)
            MM_Initialise();
        std::lock_guard<std::recursive_mutex> g(s.data);
        // Tested again under the lock, as the result of MM_Initialise isn't looked at above. A
        // store without a folder also ends here with 0.
        if (!s.open || !s.diskStore)
            return 0;
        return copyOut(s.folder, path, size);
    });
}

// Reads the current profile's key only, without the fall back to the main key that the settings
// use, and returns the text as stored, with no slash added. It doesn't open the store.
extern "C" IMAGESTORE_API int32_t MM_GetDiskImagePath(char* path, uint32_t size) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        Store& s = store();
        std::lock_guard<std::recursive_mutex> g(s.data);
        auto v = settingsRegistry().readText(RegRoot::LocalMachine, s.profileKey,
                                             "DiskImage" + s.settings.diskIndex);
        if (!v)
            return 0;
        return copyOut(*v, path, size);
    });
}

extern "C" IMAGESTORE_API int32_t MM_SetDiskImagePath(const char* folder) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        std::string f;
        if (!readableName(folder, &f))
            return 0;
        Store& s = store();
        {
            std::lock_guard<std::recursive_mutex> g(s.data);
            // s.storeFolder is kept with a trailing slash, so the comparison needs one too: /img
            // becomes /img/ and matches an open store there, which then isn't closed and reopened
            // for nothing. The registry gets the text as given.
            std::string normal = f;
            if (!normal.empty() && normal.back() != '/')
                normal += '/';
            if (s.open && (normal == s.storeFolder || f == s.storeFolder))
                return 1;
            // Fails when the profile has no key, as writeText creates none. The store then stays
            // open as it was.
            if (!settingsRegistry().writeText(RegRoot::LocalMachine, s.profileKey,
                                              "DiskImage" + s.settings.diskIndex, f))
                return 0;
        }
        return reopen();
    });
}
