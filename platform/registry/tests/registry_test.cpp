#include "platform/registry.h"

#include <filesystem>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/winreg.h"
#include "testsupport/testsupport.h"

namespace registry_test {

namespace fs = std::filesystem;
namespace reg = platform::registry;
using reg::Hive;
using reg::Value;
using testsupport::ScopedEnv;
using testsupport::TempDir;

// Every test gets hives of its own.
class Registry : public ::testing::Test {
protected:
    TempDir dir;
    ScopedEnv root{"TARVINE_REGISTRY_ROOT", dir.path().string()};
};

TEST_F(Registry, KeysAreCreatedFoundListedAndDeletedWithoutRegardToCase) {
    bool created = false;
    ASSERT_EQ(reg::CreateKey(Hive::LocalMachine, "Software\\Tarvine\\DU50\\Default", &created),
              ERROR_SUCCESS);
    EXPECT_TRUE(created);
    ASSERT_EQ(reg::CreateKey(Hive::LocalMachine, "software\\TARVINE\\du50\\Default", &created),
              ERROR_SUCCESS);
    EXPECT_FALSE(created);
    reg::CreateKey(Hive::LocalMachine, "Software\\Tarvine\\DU50\\beta");
    reg::CreateKey(Hive::LocalMachine, "Software\\Tarvine\\DU50\\Alpha");
    EXPECT_EQ(reg::KeyExists(Hive::LocalMachine, "SOFTWARE\\tarvine\\Du50"), ERROR_SUCCESS);
    EXPECT_EQ(reg::KeyExists(Hive::CurrentUser, "Software\\Tarvine\\DU50"), ERROR_FILE_NOT_FOUND);

    std::vector<std::string> names;
    ASSERT_EQ(reg::SubKeys(Hive::LocalMachine, "Software\\Tarvine\\DU50", names), ERROR_SUCCESS);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "Default"}));

    EXPECT_EQ(reg::DeleteKey(Hive::LocalMachine, "Software\\Tarvine"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(reg::DeleteKey(Hive::LocalMachine, "software\\tarvine\\du50\\BETA"), ERROR_SUCCESS);
    EXPECT_EQ(reg::DeleteKey(Hive::LocalMachine, "Software\\Tarvine\\DU50\\beta"),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(reg::DeleteKey(Hive::LocalMachine, ""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(reg::DeleteKey(Hive::LocalMachine, "Software\\Tarvine", true), ERROR_SUCCESS);
    EXPECT_EQ(reg::KeyExists(Hive::LocalMachine, "Software\\Tarvine\\DU50\\Alpha"),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(reg::KeyExists(Hive::LocalMachine, "Software"), ERROR_SUCCESS);
}

TEST_F(Registry, StringAndDwordValues) {
    const std::string key = "Software\\Tarvine\\DU50";
    ASSERT_EQ(reg::CreateKey(Hive::LocalMachine, key), ERROR_SUCCESS);
    EXPECT_EQ(reg::SetValue(Hive::LocalMachine, key, "DiskImage1", Value::String("/data/st")),
              ERROR_SUCCESS);
    EXPECT_EQ(reg::SetValue(Hive::LocalMachine, key, "Blocks", Value::Dword(0xA0B0C0D0)),
              ERROR_SUCCESS);
    EXPECT_EQ(reg::SetValue(Hive::LocalMachine, key, "", Value::String("unnamed")), ERROR_SUCCESS);
    EXPECT_EQ(reg::SetValue(Hive::LocalMachine, key, "diskimage1", Value::String("/other")),
              ERROR_SUCCESS);

    EXPECT_EQ(reg::GetString(Hive::LocalMachine, key, "DISKIMAGE1"), "/other");
    EXPECT_EQ(reg::GetDword(Hive::LocalMachine, key, "blocks"), 0xA0B0C0D0u);
    EXPECT_EQ(reg::GetString(Hive::LocalMachine, key, ""), "unnamed");
    EXPECT_FALSE(reg::GetDword(Hive::LocalMachine, key, "DiskImage1")); // wrong type
    EXPECT_FALSE(reg::GetString(Hive::LocalMachine, key, "Missing"));

    std::vector<std::pair<std::string, Value>> values;
    ASSERT_EQ(reg::Values(Hive::LocalMachine, key, values), ERROR_SUCCESS);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].first, "DiskImage1"); // first spelling, first-set order
    EXPECT_EQ(values[1].first, "Blocks");
    EXPECT_EQ(values[2].first, "");

    EXPECT_EQ(reg::DeleteValue(Hive::LocalMachine, key, "BLOCKS"), ERROR_SUCCESS);
    EXPECT_EQ(reg::DeleteValue(Hive::LocalMachine, key, "Blocks"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(reg::SetValue(Hive::LocalMachine, key + "\\Nope", "x", Value::Dword(1)),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, NamesAndDataOfEveryByteSurviveTheFile) {
    const std::string odd = std::string("q\"uo\\te\nline\r\t\x7F caf\xC3\xA9 \0 end", 27);
    ASSERT_EQ(reg::CreateKey(Hive::CurrentUser, "K \"1\"\\Sub"), ERROR_SUCCESS);
    ASSERT_EQ(reg::SetValue(Hive::CurrentUser, "K \"1\"\\Sub", odd, Value{REG_BINARY, odd}),
              ERROR_SUCCESS);
    Value back;
    ASSERT_EQ(reg::GetValue(Hive::CurrentUser, "k \"1\"\\sub", odd, back), ERROR_SUCCESS);
    EXPECT_EQ(back, (Value{REG_BINARY, odd}));
    // One line per key and per value: nothing in a name or value can forge one.
    std::string text = testsupport::readFile(reg::HivePath(Hive::CurrentUser));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
}

TEST_F(Registry, HivesLieUnderTheOverrideRootWithPrivateModes) {
    EXPECT_EQ(reg::HivePath(Hive::CurrentUser), dir / "HKCU.hive");
    EXPECT_EQ(reg::HivePath(Hive::LocalMachine), dir / "HKLM.hive");
    reg::CreateKey(Hive::CurrentUser, "Software");
    reg::CreateKey(Hive::LocalMachine, "Software");
    struct stat st {};
    ASSERT_EQ(::stat(reg::HivePath(Hive::CurrentUser).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(reg::HivePath(Hive::LocalMachine).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0022, 0u);
}

TEST_F(Registry, AnotherRootSeesNothingOfThisOne) {
    ASSERT_EQ(reg::CreateKey(Hive::CurrentUser, "Software\\Tarvine"), ERROR_SUCCESS);
    ASSERT_EQ(reg::SetValue(Hive::CurrentUser, "Software\\Tarvine", "v", Value::Dword(1)),
              ERROR_SUCCESS);
    TempDir other;
    {
        ScopedEnv elsewhere("TARVINE_REGISTRY_ROOT", other.path().string());
        EXPECT_EQ(reg::KeyExists(Hive::CurrentUser, "Software\\Tarvine"), ERROR_FILE_NOT_FOUND);
        EXPECT_FALSE(reg::GetDword(Hive::CurrentUser, "Software\\Tarvine", "v"));
    }
    EXPECT_EQ(reg::GetDword(Hive::CurrentUser, "Software\\Tarvine", "v"), 1u);
}

TEST_F(Registry, WithoutAnOverrideTheUsersHiveIsInItsConfigFolder) {
    ScopedEnv noRoot("TARVINE_REGISTRY_ROOT");
    ScopedEnv config("XDG_CONFIG_HOME", (dir / "cfg").string());
    EXPECT_EQ(reg::HivePath(Hive::CurrentUser), dir / "cfg" / "tarvine" / "registry" / "HKCU.hive");
    EXPECT_EQ(reg::HivePath(Hive::LocalMachine), fs::path("/etc/tarvine/registry/HKLM.hive"));
    ASSERT_EQ(reg::CreateKey(Hive::CurrentUser, "Software"), ERROR_SUCCESS);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "cfg" / "tarvine" / "registry").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(Registry, RefusesHivesOthersCouldHaveWritten) {
    const std::string key = "Software\\Classes\\CLSID";
    ASSERT_EQ(reg::CreateKey(Hive::CurrentUser, key), ERROR_SUCCESS);
    ASSERT_EQ(reg::CreateKey(Hive::LocalMachine, key), ERROR_SUCCESS);
    fs::path hive = reg::HivePath(Hive::CurrentUser);

    struct Case {
        const char* what;
        fs::path path;
        mode_t mode;
    };
    const Case cases[] = {{"group-writable hive", hive, 0620},
                          {"world-writable hive", hive, 0602},
                          {"group-writable folder", dir.path(), 0770},
                          {"world-writable folder", dir.path(), 0757}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        struct stat before {};
        ASSERT_EQ(::stat(c.path.c_str(), &before), 0);
        ASSERT_EQ(::chmod(c.path.c_str(), c.mode), 0);
        EXPECT_EQ(reg::KeyExists(Hive::CurrentUser, key), ERROR_ACCESS_DENIED);
        EXPECT_EQ(reg::CreateKey(Hive::CurrentUser, key + "\\X"), ERROR_ACCESS_DENIED);
        EXPECT_EQ(reg::KeyExists(Hive::ClassesRoot, "CLSID"), ERROR_ACCESS_DENIED);
        ASSERT_EQ(::chmod(c.path.c_str(), before.st_mode & 07777), 0);
        EXPECT_EQ(reg::KeyExists(Hive::CurrentUser, key), ERROR_SUCCESS);
    }

    // A hive that is a link to some other file is not followed.
    fs::path elsewhere = dir / "elsewhere.hive";
    fs::rename(hive, elsewhere);
    fs::create_symlink(elsewhere, hive);
    EXPECT_EQ(reg::KeyExists(Hive::CurrentUser, key), ERROR_ACCESS_DENIED);
    fs::remove(hive);

    testsupport::writeFile(hive, "not a hive\n");
    ::chmod(hive.c_str(), 0600);
    EXPECT_EQ(reg::KeyExists(Hive::CurrentUser, key), ERROR_BADDB);
}

TEST_F(Registry, ClassesRootMergesTheUsersClassesOverTheMachines) {
    const std::string user = "Software\\Classes\\", machine = "Software\\Classes\\";
    reg::CreateKey(Hive::LocalMachine, machine + "liveops.Histogram\\CLSID");
    reg::SetValue(Hive::LocalMachine, machine + "liveops.Histogram", "", Value::String("machine"));
    reg::SetValue(Hive::LocalMachine, machine + "liveops.Histogram", "Only", Value::Dword(2));
    reg::CreateKey(Hive::CurrentUser, user + "liveops.Histogram\\CurVer");
    reg::SetValue(Hive::CurrentUser, user + "liveops.Histogram", "", Value::String("user"));
    reg::CreateKey(Hive::CurrentUser, user + "Carl_Zeiss_MTB\\DLL");

    EXPECT_EQ(reg::KeyExists(Hive::ClassesRoot, "LIVEOPS.histogram\\clsid"), ERROR_SUCCESS);
    EXPECT_EQ(reg::KeyExists(Hive::ClassesRoot, "carl_zeiss_mtb\\DLL"), ERROR_SUCCESS);
    EXPECT_EQ(reg::KeyExists(Hive::ClassesRoot, "Nothing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(reg::GetString(Hive::ClassesRoot, "liveops.Histogram", ""), "user");
    EXPECT_EQ(reg::GetDword(Hive::ClassesRoot, "liveops.Histogram", "Only"), 2u);
    std::vector<std::string> names;
    ASSERT_EQ(reg::SubKeys(Hive::ClassesRoot, "liveops.Histogram", names), ERROR_SUCCESS);
    EXPECT_EQ(names, (std::vector<std::string>{"CLSID", "CurVer"}));
    ASSERT_EQ(reg::SubKeys(Hive::ClassesRoot, "", names), ERROR_SUCCESS);
    EXPECT_EQ(names, (std::vector<std::string>{"Carl_Zeiss_MTB", "liveops.Histogram"}));

    // Writes go to the tree that already has the key, new keys to the machine's.
    reg::SetValue(Hive::ClassesRoot, "liveops.Histogram", "New", Value::Dword(3));
    EXPECT_EQ(reg::GetDword(Hive::CurrentUser, user + "liveops.Histogram", "New"), 3u);
    reg::CreateKey(Hive::ClassesRoot, "CLSID\\{42094467-0EB2-11D3-AE1A-00608CB3A4F4}");
    EXPECT_EQ(reg::KeyExists(Hive::LocalMachine, machine + "CLSID\\{42094467-0EB2-11D3-AE1A-"
                                                           "00608CB3A4F4}"),
              ERROR_SUCCESS);

    EXPECT_EQ(reg::DeleteValue(Hive::ClassesRoot, "liveops.Histogram", ""), ERROR_SUCCESS);
    EXPECT_FALSE(reg::GetString(Hive::ClassesRoot, "liveops.Histogram", "")); // both gone
    EXPECT_EQ(reg::DeleteKey(Hive::ClassesRoot, "liveops.Histogram", true), ERROR_SUCCESS);
    EXPECT_EQ(reg::KeyExists(Hive::ClassesRoot, "liveops.Histogram"), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, ConcurrentWritersLoseNothing) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 10; ++i)
                reg::CreateKey(Hive::CurrentUser, "Software\\K" + std::to_string(t * 10 + i));
        });
    for (auto& th : threads)
        th.join();
    std::vector<std::string> names;
    ASSERT_EQ(reg::SubKeys(Hive::CurrentUser, "Software", names), ERROR_SUCCESS);
    EXPECT_EQ(names.size(), 40u);
}

} // namespace registry_test
