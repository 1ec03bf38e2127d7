// The ".ChartOptions" file against Python's configparser: files written here
// read there key by key, files written there read here.
#include <gtest/gtest.h>

#include <string>

#include "chart_options_file.h"
#include "chart_placement.h"
#include "platform/ini/ini_file.h"
#include "testsupport/testsupport.h"

namespace chart {
namespace {

// GoogleTest builds a new fixture object for each test, so dir_ is constructed afresh and each
// test has to write the files it reads.
class ChartOptionsFileTest : public ::testing::Test {
protected:
    testsupport::TempDir dir_;
};

// Settings, channels and ratios that leave visible traces in the text: 0.0001 has to stay a plain
// decimal and 0x00FF00 has to come out as 65280. Channels are written by index, so the unselected
// channel 1 still gets its section. Ratios form a list that ends at the first unselected entry, so
// the third one, {true, 2, 0, 4}, does not reach the file.
ChartOptionsFile Sample() {
    ChartOptionsFile f;
    f.settings.displaySelectedRegion = true;
    f.settings.groupRegions = true;
    f.settings.numberOfPoints = 125;
    f.settings.historyEnabled = false;
    f.settings.autoScaleChannels = false;
    f.settings.channelMin = 12.5;
    f.settings.channelMax = 4095;
    f.settings.ratioMax = 0.0001;
    f.settings.gridColour = 0x00FF00;
    f.channels = {{true, 0}, {false, 5}, {true, 3}};
    f.ratios = {{true, 0, 1, 2}, {false, 1, 2, 0}, {true, 2, 0, 4}};
    return f;
}

// The target is a .txt name in a subdirectory the test does not create, so the writer has to make
// the directory and swap the extension. In the script, optionxform = str stops configparser from
// lowercasing the keys, and interpolation=None takes percent signs literally.
TEST_F(ChartOptionsFileTest, WrittenFileReadsInConfigparserKeyByKey) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    WriteChartOptions(dir_ / "sub" / "run.txt", Sample());
    const auto path = dir_ / "sub" / "run.ChartOptions";
    ASSERT_TRUE(std::filesystem::exists(path));
    const auto result = testsupport::runPython(R"PY(
import configparser, sys
p = configparser.ConfigParser(interpolation=None)
p.optionxform = str
p.read(sys.argv[1], encoding='cp1252')
for s in p.sections():
    print('[' + s + ']')
    for k, v in p.items(s):
        print(k + '=' + v)
)PY",
                                               {path.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // configparser keeps sections and keys in file order, so this one comparison pins the order,
    // the key spelling and the number format together. Ratio 1 carries only Selected=0, the
    // terminator, and no section for ratio 2 follows it.
    EXPECT_EQ(result.out, "[OnLine Chart Options]\n"
                          "Display Selected Region=1\n"
                          "Group Regions=1\n"
                          "Background Correction=0\n"
                          "Separate Plots=0\n"
                          "Legend=0\n"
                          "Show Frame Number For Acquisition=0\n"
                          "Show Frame Number For Animation=0\n"
                          "Number of Points=125\n"
                          "History Enabled=0\n"
                          "Auto Scale Channels=0\n"
                          "Manual Channel Min=12.5\n"
                          "Manual Channel Max=4095\n"
                          "Auto Scale Ratios=1\n"
                          "Manual Ratio Min=0\n"
                          "Manual Ratio Max=0.0001\n"
                          "Top=583\n"
                          "Left=418\n"
                          "Height=326\n"
                          "Width=496\n"
                          "Background Colour=-2147483633\n"
                          "Grid Colour=65280\n"
                          "Label Colour=0\n"
                          "[OnLine Chart Channel : 0]\nSelected=1\nLine Style=0\n"
                          "[OnLine Chart Channel : 1]\nSelected=0\nLine Style=5\n"
                          "[OnLine Chart Channel : 2]\nSelected=1\nLine Style=3\n"
                          "[OnLine Chart Ratio : 0]\nSelected=1\nNumerator=0\nDenomintor=1\n"
                          "Line Style=2\n"
                          "[OnLine Chart Ratio : 1]\nSelected=0\n");
}

// configparser writes "key = value" with spaces around the sign, so the reader has to cope with
// those as well. The values mix good input, a decimal comma, a fraction where an integer belongs,
// and missing keys and sections that must fall back to defaults.
TEST_F(ChartOptionsFileTest, ConfigparserWrittenFileReadsBack) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    const auto path = dir_ / "py.ChartOptions";
    const auto result = testsupport::runPython(R"PY(
import configparser, sys
p = configparser.ConfigParser(interpolation=None)
p.optionxform = str
p['OnLine Chart Options'] = {'Legend': '1', 'Manual Channel Min': '1,5',
    'Manual Ratio Max': '2.25', 'Number of Points': '12.5', 'Width': '700',
    'Background Colour': '16777215', 'Show Frame Number For Animation': '1'}
p['OnLine Chart Channel : 1'] = {'Selected': '0', 'Line Style': '4'}
p['OnLine Chart Ratio : 0'] = {'Selected': '1', 'Numerator': '1', 'Denomintor': '0'}
p['OnLine Chart Ratio : 1'] = {'Selected': '1', 'Numerator': '3'}
p['Other'] = {'kept': 'yes'}
with open(sys.argv[1], 'w') as f:
    p.write(f)
)PY",
                                               {path.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The reader adds the extension itself. The 2 is the number of channels wanted: channel 0
    // comes back selected although the file has no section for it.
    const auto read = ReadChartOptions(dir_ / "py", 2);
    ASSERT_TRUE(read);
    const ChartOptionsSettings& s = read->settings;
    EXPECT_TRUE(s.legend);
    EXPECT_EQ(s.channelMin, 1.5);
    EXPECT_EQ(s.ratioMax, 2.25);
    EXPECT_EQ(s.numberOfPoints, 50); // not an integer
    EXPECT_EQ(s.width, 700);
    EXPECT_EQ(s.backgroundColour, 0xFFFFFF);
    EXPECT_FALSE(s.frameNumberForAcquisition);
    EXPECT_TRUE(s.frameNumberForAnimation);
    EXPECT_EQ(s.height, 326);
    ASSERT_EQ(read->channels.size(), 2u);
    EXPECT_TRUE(read->channels[0].selected);
    EXPECT_FALSE(read->channels[1].selected);
    EXPECT_EQ(read->channels[1].lineStyle, 4);
    // The list ends after ratio 1 because there is no section for ratio 2. Ratio 1 gives no
    // Denomintor, so its denominator falls back to 1.
    ASSERT_EQ(read->ratios.size(), 2u);
    EXPECT_EQ(read->ratios[0].numerator, 1);
    EXPECT_EQ(read->ratios[0].denominator, 0);
    EXPECT_EQ(read->ratios[1].numerator, 3);
    EXPECT_EQ(read->ratios[1].denominator, 1);

    // A rewrite keeps what it does not know and closes the ratio list with
    // a section that holds nothing but the terminator.
    ChartOptionsFile back = *read;
    // One unselected ratio is an empty list on disk: section 0 is written with Selected=0 and
    // nothing else.
    back.ratios = {{false, 0, 1, 0}};
    WriteChartOptions(dir_ / "py.ChartOptions", back);
    const platform::MemIniFile ini(path);
    EXPECT_EQ(ini.ReadString("Other", "kept", ""), "yes");
    // Section 0 held Numerator and Denomintor before the rewrite. Finding Selected alone shows
    // that old keys are removed and not just overwritten, while the unrelated section Other
    // survives.
    EXPECT_EQ(ini.ReadSection("OnLine Chart Ratio : 0"), std::vector<std::string>{"Selected"});
    EXPECT_TRUE(ReadChartOptions(dir_ / "py", 2)->ratios.empty());
}

TEST_F(ChartOptionsFileTest, ExtensionIsForcedAndMissingFilesAreEmpty) {
    EXPECT_EQ(ChartOptionsPath("/opts/run.txt"), std::filesystem::path("/opts/run.ChartOptions"));
    EXPECT_EQ(ChartOptionsPath("/opts/run"), std::filesystem::path("/opts/run.ChartOptions"));
    EXPECT_FALSE(ReadChartOptions(dir_ / "none", 1));
    testsupport::writeFile(dir_ / "empty.ChartOptions", "[Elsewhere]\nA=1\n");
    // A file that exists but lacks the chart sections still yields a result, filled with defaults.
    // Only a missing file yields none.
    const auto read = ReadChartOptions(dir_ / "empty.txt", 1);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->settings.frameNumberForAcquisition);
    EXPECT_EQ(read->settings.width, 496);
    // There are two sets of defaults: a missing key in an existing file gives width 496, while
    // settings for a missing file start at 607 with the animation frame number on.
    EXPECT_EQ(MissingFileSettings().width, 607);
    EXPECT_TRUE(MissingFileSettings().frameNumberForAnimation);
}

// A position past the far edge is pulled back to 100 short of it: 1024 - 100 = 924 and 1280 - 100
// = 1180. Left 1250 is moved although it still lies inside the area. Negative values become 0 and
// values in between stay.
TEST(ChartPlacement, KeepOnScreenAndScaleText) {
    const WorkArea area{0, 0, 1280, 1024};
    int top = 5000, left = 1250;
    KeepOnScreen(area, top, left);
    EXPECT_EQ(top, 924);
    EXPECT_EQ(left, 1180);
    top = -20;
    left = 10;
    KeepOnScreen(area, top, left);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(left, 10);
    EXPECT_EQ(FormatScaleValue(256), "256");
    EXPECT_EQ(FormatScaleValue(0.0001), "0.0001");
    // Four significant digits hold 256 and 0.0001 exactly, but not 123.456, which is rounded and
    // switches to exponent form.
    EXPECT_EQ(FormatScaleValue(123.456), "1.235E+02");
    EXPECT_EQ(ParseScaleValue("2,5"), 2.5);
    EXPECT_FALSE(ParseScaleValue("x"));
}

// The four numbers differ so that a swapped field would show; the order is top, left, height,
// width. The directory "a" is left for the writer to create.
TEST_F(ChartOptionsFileTest, PlacementFileDefaultsAndRoundTrip) {
    EXPECT_FALSE(ReadPlacement((dir_ / "LastSession").string()));
    WritePlacement((dir_ / "a" / "LastSession").string(), {10, 20, 300, 400});
    const auto read = ReadPlacement((dir_ / "a" / "LastSession").string());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->top, 10);
    EXPECT_EQ(read->left, 20);
    EXPECT_EQ(read->height, 300);
    EXPECT_EQ(read->width, 400);
}

} // namespace
} // namespace chart
