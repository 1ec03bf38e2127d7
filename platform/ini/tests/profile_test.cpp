/*
 * Checks the profile functions against real files in a temporary folder, comparing exact bytes
 * where the layout matters. The C++ functions come first: lookup with defaults, writing and
 * deleting, the folder for bare names, and writers in several threads. The last test covers the
 * C-style calls, which fill caller buffers and return character counts. Each test has its own
 * folder, so none depends on another having run.
 */
#include "platform/ini/profile.h"

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/testsupport.h"

namespace profile_test {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::writeFile;

TEST(Profile, ReadsValuesWithDefaults) {
    TempDir dir;
    std::string f = (dir / "PSA.ini").string();
    // The padding and quotes are part of the test: blanks around a value and one pair of single or
    // double quotes must not reach the caller.
    writeFile(f, "[Area]\r\nBins=  25  \r\nMin=\"1.5\"\r\nEmpty=\r\nLabel='a b'\r\n"
                 "Neg=-12kg\r\nText=abc\r\n");
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        const char* expected;
    };
    // Sections and keys match in any case. A key that is present but empty yields "", not the
    // default; the default is for a missing key or section.
    const Case strings[] = {
        {"Area", "Bins", "x", "25"},         {"AREA", "min", "x", "1.5"},
        {"area", "Label", "x", "a b"},       {"Area", "Empty", "x", ""},
        {"Area", "Missing", "dflt", "dflt"}, {"Perimeter", "Bins", "10", "10"},
    };
    for (const auto& c : strings)
        EXPECT_EQ(platform::GetProfileString(c.section, c.key, c.def, f), c.expected) << c.key;
    EXPECT_EQ(platform::GetProfileString("Area", "Bins", "9", dir / "none.ini"), "9");

    struct IntCase {
        const char* key;
        int def;
        int expected;
    };
    // A number is read from the front of the text, so -12kg gives -12. Text without leading digits
    // and an empty value both fall back to the default, unlike the string lookup, which returns
    // the empty value.
    const IntCase ints[] = {
        {"Bins", 0, 25}, {"Neg", 0, -12}, {"Text", 7, 7}, {"Empty", 7, 7}, {"Missing", 20, 20}};
    for (const auto& c : ints)
        EXPECT_EQ(platform::GetProfileInt("area", c.key, c.def, f), c.expected) << c.key;
}

TEST(Profile, WritesDeletesKeysAndSections) {
    TempDir dir;
    fs::path f = dir / "zq.ini";
    writeFile(f, "[Processing]\r\nDisplay Image=1\r\nOther=2\r\n[Foreign]\r\nx=y\r\n");
    // Changing a value through differently cased names must keep the spelling already in the file.
    EXPECT_TRUE(platform::WriteProfileString("PROCESSING", "display image", "0", f));
    // A nullopt value deletes the key; further down, a nullopt key deletes the whole section.
    EXPECT_TRUE(platform::WriteProfileString("processing", "Other", std::nullopt, f));
    EXPECT_TRUE(platform::WriteProfileString("New", "k", "v", f));
    // A new section goes to the end of the file, set off by a blank line.
    EXPECT_EQ(readFile(f), "[Processing]\r\nDisplay Image=0\r\n[Foreign]\r\nx=y\r\n"
                           "\r\n[New]\r\nk=v\r\n");
    EXPECT_TRUE(platform::WriteProfileString("new", std::nullopt, std::nullopt, f));
    // The blank line written ahead of [New] stays when that section is removed.
    EXPECT_EQ(readFile(f), "[Processing]\r\nDisplay Image=0\r\n[Foreign]\r\nx=y\r\n\r\n");
    EXPECT_EQ(platform::GetProfileSectionNames(f),
              (std::vector<std::string>{"Processing", "Foreign"}));
    EXPECT_EQ(platform::GetProfileKeys("FOREIGN", f), (std::vector<std::string>{"x"}));

    // With an explicit path, a missing parent folder makes the write fail.
    EXPECT_FALSE(platform::WriteProfileString("s", "k", "v", dir / "no" / "such.ini"));
    // A line break in a value is refused, since it would split the entry into two lines.
    EXPECT_FALSE(platform::WriteProfileString("s", "k", "line\nbreak", f));
}

