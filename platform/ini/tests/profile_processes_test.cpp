/*
 * Forks four children that write to one settings file at the same time, then reads it back in the
 * parent once their exit statuses have been collected.
 */
#include "platform/ini/ini_file.h"
#include "platform/ini/profile.h"

#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testsupport/testsupport.h"

namespace profile_processes_test {

// Several programs share one settings file; each writes its own keys while
// the others write theirs, and every key must survive.
TEST(ProfileProcesses, ConcurrentWritersInSeveralProcessesLoseNothing) {
    testsupport::TempDir dir;
    auto file = dir / "ZQ.INI";
    testsupport::writeFile(file, "[Foreign]\r\nkeep=1\r\n");
    constexpr int kProcesses = 4, kKeys = 15;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child must leave through _exit: that skips destructors, so its copy of dir is not
        // destroyed, and it never runs on into the parent's part of the test.
        if (pid == 0) {
            bool ok = true;
            platform::IniFile ini(file);
            for (int k = 0; k < kKeys; ++k) {
                // Process and index make each key unique, such as k2_7, so 4 * 15 = 60 keys must
                // be there at the end.
                std::string key = "k" + std::to_string(p) + "_" + std::to_string(k);
                // Odd k uses the free function and even k the long-lived IniFile object, so both
                // ways of writing compete.
                if (k % 2)
                    ok = platform::WriteProfileString("Shared", key, "v", file) && ok;
                else
                    ini.WriteInteger("Shared", key, k);
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(platform::GetProfileKeys("Shared", file).size(), std::size_t(kProcesses * kKeys));
    EXPECT_EQ(platform::GetProfileString("Foreign", "keep", "", file), "1");
}

} // namespace profile_processes_test
