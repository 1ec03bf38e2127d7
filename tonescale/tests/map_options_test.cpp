/*
 * Checks how map options and dialog settings are read from an INI file, and how map options are
 * written back. Each test that touches a file builds it in a temporary folder, calls the loader or
 * saver on its path, and compares whole value structs. Map options fall back key by key, while the
 * dialog settings stand or fall together. The saved form is also read by Python's configparser, so
 * that the writer is not judged by its own reader alone.
 */
#include "map_options.h"

#include "testsupport/testsupport.h"

#include <fstream>

#include <gtest/gtest.h>

using namespace tonescale;

TEST(MapOptions, DefaultsWithoutAFile) {
    testsupport::TempDir dir;
    EXPECT_EQ(LoadMapOptions(dir / "missing.ini"), MapOptionValues{});
    EXPECT_EQ(LoadAutoMapSwitches(dir / "missing.ini"), AutoMapSwitches{});
    // Index 0 gives 16384 and index 3 gives 131072, eight times as much. The last index, 5, gives
    // -1 instead of a number of samples.
    EXPECT_EQ(SamplingDensity(3), 131072);
    EXPECT_EQ(SamplingDensity(0), 16384);
    EXPECT_EQ(SamplingDensity(5), -1);
}

TEST(MapOptions, GarbageTakesTheDefaults) {
    testsupport::TempDir dir;
    {
        std::ofstream out(dir / "ZQ.INI", std::ios::binary);
        // Each key is judged by itself. "7x" is refused as a whole instead of being read as 7, the
        // empty level and the index -1 fall back too, and " 25 " is accepted with its spaces. That
        // 25 also proves that the section name matches in lower case.
        out << "[map options]\nsmoothing threshold=7x\nSaturation Level=\nSaturation "
               "Count= 25 \nSampling Density Index=-1\n[Other]\nKeep=1\n";
    }
    const MapOptionValues v = LoadMapOptions(dir / "ZQ.INI");
    EXPECT_EQ(v.smoothingThreshold, 5);
    EXPECT_EQ(v.saturationLevel, -1);
    EXPECT_EQ(v.saturationCount, 25);
    EXPECT_EQ(v.samplingDensityIndex, 3);
}

// What we write, configparser reads; the other sections stay.
TEST(MapOptions, SavedFileReadsInConfigparser) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    testsupport::TempDir dir;
    const auto file = dir / "Tarvine Dodizov" / "Common" / "ZQ.INI";
    std::filesystem::create_directories(file.parent_path());
    {
        std::ofstream out(file, std::ios::binary);
        // The file already has a foreign section before the save, so the script can check that
        // Keep=1 survives.
        out << "[Other]\r\nKeep=1\r\n";
    }
    MapOptionValues v;
    v.smoothingThreshold = 17;
    // 1023.25 is exact in binary, so comparing for equality after the trip through text is sound.
    v.saturationLevel = 1023.25;
    v.saturationCount = 42;
    v.samplingDensityIndex = 5;
    ASSERT_TRUE(SaveMapOptions(file, v));
    EXPECT_EQ(LoadMapOptions(file), v);
    // By default configparser lowers the case of keys. With optionxform set to str, a lookup
    // succeeds only if the saved key has exactly this spelling.
    auto r = testsupport::runPython(
        "import configparser, sys\n"
        "c = configparser.ConfigParser()\n"
        "c.optionxform = str\n"
        "c.read(sys.argv[1])\n"
        "m = c['Map Options']\n"
        "print(m['Smoothing Threshold'], m['Saturation Level'], m['Saturation Count'],"
        " m['Sampling Density Index'], c['Other']['Keep'])\n",
        {file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "17 1023.25 42 5 1\n");
    // A folder that cannot be made: the save fails, nothing is thrown.
    testsupport::writeFile(dir / "file", "x");
    // "file" is an ordinary file, so no folder of that name can hold ZQ.INI.
    EXPECT_FALSE(SaveMapOptions(dir / "file" / "ZQ.INI", v));
}

TEST(MapOptions, CommonSettingsFileLiesInTheAllUsersFolder) {
    // The path is checked from its end upwards, one folder at a time, until only the sandbox's
    // folder remains.
    const auto file = CommonSettingsFile();
    EXPECT_EQ(file.filename(), "ZQ.INI");
    EXPECT_EQ(file.parent_path().filename(), "Common");
    EXPECT_EQ(file.parent_path().parent_path().filename(), "Tarvine Dodizov");
    EXPECT_EQ(file.parent_path().parent_path().parent_path(), testsupport::sandbox().allUsers);
}

// The dialog's seven keys are read as one: any missing or damaged key sends
// all seven back to their defaults.
TEST(MapOptions, DialogSettingsAllOrNone) {
    testsupport::TempDir dir;
    const std::string all = "[Map Options]\n99 1 Automap Enabled=1\nSmooth Automap Enabled=0\n"
                            "Use ROI for Automap=1\nAuto Map On Region Mouse Up=1\n"
                            "Link Channels=1\nLog=1\nZoom X=0\n";
    // The values follow the order of the keys in the text: 1, 0, 1, 1 and then 1, 1, 0.
    const DialogSettings allSet{{true, false, true, true}, {true, true, false}};
    const struct {
        const char* what;
        std::string from;
        std::string to;
        DialogSettings expected;
    } cases[] = {
        {"all seven", "", "", allSet},
        {"Log missing", "Log=1\n", "", DialogSettings{}},
        {"Zoom X damaged", "Zoom X=0", "Zoom X=no", DialogSettings{}},
        {"first key empty", "99 1 Automap Enabled=1", "99 1 Automap Enabled=", DialogSettings{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = all;
        // An empty `from` leaves the text whole. Any other `from` must occur in it, or find
        // returns npos and replace throws out_of_range.
        if (!c.from.empty())
            text.replace(text.find(c.from), c.from.size(), c.to);
        {
            // The cases share one file, so it is cut to nothing before each write; a shorter text
            // would otherwise keep the tail of the last one.
            std::ofstream out(dir / "ZQ.INI", std::ios::binary | std::ios::trunc);
            out << text;
        }
        EXPECT_EQ(LoadDialogSettings(dir / "ZQ.INI"), c.expected);
    }
    EXPECT_EQ(LoadDialogSettings(dir / "missing.ini"), DialogSettings{});
}
