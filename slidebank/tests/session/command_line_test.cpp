/*
 * Runs the command line parser over a table of argument lists, each with a value for the
 * environment variable that can also ask for quitting, and then checks that the usage text names
 * the options and that variable.
 */
#include "core/session/command_line.h"

#include <gtest/gtest.h>

using namespace slidebank;

TEST(CommandLine, OptionsFileAndRefusals) {
    struct Case {
        std::vector<std::string> args;
        // Null stands for a variable that is not set. Of the values tried, "1" asks for quitting,
        // while "0" and the empty text leave it off.
        const char* variable;
        std::string file;
        bool help;
        bool quit;
        bool refused;
    } cases[] = {
        {{}, nullptr, "", false, false, false},
        {{"/data/a b.qdb"}, nullptr, "/data/a b.qdb", false, false, false},
        {{"--help"}, nullptr, "", true, false, false},
        {{"-h", "x.qdb"}, nullptr, "x.qdb", true, false, false},
        {{"--quit-when-shown", "x.qdb"}, nullptr, "x.qdb", false, true, false},
        {{"x.qdb"}, "1", "x.qdb", false, true, false},
        {{"x.qdb"}, "0", "x.qdb", false, false, false},
        {{"x.qdb"}, "", "x.qdb", false, false, false},
        // an unknown option is refused, never taken as a file to open
        {{"--hepl"}, nullptr, "", false, false, true},
        {{"-x", "a.qdb"}, nullptr, "", false, false, true},
        {{"a.qdb", "b.qdb"}, nullptr, "a.qdb", false, false, true},
        // after "--" a name that starts with '-' is a file
        {{"--", "--help"}, nullptr, "--help", false, false, false},
        {{"-"}, nullptr, "-", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const StartOptions o = ParseCommandLine(c.args, c.variable);
        EXPECT_EQ(!o.error.empty(), c.refused) << o.error;
        // After a refusal only the error text counts. The file, help and quit columns of such a
        // row are not compared, so "a.qdb" in the row with two files promises nothing.
        if (c.refused)
            continue;
        EXPECT_EQ(o.file, c.file);
        EXPECT_EQ(o.help, c.help);
        EXPECT_EQ(o.quitWhenShown, c.quit);
    }
}

TEST(CommandLine, UsageNamesEveryOption) {
    const std::string usage = UsageText("slidebank");
    for (const char* option : {"--help", "--quit-when-shown", kQuitWhenShownVariable})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}
