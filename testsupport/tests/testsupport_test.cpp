#include "testsupport/testsupport.h"

#include <cstdlib>
#include <filesystem>

namespace ts = testsupport;

TEST(Sandbox, HomeAndFoldersPointIntoTheSandbox) {
    const auto& s = ts::sandbox();
    ASSERT_FALSE(s.root.empty());
    for (const char* var : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "TARVINE_COMMON_APPDATA",
                            "TARVINE_REGISTRY_ROOT", "TARVINE_SHM_DIR", "TMPDIR"}) {
        const char* v = std::getenv(var);
        ASSERT_NE(v, nullptr) << var;
        EXPECT_EQ(std::string(v).rfind(s.root.string(), 0), 0u) << var << "=" << v;
    }
}

TEST(Run, CollectsOutputsAndExitCodeAndFeedsInput) {
    auto r = ts::run({"/bin/sh", "-c", "cat; echo err >&2; exit 3"}, "hello");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "hello");
    EXPECT_EQ(r.err, "err\n");
    EXPECT_EQ(ts::run({"/nonexistent/tool"}).exitCode, 127);
}

TEST(Run, LargeInputAndOutputDoNotDeadlock) {
    std::string big(4 << 20, 'x');
    auto r = ts::run({"cat"}, big);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.size(), big.size());
}

TEST(TempDir, IsRemovedWithItsContents) {
    std::filesystem::path p;
    {
        ts::TempDir d;
        p = d.path();
        ts::writeFile(d / "a.bin", std::string("\0\1\2", 3));
        EXPECT_EQ(ts::readFile(d / "a.bin"), std::string("\0\1\2", 3));
    }
    EXPECT_FALSE(std::filesystem::exists(p));
}

TEST(ScopedEnv, RestoresThePreviousValue) {
    setenv("TARVINE_PROBE", "old", 1);
    {
        ts::ScopedEnv e("TARVINE_PROBE", "new");
        EXPECT_STREQ(std::getenv("TARVINE_PROBE"), "new");
        ts::ScopedEnv u("TARVINE_PROBE");
        EXPECT_EQ(std::getenv("TARVINE_PROBE"), nullptr);
    }
    EXPECT_STREQ(std::getenv("TARVINE_PROBE"), "old");
}
