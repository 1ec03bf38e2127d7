/*
 * Checks the support library against real shells, files and Python snippets. The tests need the
 * sandbox that the program's main function sets up, since the first one reads its folders and
 * variables. The Python tests share one interpreter across the process, so they look mainly for
 * what one snippet could leave behind for the next: globals, environment, working folder, modules,
 * search path or a dead interpreter.
 */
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
        // rfind with start 0 can match at the front alone, so this asks whether the value begins
        // with the root path.
        EXPECT_EQ(std::string(v).rfind(s.root.string(), 0), 0u) << var << "=" << v;
    }
}

TEST(Run, CollectsOutputsAndExitCodeAndFeedsInput) {
    // cat ends only when its input is closed, so reaching exit 3 also shows that run closes the
    // pipe after the last byte.
    auto r = ts::run({"/bin/sh", "-c", "cat; echo err >&2; exit 3"}, "hello");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "hello");
    EXPECT_EQ(r.err, "err\n");
    EXPECT_EQ(ts::run({"/nonexistent/tool"}).exitCode, 127);
}

TEST(Run, LargeInputAndOutputDoNotDeadlock) {
    // 4 MiB is far more than a pipe holds. Writing it all before reading would block both sides,
    // as cat stops reading once its own output is full.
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
        // The length is given because the bytes start with a zero; without it the string would be
        // empty.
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
        // Takes the variable away inside the scope of e. It ends first and puts "new" back, then e
        // restores "old".
        ts::ScopedEnv u("TARVINE_PROBE");
        EXPECT_EQ(std::getenv("TARVINE_PROBE"), nullptr);
    }
    EXPECT_STREQ(std::getenv("TARVINE_PROBE"), "old");
}

// Snippets share one interpreter; each must still run as a fresh
// `python3 -c` would.
TEST(RunPython, EachSnippetRunsAsItsOwnInterpreterWould) {
    // Covers text and raw bytes on one stream: the explicit flush keeps the printed text ahead of
    // the two bytes, and the carriage return in the input must arrive untranslated.
    auto r = ts::runPython("import sys\n"
                           "data = sys.stdin.read()\n"
                           "print(sys.argv[1:], data.upper(), end='')\n"
                           "sys.stdout.flush()\n"
                           "sys.stdout.buffer.write(bytes([0, 255]))\n"
                           "print('warn', file=sys.stderr)\n"
                           "sys.exit(3)",
                           {"a b", "c"}, "in\r\nput");
    EXPECT_EQ(r.exitCode, 3);
    // sizeof counts the closing zero byte, hence the minus one below; the zero inside the text has
    // to stay.
    const char expected[] = "['a b', 'c'] IN\r\nPUT\0\xFF";
    EXPECT_EQ(r.out, std::string(expected, sizeof expected - 1));
    EXPECT_EQ(r.err, "warn\n");

    EXPECT_EQ(ts::runPython("left_behind = 1").exitCode, 0);
    r = ts::runPython("print(__name__, 'left_behind' in globals())");
    EXPECT_EQ(r.out, "__main__ False\n");

    r = ts::runPython("raise ValueError('no good')");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("ValueError: no good"), std::string::npos) << r.err;
    // Python prints a string given to sys.exit on standard error.
    EXPECT_EQ(ts::runPython("import sys; sys.exit('message')").err, "message\n");
}

TEST(RunPython, EnvironmentFolderAndChildProcessesFollowTheTest) {
    ts::TempDir dir;
    const ts::ScopedEnv probe("TARVINE_PROBE", "first");
    // The working folder belongs to the whole process, so it is kept here and put back for the
    // tests that follow.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // The flush puts Python's line before those of the child, which writes straight to the same
    // output. The child's cat shows that it inherits the input too.
    const char* snippet = "import os, subprocess\n"
                          "print(os.environ.get('TARVINE_PROBE'), os.getcwd(), flush=True)\n"
                          "subprocess.run(['sh', '-c', 'echo child $TARVINE_PROBE; cat'])";
    auto r = ts::runPython(snippet, {}, "fed\n");
    EXPECT_EQ(r.out, "first " + dir.path().string() + "\nchild first\nfed\n");
    std::filesystem::current_path(cwd);
    {
        const ts::ScopedEnv changed("TARVINE_PROBE", "second");
        // Without input, cat must meet the end at once and not leftovers of the earlier "fed"
        // line.
        r = ts::runPython(snippet);
        EXPECT_EQ(r.out, "second " + cwd.string() + "\nchild second\n");
    }
}

// A helper module of a test folder is imported afresh: another folder's
// module of the same name must not be served from the first import.
TEST(RunPython, HelperModulesOfTestFoldersAreNotKept) {
    ts::TempDir one, two;
    ts::writeFile(one / "helper_probe.py", "WHO = 'one'\n");
    ts::writeFile(two / "helper_probe.py", "WHO = 'two'\n");
    const char* snippet = "import sys; sys.path.insert(0, sys.argv[1])\n"
                          "import helper_probe; print(helper_probe.WHO)";
    EXPECT_EQ(ts::runPython(snippet, {one.path().string()}).out, "one\n");
    EXPECT_EQ(ts::runPython(snippet, {two.path().string()}).out, "two\n");
    // The folder that the earlier snippets put into sys.path must be gone again.
    EXPECT_EQ(
        ts::runPython("import sys; print(sys.argv[1] in sys.path)", {two.path().string()}).out,
        "False\n");
}

TEST(RunPython, ASnippetThatEndsTheInterpreterGivesItsStatus) {
    // os._exit skips Python's own cleanup and ends the process that runs the snippet; the next
    // snippet must work all the same.
    EXPECT_EQ(ts::runPython("import os; os._exit(5)").exitCode, 5);
    const auto r = ts::runPython("print('after')");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "after\n");
    EXPECT_TRUE(ts::havePythonModule("json"));
    EXPECT_FALSE(ts::havePythonModule("no_such_module_here"));
}