TEST(Profile, BareNamesLiveInTheProfileFolder) {
    TempDir dir;
    {
        ScopedEnv over("TARVINE_PROFILE_DIR", (dir / "profiles").string());
        EXPECT_EQ(platform::ProfilePath("zq.ini"), dir / "profiles" / "zq.ini");
        // Nothing here makes the profiles folder beforehand, yet a write to a bare name must
        // succeed.
        ASSERT_TRUE(platform::WriteProfileString("Processing", "Display Image", "1", "zq.ini"));
        EXPECT_TRUE(fs::exists(dir / "profiles" / "zq.ini"));
        EXPECT_EQ(platform::GetProfileInt("Processing", "Display Image", 0, "zq.ini"), 1);
        // An absolute path is used as given, even while the override is set.
        EXPECT_EQ(platform::ProfilePath(dir / "abs.ini"), dir / "abs.ini");
    }
    // Without the override, the folder is looked for under XDG_CONFIG_HOME.
    ScopedEnv noOverride("TARVINE_PROFILE_DIR");
    ScopedEnv config("XDG_CONFIG_HOME", (dir / "cfg").string());
    EXPECT_EQ(platform::ProfileDirectory(), dir / "cfg" / "tarvine");
    // The file written under the override is not visible from here.
    EXPECT_EQ(platform::GetProfileInt("Processing", "Display Image", 0, "zq.ini"), 0);
}

TEST(Profile, ConcurrentWritersInOneProcessLoseNothing) {
    TempDir dir;
    fs::path f = dir / "c.ini";
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it; f may be a reference
        // because the threads are joined before it goes away. The keys run from k0 to k39 without
        // overlap, so a lost update shows up as a count below 40.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i)
                platform::WriteProfileString(
                    "S", std::string("k").append(std::to_string(t * 10 + i)), "v", f);
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(platform::GetProfileKeys("S", f).size(), 40u);
}

TEST(PrivateProfileApi, CopiesIntoCallerBuffers) {
    TempDir dir;
    std::string f = (dir / "PSA.ini").string();
    writeFile(f, "[Area]\r\nMax=123.456789\r\nBins=10\r\n[Perimeter]\r\n");
    char buf[32];
    EXPECT_EQ(GetPrivateProfileString("Area", "Max", "", buf, sizeof buf, f.c_str()), 10u);
    EXPECT_STREQ(buf, "123.456789");
    // A buffer of 5 holds four characters and the terminator; the count returned leaves the
    // terminator out.
    EXPECT_EQ(GetPrivateProfileString("Area", "Max", "", buf, 5, f.c_str()), 4u);
    EXPECT_STREQ(buf, "123.");
    // A null default counts as an empty string.
    EXPECT_EQ(GetPrivateProfileString("Area", "None", nullptr, buf, sizeof buf, f.c_str()), 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(GetPrivateProfileString("Area", "None", "FALSE", buf, sizeof buf, f.c_str()), 5u);
    EXPECT_STREQ(buf, "FALSE");

    // A null section lists the section names, each ended by a null, with one more null after the
    // last. The count leaves out that final null: 4 + 1 + 9 + 1 = 15, while 16 bytes are compared.
    EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, f.c_str()), 15u);
    EXPECT_EQ(std::string(buf, 16), std::string("Area\0Perimeter\0\0", 16));
    EXPECT_EQ(GetPrivateProfileString("area", nullptr, "", buf, sizeof buf, f.c_str()), 9u);
    EXPECT_EQ(std::string(buf, 10), std::string("Max\0Bins\0\0", 10));
    // A list that does not fit returns the size less two, here 6 - 2 = 4, and still ends in two
    // nulls.
    EXPECT_EQ(GetPrivateProfileString("area", nullptr, "", buf, 6, f.c_str()), 4u);
    EXPECT_EQ(std::string(buf, 6), std::string("Max\0\0\0", 6));

    EXPECT_EQ(GetPrivateProfileInt("Area", "Bins", 5, f.c_str()), 10u);
    EXPECT_EQ(GetPrivateProfileInt("Area", "Gone", 5, f.c_str()), 5u);
    EXPECT_EQ(WritePrivateProfileString("Area", "Bins", "11", f.c_str()), 1);
    EXPECT_EQ(GetPrivateProfileInt("Area", "Bins", 5, f.c_str()), 11u);
    // A null key removes the section, so the next read gets its default of 5.
    EXPECT_EQ(WritePrivateProfileString("Area", nullptr, nullptr, f.c_str()), 1);
    EXPECT_EQ(GetPrivateProfileInt("Area", "Bins", 5, f.c_str()), 5u);
}

} // namespace profile_test
