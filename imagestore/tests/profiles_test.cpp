// Profiles and the store folder.
#include "store_fixture.h"

#include <cstring>

using namespace storetest;
using imagestore::RegRoot;

namespace profiles_test {

std::string profile() {
    char buf[64] = {};
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. The zeroed buffer keeps the result a valid string even if the call fails.
    EXPECT_EQ(MM_GetProfile(buf, sizeof buf), 1);
    return buf;
}

TEST_F(StoreTest, FirstOpeningCreatesTheDefaultProfile) {
    // The fixture's settings are cleared so that the opening finds no profile and has to make one
    // itself.
    clearSettings();
    auto& r = imagestore::settingsRegistry();
    r.createKey(RegRoot::CurrentUser, kMain, nullptr);
    ASSERT_EQ(MM_Initialise(), 1);
    EXPECT_EQ(profile(), "Default");
    EXPECT_TRUE(r.keyExists(RegRoot::LocalMachine, kDefaultKey));
    EXPECT_EQ(r.readText(RegRoot::CurrentUser, kMain, "DefaultProfile"), "Default");
    EXPECT_EQ(r.readText(RegRoot::LocalMachine, kDefaultKey, "DiskImage"), "");
}

TEST_F(StoreTest, CurrentUsersDefaultProfileIsChosenAtTheFirstOpening) {
    auto& r = imagestore::settingsRegistry();
    r.createKey(RegRoot::CurrentUser, kMain, nullptr);
    r.writeText(RegRoot::CurrentUser, kMain, "DefaultProfile", "Lab");
    // This value exists only in the Lab profile, so reading 33 back shows that the settings come
    // from the chosen profile and not just that its name is reported.
    setNumber(kMain + "\\Lab", "BlockCache", 33);
    ASSERT_EQ(MM_Initialise(), 1);
    EXPECT_EQ(profile(), "Lab");
    EXPECT_EQ(s().settings.blockCache, 33u);
    // It is not chosen again at a later opening.
    r.writeText(RegRoot::CurrentUser, kMain, "DefaultProfile", "Other");
    MM_Uninitialise();
    ASSERT_EQ(MM_Initialise(), 1);
    EXPECT_EQ(profile(), "Lab");
}

TEST_F(StoreTest, CreateEnumerateSelectAndDeleteProfiles) {
    ASSERT_EQ(MM_Initialise(), 1);
    EXPECT_EQ(MM_CreateProfile("Scope"), 1);
    // Creating a profile also makes it the current one, without a call to MM_SetProfile.
    EXPECT_EQ(profile(), "Scope");
    EXPECT_EQ(MM_CreateProfile("Scope"), 0); // exists already
    auto& r = imagestore::settingsRegistry();
    EXPECT_EQ(r.readText(RegRoot::LocalMachine, kMain + "\\Scope", "DiskImage"), "");
    std::vector<std::string> names;
    char buf[32];
    // Indexes run from 0, and the call returns 0 for the first one past the last profile, which
    // ends the loop.
    for (uint32_t i = 0; MM_EnumProfile(i, buf, sizeof buf); ++i)
        names.push_back(buf);
    EXPECT_EQ(names, (std::vector<std::string>{"Default", "Scope"}));
    // Four bytes hold three characters and the terminator, so "Scope" is cut to "Sco". The call
    // still returns 1, so the result does not tell a caller that the name was cut.
    char tiny[4];
    EXPECT_EQ(MM_EnumProfile(1, tiny, sizeof tiny), 1);
    EXPECT_STREQ(tiny, "Sco");

    // Selecting reopens the store in that profile; make-default writes the
    // local machine's value.
    EXPECT_EQ(MM_SetProfile("Missing", 0), 0);
    EXPECT_EQ(MM_SetProfile("Scope", 1), 1);
    EXPECT_EQ(profile(), "Scope");
    EXPECT_FALSE(s().diskStore); // Scope names no folder
    EXPECT_EQ(r.readText(RegRoot::LocalMachine, kMain, "DefaultProfile"), "Scope");
    // Null selects "Default" itself, not the stored default name, which is "Scope" at this point.
    EXPECT_EQ(MM_SetProfile(nullptr, 0), 1);
    EXPECT_EQ(profile(), "Default");
    EXPECT_TRUE(s().diskStore);

    // Deleting the current profile returns to Default and drops the default name.
    EXPECT_EQ(MM_SetProfile("Scope", 0), 1);
    EXPECT_EQ(MM_DeleteProfile("Scope"), 1);
    EXPECT_EQ(profile(), "Default");
    EXPECT_FALSE(r.keyExists(RegRoot::LocalMachine, kMain + "\\Scope"));
    EXPECT_FALSE(r.readText(RegRoot::LocalMachine, kMain, "DefaultProfile"));
    EXPECT_EQ(MM_DeleteProfile("Scope"), 0);
    EXPECT_TRUE(s().open);
}

TEST_F(StoreTest, ProfileNamesThatLeaveTheirKeyAreRefused) {
    // A profile name becomes the last part of a registry key, so a separator or ".." could lead to
    // another key. The empty name, a control character and null are refused as well.
    for (const char* bad :
         std::initializer_list<const char*>{"", "..", "a\\b", "a/b", "tab\there", nullptr}) {
        SCOPED_TRACE(bad ? bad : "null");
        EXPECT_EQ(MM_CreateProfile(bad), 0);
        EXPECT_EQ(MM_DeleteProfile(bad), 0);
    }
    EXPECT_EQ(MM_SetProfile("..", 0), 0);
    EXPECT_EQ(MM_GetProfile(nullptr, 10), 0);
    EXPECT_FALSE(imagestore::settingsRegistry().keyExists(RegRoot::LocalMachine, "Software\\Tarvine"
                                                                                 "\\a"));
}

TEST_F(StoreTest, DiskImagePaths) {
    ASSERT_EQ(MM_Initialise(), 1);
    char buf[512];
    ASSERT_EQ(MM_GetCurrentDiskImagePath(buf, sizeof buf), 1);
    // The current path includes the user folder "Shared/", while MM_GetDiskImagePath further down
    // gives the configured folder without it.
    EXPECT_EQ(std::string(buf), dir_.path().string() + "/Shared/");
    char small[5];
    ASSERT_EQ(MM_GetCurrentDiskImagePath(small, sizeof small), 1);
    EXPECT_EQ(std::strlen(small), 4u);
    ASSERT_EQ(MM_GetDiskImagePath(buf, sizeof buf), 1);
    EXPECT_EQ(std::string(buf), dir_.path().string() + "/");

    // The folder in use: 1 without reopening (a held lock survives).
    MM_HANDLE block = MM_Alloc(16, MM_EXTENDED_TAG);
    // The lock is held across the next call as a probe: had the store been reopened, the unlock
    // could not be expected to succeed.
    ASSERT_NE(MM_Lock(block, 0), nullptr);
    EXPECT_EQ(MM_SetDiskImagePath((dir_.path().string() + "/").c_str()), 1);
    EXPECT_EQ(MM_Unlock(block, 0), 1);

    // Another folder: written to the profile, store reopened there.
    testsupport::TempDir other;
    // This path is passed without a closing slash, and the store adds one before "Shared/".
    ASSERT_EQ(MM_SetDiskImagePath(other.path().c_str()), 1);
    ASSERT_EQ(MM_GetCurrentDiskImagePath(buf, sizeof buf), 1);
    EXPECT_EQ(std::string(buf), other.path().string() + "/Shared/");
    EXPECT_TRUE(std::filesystem::exists(other / "Shared" / "DiskInfo5.tarvine"));
    // The handle came from the first store, so the new one does not know it and reports size 0.
    EXPECT_EQ(MM_GetHandleSize(block), 0u); // a different store

    // No folder: no current disk path.
    ASSERT_EQ(MM_SetDiskImagePath(""), 1);
    // The two getters differ here: without a folder in use the current path fails with 0, while
    // the configured path is still returned with 1.
    EXPECT_EQ(MM_GetCurrentDiskImagePath(buf, sizeof buf), 0);
    EXPECT_EQ(MM_GetDiskImagePath(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "");
}

} // namespace profiles_test
