/*
 * Checks the folder queries under environment variables set for one scope, and the identity
 * queries against what the id tool and gethostname report. Expected users and groups come from the
 * account running the tests, so no particular account is needed.
 */
#include "platform/folders.h"

#include <filesystem>

#include <unistd.h>

#include <gtest/gtest.h>

#include "testsupport/testsupport.h"

namespace folders_test {

namespace fs = std::filesystem;
using testsupport::ScopedEnv;
using testsupport::TempDir;

TEST(Folders, EnvironmentOverridesAreHonouredAndCreated) {
    TempDir dir;
    // Pairs a variable with the query it overrides, so one loop covers all four.
    struct Case {
        const char* variable;
        fs::path (*folder)();
    };
    const Case cases[] = {{"XDG_DATA_HOME", platform::UserAppDataDir},
                          {"TARVINE_COMMON_APPDATA", platform::CommonAppDataDir},
                          {"XDG_DESKTOP_DIR", platform::UserDesktopDir},
                          {"TARVINE_COMMON_DESKTOP", platform::CommonDesktopDir}};
    for (const auto& c : cases) {
        // Neither this folder nor its parent exists yet, so the check also proves that missing
        // parents are made.
        fs::path want = dir / c.variable / "nested";
        ScopedEnv env(c.variable, want.string());
        EXPECT_EQ(c.folder(), want) << c.variable;
        EXPECT_TRUE(fs::is_directory(want)) << c.variable;
    }
}

TEST(Folders, DefaultsWhenNothingIsSet) {
    TempDir dir;
    ScopedEnv home("HOME", dir.path().string());
    ScopedEnv data("XDG_DATA_HOME");
    ScopedEnv desk("XDG_DESKTOP_DIR");
    // With the override absent, the path is built below HOME, which points into the temporary
    // folder to keep the real home untouched.
    EXPECT_EQ(platform::UserAppDataDir(), dir / ".local" / "share");
    EXPECT_EQ(platform::UserDesktopDir(), dir / "Desktop");
    ScopedEnv common("TARVINE_COMMON_APPDATA", (dir / "all").string());
    ScopedEnv commonDesk("TARVINE_COMMON_DESKTOP");
    // The desktop override is absent, so the result hangs below the all-users data folder set two
    // lines up.
    EXPECT_EQ(platform::CommonDesktopDir(), dir / "all" / "Desktop");
    ScopedEnv noCommon("TARVINE_COMMON_APPDATA");
    // Only the returned path is compared, so the test also passes where the user may not create
    // this folder.
    EXPECT_EQ(platform::CommonAppDataDir(), fs::path("/var/lib/tarvine"));
}

TEST(Folders, ProgramDirIsTheFolderOfThisTestProgram) {
    // The name must match the built test program, so renaming that program means changing this
    // line.
    EXPECT_TRUE(fs::exists(platform::ProgramDir() / "platform_folders_test"));
}

TEST(Folders, SystemDirIsTheSettingElseTheCLibrarysFolder) {
    {
        ScopedEnv set("TARVINE_SYSTEM_DIR", "/opt/system/");
        // The trailing slash of the setting must be gone from the result.
        EXPECT_EQ(platform::SystemDir(), fs::path("/opt/system"));
    }
    ScopedEnv unset("TARVINE_SYSTEM_DIR");
    const fs::path dir = platform::SystemDir();
    // Finding the C library by name shows that the right folder was returned without fixing a path
    // that differs between systems.
    EXPECT_TRUE(fs::exists(dir / "libc.so.6")) << dir;
}

TEST(Identity, MatchesTheSystemTools) {
    TARVINE_REQUIRE_TOOL("id");
    auto name = testsupport::run({"id", "-un"});
    ASSERT_EQ(name.exitCode, 0);
    EXPECT_EQ(platform::UserName() + "\n", name.out);

    // id -Gn prints the names on one line with the primary group first, so comparing the joined
    // text checks the order as well as the set.
    auto groups = testsupport::run({"id", "-Gn", platform::UserName()});
    ASSERT_EQ(groups.exitCode, 0);
    auto ours = platform::GroupsOfUser(platform::UserName());
    ASSERT_TRUE(ours);
    std::string joined;
    for (const auto& g : *ours)
        joined += (joined.empty() ? "" : " ") + g;
    EXPECT_EQ(joined + "\n", groups.out);

    // An unknown user must give nothing, which differs from an empty list.
    EXPECT_FALSE(platform::GroupsOfUser("no-such-user-tarvine"));
}

TEST(Identity, HostNameStandsInForTheDomain) {
    char buf[256] = {};
    ASSERT_EQ(::gethostname(buf, sizeof buf - 1), 0);
    std::string host(buf);
    EXPECT_EQ(platform::HostName(), host.substr(0, host.find('.')));
    EXPECT_EQ(platform::DomainName(), platform::HostName());
    EXPECT_FALSE(platform::HostName().empty());
}

TEST(Identity, GroupsAndTheirMembers) {
    auto all = platform::AllGroups();
    auto mine = platform::GroupsOfUser(platform::UserName());
    ASSERT_TRUE(mine && !mine->empty());
    // GroupsOfUser puts the primary group first, which the member check below relies on.
    const std::string& primary = mine->front();
    EXPECT_NE(std::find(all.begin(), all.end(), primary), all.end());
    auto members = platform::GroupMembers(primary);
    ASSERT_TRUE(members);
    // The user may be missing from the group's own member list; this then passes only through the
    // scan for primary groups.
    EXPECT_NE(std::find(members->begin(), members->end(), platform::UserName()), members->end());
    EXPECT_FALSE(platform::GroupMembers("no-such-group-tarvine"));
}

} // namespace folders_test
