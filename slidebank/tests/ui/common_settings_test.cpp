/*
 * Checks where the common settings file lies and how the longest message box delay is read from
 * it. Each test first points the common folder at a temporary directory through an environment
 * variable, and only then asks for the path, so both depend on that order.
 */
#include "core/ui/common_settings.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

using namespace slidebank;
namespace fs = std::filesystem;

TEST(CommonSettings, ZqIniLiesInTheAllUsersFolder) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv common("TARVINE_COMMON_APPDATA", (dir / "all").string());
    EXPECT_EQ(CommonSettingsFile(), dir / "all" / "Tarvine Dodizov" / "Common" / "ZQ.INI");
}

// Section and key match without regard to case; a missing file, section or key, or a value that is
// not a number, gives 20.
TEST(CommonSettings, MaxDelayFromZqIni) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv common("TARVINE_COMMON_APPDATA", dir.path().string());
    const fs::path ini = CommonSettingsFile();
    EXPECT_EQ(MessageBoxMaxDelay(), 20) << "no file";
    EXPECT_FALSE(fs::exists(ini)) << "reading creates nothing";
    fs::create_directories(ini.parent_path());
    struct Case {
        const char* content;
        int delay;
    } cases[] = {
        {"[Auto Time Out Message Box]\r\nMax Delay=10\r\n", 10},
        {"[auto time out message box]\nmax delay=7\n", 7},
        {"[Other]\r\nMax Delay=3\r\n", 20},
        {"[Auto Time Out Message Box]\r\nMin Delay=3\r\n", 20},
        {"[Auto Time Out Message Box]\r\nMax Delay=soon\r\n", 20},
        {"", 20},
    };
    // The same file is rewritten for each case, so the delay must be read afresh on each call: a
    // 10 remembered from the first case would fail the second, which expects 7.
    for (const auto& c : cases) {
        testsupport::writeFile(ini, c.content);
        EXPECT_EQ(MessageBoxMaxDelay(), c.delay) << testing::PrintToString(c.content);
    }
}
