#include "platform/registry.h"

#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/winreg.h"
#include "testsupport/testsupport.h"

namespace registry_processes_test {

namespace reg = platform::registry;

TEST(RegistryProcesses, ConcurrentWritersInSeveralProcessesLoseNothing) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv root("TARVINE_REGISTRY_ROOT", dir.path().string());
    constexpr int kProcesses = 4, kKeys = 10;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            for (int k = 0; k < kKeys; ++k) {
                std::string key = "Software\\P" + std::to_string(p) + "K" + std::to_string(k);
                ok = reg::CreateKey(reg::Hive::CurrentUser, key) == ERROR_SUCCESS && ok;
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
    std::vector<std::string> names;
    ASSERT_EQ(reg::SubKeys(reg::Hive::CurrentUser, "Software", names), ERROR_SUCCESS);
    EXPECT_EQ(names.size(), std::size_t(kProcesses * kKeys));
}

} // namespace registry_processes_test
