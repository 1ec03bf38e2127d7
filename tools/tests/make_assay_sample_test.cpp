// The sample tool answers --help with its usage and refuses what it does not
// know, instead of taking it for the name of the database to write.
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(MakeAssaySample, HelpAndRefusedCommandLinesWriteNothing) {
    const std::string tool = TARVINE_BINARY_DIR "/bin/make_assay_sample";
    testsupport::TempDir dir;
    const std::string out = (dir / "out.qdb").string();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* says; // on standard output for 0, standard error otherwise
    } cases[] = {
        {{"--help"}, 0, "Usage: "},
        {{"-h", out}, 0, "Usage: "},
        {{out, "--help"}, 0, "Usage: "},
        {{"--hepl"}, 2, "unknown option --hepl"},
        {{out, "--bogus"}, 2, "unknown option --bogus"},
        {{out, "--seed", "12x"}, 2, "--seed needs a whole number"},
        {{out, "--cells-per-slide"}, 2, "--cells-per-slide needs a whole number"},
        {{out, "--slides-per-dose", "-3"}, 2, "--slides-per-dose needs a whole number"},
        {{out, (dir / "second.qdb").string()}, 2, "one OUTPUT only"},
        {{}, 2, "Usage: "},
    };
    const fs::path cwd = fs::current_path();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::vector<std::string> argv{tool};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const auto r = testsupport::run(argv);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE((c.exitCode == 0 ? r.out : r.err).find(c.says), std::string::npos)
            << r.out << r.err;
        EXPECT_TRUE(fs::is_empty(dir.path())) << "a file was written";
        for (const char* name : {"--help", "-h", "--hepl", "--bogus"})
            EXPECT_FALSE(fs::exists(cwd / name)) << name;
    }
    // After "--" a name that starts with '-' is the output.
    const auto r = testsupport::run({tool, "--cells-per-slide", "3", "--slides-per-dose", "1", "--",
                                     (dir / "-dash.qdb").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir / "-dash.qdb"));
}
