// The store's own trace words and log.
#include "store_fixture.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "testsupport/std_regex.h"

using namespace storetest;
namespace fs = std::filesystem;

// Runs in a folder of its own because the log has a relative name, so no line of another test can
// be in the file. Each call to MM_ReAlloc fails with 0 at every level tried; the level decides
// only whether the failure is traced.
TEST_F(StoreTest, FailureTracesReachTheLogFromLevelOne) {
    testsupport::TempDir cwd;
    fs::path old = fs::current_path();
    fs::current_path(cwd.path());
    MM_HANDLE block = MM_Alloc(16, MM_EXTENDED_TAG);
    MM_Lock(block, 0);
    MM_Unlock(block, 0);
    g_iTraceLevel = 0;
    EXPECT_EQ(MM_ReAlloc(block, 32), 0u); // silent at level 0
    g_iTraceLevel = 1;
    EXPECT_EQ(MM_ReAlloc(block, 32), 0u);
    // The earlier lock and unlock pair brought the lock count back to 0, so this second unlock
    // fails and gives the other expected line.
    EXPECT_EQ(MM_Unlock(block, 0), 0);
    g_iTraceLevel = -1;
    EXPECT_EQ(MM_ReAlloc(block, 32), 0u);
    imagestore::traceFacility().writeLog(nullptr);
    std::string log = testsupport::readFile(cwd / "TRACE.LOG");
    fs::current_path(old);
    std::string tid = std::to_string(syscall(SYS_gettid));
    // Anchored at both ends, the pattern also proves that the calls at levels 0 and -1 wrote
    // nothing.
    std::regex want(
        "^" + tid + ":[0-9]+ \\*\\*\\* MM_ReAlloc\\(\\) not implemented\r\n" + tid +
        ":[0-9]+ MM_Unlock\\(\\) 2  Handle \\(300000\\) Lock Count \\(0\\) block is not "
        "locked\r\n$");
    EXPECT_TRUE(std::regex_match(log, want)) << log;
}

TEST_F(StoreTest, AssertionsGoToTheStoresAnswerHook) {
    static std::string asked;
    MM_MESSAGE_BOX_HOOK saved = g_pfnMessageBox;
    g_pfnMessageBox = [](const char* text) -> int16_t {
        asked = text;
        return 5;
    };
    ASSERT_EQ(MM_Initialise(), 1);
    // Releasing a header that is not the store's is an invariant broken.
    imagestore::lockVolume();
    // A header at another address is enough to break the rule; its contents play no part in the
    // comparison.
    MM_DISK_INFO other{};
    imagestore::unlockVolume(&other);
    g_pfnMessageBox = saved;
    EXPECT_TRUE(std::regex_match(asked, std::regex("Assertion failed: header == s.header in "
                                                   "volume_lock.cpp line [0-9]+")))
        << asked;
}
