// Folders along a path, dated folders, type names and the use-last flag.
#include "description_file.h"
#include "imgio/imgio.h"
#include "save_services.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>

namespace save_services_test {

namespace fs = std::filesystem;

// Exercises the imgio helpers that stamp dates into paths, make folders, name pixel types and
// write the text file next to a saved image. The fixed time here, 8 May 2015 13:27:01, lets
// stamped paths be compared whole. Most expectations are literal strings, while the description
// file is compared byte for byte with text that Python prints. The use-last flag belongs to the
// process, so its test has to put it back.
std::tm may8() {
    std::tm t{};
    t.tm_year = 2015 - 1900;
    // Months in std::tm count from 0, so 4 is May and prints as 05.
    t.tm_mon = 4;
    t.tm_mday = 8;
    t.tm_hour = 13;
    t.tm_min = 27;
    t.tm_sec = 1;
    return t;
}

TEST(SaveServices, DatedFolderPath) {
    std::setlocale(LC_TIME, "C");
    EXPECT_EQ(imgio::datedFolderPath("/data/cells.tif", may8()),
              "/data/cells_20150508_132701/cells.tif");
    EXPECT_EQ(imgio::datedFolderPath("/data/cells", may8()), "/data/cells_20150508_132701/cells");
    // The dot in "da.ta" belongs to a folder and must not be taken for the start of an extension.
    EXPECT_EQ(imgio::datedFolderPath("/da.ta/cells", may8()), "/da.ta/cells_20150508_132701/cells");
    // Only the last extension is left out of the folder name: a.b.tif goes into
    // a.b_20150508_132701. The backslashes stay, and the new separator is a forward slash.
    EXPECT_EQ(imgio::datedFolderPath("C:\\data\\a.b.tif", may8()),
              "C:\\data\\a.b_20150508_132701/a.b.tif");

    char path[256] = "/data/x.tif";
    // This form rewrites the caller's buffer and takes no time argument, so only the text around
    // the stamp can be checked.
    EXPECT_EQ(imgio::MakeDatedFolderPath(path), 1);
    EXPECT_EQ(std::string(path).rfind("/data/x_", 0), 0u);
    EXPECT_EQ(std::string(path).substr(std::string(path).size() - 6), "/x.tif");
    char full[256];
    std::string tooLong(250, 'n');
    // The path has 1 + 249 + 4 = 254 characters and fits, but a stamped folder holding the name
    // again would need over 500. The call must then return 0 and leave the buffer as it was.
    std::snprintf(full, sizeof full, "/%s.tif", tooLong.substr(0, 249).c_str());
    const std::string before = full;
    EXPECT_EQ(imgio::MakeDatedFolderPath(full), 0);
    EXPECT_EQ(before, full);
}

TEST(SaveServices, CreatePathFoldersMakesEveryFolderButNotTheFile) {
    testsupport::TempDir dir;
    const fs::path root = dir.path();
    imgio::CreatePathFolders((root / "a/b/c.tif").string());
    EXPECT_TRUE(fs::is_directory(root / "a/b"));
    EXPECT_FALSE(fs::exists(root / "a/b/c.tif"));
    // Backslashes must separate folders too, even on a system where they are ordinary characters
    // in a file name.
    imgio::CreatePathFolders(root.string() + "\\d\\e\\f.tif");
    EXPECT_TRUE(fs::is_directory(root / "d/e"));
    EXPECT_FALSE(fs::exists(root / "d/e/f.tif"));
    // Folders that already exist must survive a second call.
    imgio::CreatePathFolders((root / "a/b/c.tif").string());
    EXPECT_TRUE(fs::is_directory(root / "a/b"));
}

TEST(SaveServices, ImageTypeNames) {
    const imgio::BitStates none{};
    struct Case {
        int32_t type;
        imgio::BitStates states;
        const char* text;
    };
    // The states narrow types 4 and 5. With the first two flags both set, the first decides and
    // gives 10 bit; the second alone gives 11.
    const Case cases[] = {
        {0, none, "1 bit binary"},
        {3, none, "8 bit grey/pseudo"},
        {4, none, "12 bit grey/pseudo"},
        {4, {true, true, false}, "10 bit grey/pseudo"},
        {4, {false, true, false}, "11 bit grey/pseudo"},
        {5, none, "16 bit grey/pseudo"},
        {5, {false, false, true}, "14 bit grey/pseudo"},
        {9, none, "32 bit floating point grey/pseudo"},
        {12, none, "24 bit colour"},
        {15, none, "36 bit colour"},
        {17, none, "48 bit colour"},
        {18, none, "64 bit complex"},
        {19, none, "Unknown"},
        {-1, none, "Unknown"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(imgio::imageTypeText(c.type, c.states), c.text) << c.type;
}

TEST(SaveServices, PumpMessagesWithoutAnApplication) {
    EXPECT_EQ(imgio::PumpMessages(), 0);
}

TEST(SaveServices, UseLastOptionsFlag) {
    EXPECT_EQ(FM_IsUseLastSaveOptions(), 0);
    EXPECT_EQ(FM_SetUseLastSaveOptions(1), 1);
    EXPECT_EQ(FM_IsUseLastSaveOptions(), 1);
    // A flag left at 1 would reach later tests in the same process.
    FM_SetUseLastSaveOptions(0);
}

// A worked example: a 16-bit image with the 14-bit state, 512 x 512 and a
// "z" of 20, no comment. Python builds the expected bytes from the line table.
TEST(DescriptionFile, BytesAsTheLineTableGivesThem) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    imgio::Description d;
    d.imageName = "C:\\img\\a.tif";
    d.date = "08/05/2015";
    d.time = "13:27:01";
    d.typeText = imgio::imageTypeText(5, {false, false, true});
    d.greyResolution = 1;
    d.greyUnits = "grey";
    d.dims[0] = {"x", 512, 0.25, "um"};
    d.dims[1] = {"y", 512, 0.5, "um"};
    d.dims[2] = {"z", 20, 2.0, "um"};
    // The seven remaining dimensions have size 1, and no "u" row is expected for them.
    for (int i = 3; i < 10; ++i)
        d.dims[i] = {"u", 1, 1, ""};
    // The raw literal leaves \t and \r\n for Python to interpret. The z row shows only its size,
    // without resolution or units.
    const char* script = R"(
import sys
rows = ["Name : %s\t%s\t%s\t" % ("a.tif", "08/05/2015", "13:27:01"), "",
        "Type : 14 bit grey/pseudo", "Intensity : %f %s" % (1.0, "grey"),
        "%s : %d * %f : %s" % ("x", 512, 0.25, "um"), "%s : %d * %f : %s" % ("y", 512, 0.5, "um"),
        "%s : %d" % ("z", 20), "", "", ""]
sys.stdout.write("".join(r + "\r\n" for r in rows))
)";
    const auto expected = testsupport::runPython(script);
    ASSERT_EQ(expected.exitCode, 0) << expected.err;
    testsupport::TempDir dir;
    const std::string saved = (dir / "cells.tif").string();
    // The old text is there so that a write that failed to truncate would leave a visible tail.
    testsupport::writeFile(dir / "cells.txt", "old content that is longer than the new one");
    ASSERT_TRUE(imgio::writeDescriptionFile(saved, d));
    EXPECT_EQ(testsupport::readFile(dir / "cells.txt"), expected.out);

    d.comment = "[Description]\r\nsome text\r\n[Description End]";
    // The expected text ends with an empty row, which is just the two bytes \r\n. A comment takes
    // the place of that row, so the comparison starts two bytes before the old end.
    EXPECT_EQ(imgio::descriptionText(d).substr(expected.out.size() - 2),
              "[Description]\r\nsome text\r\n[Description End]\r\n");
    EXPECT_FALSE(imgio::writeDescriptionFile((dir / "missing/x.tif").string(), d));
    // With no extension after the last slash, .txt is appended; otherwise it replaces the
    // extension.
    EXPECT_EQ(imgio::descriptionPath("/a.b/c"), "/a.b/c.txt");
    EXPECT_EQ(imgio::descriptionPath("/a/c.tif"), "/a/c.txt");
}

} // namespace save_services_test
