// The options and section dialogs' arithmetic and the saved settings: the
// intensity window's normalisation, zoom items and steps, the sizes a zoom
// sets, section trackbar moves, and "ZQ.INI" read and written by Python's
// configparser as well as by us.
#include <filesystem>

#include "host/host_protocol.h"
#include "ortho/ortho_options.h"
#include "testsupport/testsupport.h"

namespace ortho_options_test {

TEST(OrthoOptions, WindowNormalisation) {
    struct Case {
        double low, high, pendingHigh, maximum, wantLow, wantHigh;
    };
    const Case cases[] = {
        {300, 255, 255, 255, 0, 255},     // low above the pending high
        {-5, 100, 255, 255, 0, 100},      // negative low
        {10, 0, 255, 255, 10, 255},       // high 0: the maximum
        {50, 20, 255, 255, 50, 255},      // high below low
        {10, 70000, 255, 4095, 10, 4095}, // high above the maximum
        {12.5, 200, 255, 255, 12.5, 200},
    };
    for (const Case& c : cases) {
        const volrender::IntensityWindow w =
            volrender::NormaliseWindow(c.low, c.high, c.pendingHigh, c.maximum);
        EXPECT_EQ(w.low, c.wantLow) << c.low << " " << c.high;
        EXPECT_EQ(w.high, c.wantHigh) << c.low << " " << c.high;
    }
    EXPECT_EQ(volrender::EditText(0), "0.00");
    EXPECT_EQ(volrender::EditText(4095), "4095.00");
    EXPECT_EQ(volrender::EditNumber(" 12.5"), 12.5);
    EXPECT_EQ(volrender::EditNumber("abc"), 0);
    // "inf" and "nan" parse as numbers, but no window edge is one.
    for (const char* text : {"inf", "-inf", "nan", " +infinity"})
        EXPECT_EQ(volrender::EditNumber(text), 0) << text;
    EXPECT_EQ(volrender::WindowTrackbar(4095, 4095), 255);
    EXPECT_EQ(volrender::WindowTrackbar(100, 4095), 6);
    EXPECT_EQ(volrender::WindowTrackbar(100, 0), 0);
}

TEST(OrthoOptions, ZoomItemsStepsAndSizes) {
    EXPECT_EQ(volrender::ZoomItem(4.0f), 0);
    EXPECT_EQ(volrender::ZoomItem(0.2505f), 4);
    EXPECT_EQ(volrender::ZoomItem(0.252f), -1);
    EXPECT_EQ(volrender::ZoomStep(2.005f, 4), 1);
    EXPECT_EQ(volrender::ZoomStep(0.495f, 1), 2);
    EXPECT_EQ(volrender::ZoomStep(0.25f, 1), 4);
    EXPECT_EQ(volrender::ZoomStep(0.3f, 2), 2);

    volrender::OrthoGeometry g;
    volrender::SizeOrthoGeometry(g, 101, 3, 9, 2.0);
    volrender::ApplyZoomGeometry(g, 0.5f, 0.25f);
    EXPECT_EQ(g.xyStep, 2);
    EXPECT_EQ(g.zStep, 4);
    EXPECT_EQ(g.sW, 50);
    EXPECT_EQ(g.paneX, 51);
    EXPECT_EQ(g.sD, 2);
    EXPECT_EQ(g.paneZ, int(9 * 2.0 * 0.25 + 0.5));
    // A height below the step still leaves one row to divide by.
    volrender::ApplyZoomGeometry(g, 0.25f, 0.25f);
    EXPECT_EQ(g.sH, 1);
}

TEST(OrthoOptions, SectionTrackbarsDragTheOtherBound) {
    volrender::OrthoGeometry g;
    volrender::SizeOrthoGeometry(g, 40, 30, 10, 1.0);
    volrender::SectionTrackbars t = {0, 100, 0, 255, 0, 255};
    volrender::MoveSectionTrackbar(t, 0, 200, g); // low x past high x
    EXPECT_EQ(t[0], 200);
    EXPECT_EQ(t[1], 200);
    volrender::MoveSectionTrackbar(t, 3, 255, g); // y high at its size: kept below
    EXPECT_EQ(t[3], int(29 * 255.0 / 30 + 0.5));
    volrender::MoveSectionTrackbar(t, 2, 255, g); // y low past high pulls it along
    EXPECT_EQ(t[3], t[2]);
    volrender::MoveSectionTrackbar(t, 1, 10, g); // x high below low pulls the low
    EXPECT_EQ(t[0], 10);
    volrender::MoveSectionTrackbar(t, 4, 12, g); // depth bound 0: trackbar 0
    EXPECT_EQ(t[4], 0);
    volrender::MoveSectionTrackbar(t, 5, 12, g);
    EXPECT_EQ(t[5], 0);
    volrender::MoveSectionTrackbar(t, 5, 100, g);
    EXPECT_EQ(t[5], 100);
}

const char* kWriteIni = R"(
import sys, configparser
c = configparser.ConfigParser()
c.optionxform = str
c["Volrender"] = {"OrthMode": "2", "OrthXyZoom": "0.25", "OrthZZoom": "4"}
with open(sys.argv[1], "w", newline="\r\n") as f:
    c.write(f)
)";

const char* kReadIni = R"(
import sys, configparser
c = configparser.ConfigParser()
c.read(sys.argv[1])
s = c["Volrender"]
print(s["OrthMode"], s["OrthXyZoom"], s["OrthZZoom"], s["Perspective"])
)";

TEST(OrthoOptions, SettingsRoundTripWithConfigparser) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    testsupport::TempDir home;
    const testsupport::ScopedEnv env("TARVINE_COMMON_APPDATA", home.path().string());
    const std::filesystem::path file = volrender::SettingsFile();
    std::filesystem::remove_all(file.parent_path());

    const volrender::OrthoSettings missing = volrender::ReadOrthoSettings();
    EXPECT_EQ(missing.mode, 0);
    EXPECT_EQ(missing.xyZoom, 1.0f);
    EXPECT_EQ(missing.zZoom, 1.0f);
    EXPECT_FALSE(volrender::WriteOrthoSettings(1, 0.5f, 0.25f)) << "the folder is never made";

    std::filesystem::create_directories(file.parent_path());
    testsupport::writeFile(file, "[Volrender]\r\nPerspective=0\r\n");
    ASSERT_TRUE(volrender::WriteOrthoSettings(1, 0.5f, 0.25f));
    auto r = testsupport::runPython(kReadIni, {file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "1 0.5 0.25 0\n");

    r = testsupport::runPython(kWriteIni, {file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const volrender::OrthoSettings read = volrender::ReadOrthoSettings();
    EXPECT_EQ(read.mode, 2);
    EXPECT_EQ(read.xyZoom, 0.25f);
    EXPECT_EQ(read.zZoom, 4.0f);

    testsupport::writeFile(file, "[Volrender]\r\nOrthMode=1\r\n");
    const volrender::OrthoSettings partial = volrender::ReadOrthoSettings();
    EXPECT_EQ(partial.mode, 1);
    EXPECT_EQ(partial.xyZoom, 1.0f);
    EXPECT_EQ(partial.zZoom, 1.0f);
    std::filesystem::remove_all(file.parent_path());
}

} // namespace ortho_options_test
