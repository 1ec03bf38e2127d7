#include "plot_test_support.h"

#include "testsupport/testsupport.h"

#include <filesystem>

namespace plottest {

using regionkit::TracePoint;

class CurveFiles : public PlotTest {
protected:
    std::string Path(const std::string& name) { return (dir_ / name).string(); }
    testsupport::TempDir dir_;
};

// The three-point example: differing units name pixels, the grey range is
// scaled, positions and values are not, the column header starts with the
// blank of the position range line.
TEST_F(CurveFiles, ProfileExample) {
    ROI_PROFILE p = Profile({{0, 10}, {1, 12}, {2, 11}});
    ROI_PROFILE none{};
    ROI_CALIBRATION c = Calibration(2, "um", "nm");
    std::string path = Path("profile.txt");
    ASSERT_EQ(regionkit::ROI_SaveProfile(path.data(), &p, &none, &c), 1);
    EXPECT_EQ(testsupport::readFile(path), "Line Intensity Profile.\r\n"
                                           "Grey 20.000000 to 24.000000\r\n"
                                           "Position pixels 0.000000 to 2.000000\r\n"
                                           " No\tPosition\tGrey\r\n"
                                           "0\t0.000000\t10.000000\r\n"
                                           "1\t1.000000\t12.000000\r\n"
                                           "2\t2.000000\t11.000000\r\n");

    // A second profile: two empty lines, its title, its header with the
    // trailing blanks, rows from 0; equal units name XUnits; a flat profile
    // gives its value twice.
    ROI_PROFILE q = Profile({{0, 7}, {0.5, 7}});
    c = Calibration(1, "um", "um");
    ASSERT_EQ(regionkit::ROI_SaveProfile(path.data(), &q, &q, &c), 1);
    const std::string block = "Grey 7.000000 to 7.000000\r\n"
                              "Position um 0.000000 to 0.500000\r\n";
    EXPECT_EQ(testsupport::readFile(path), "Line Intensity Profile.\r\n" + block +
                                               " No\tPosition\tGrey\r\n"
                                               "0\t0.000000\t7.000000\r\n"
                                               "1\t0.500000\t7.000000\r\n"
                                               "\r\n\r\nLine Intensity Profile 2.\r\n" +
                                               block +
                                               " No\tPosition \tGrey \r\n"
                                               "0\t0.000000\t7.000000\r\n"
                                               "1\t0.500000\t7.000000\r\n");
}

// Average and integrated files of two records, the first with two regions
// of three points, the second with one region of two: titles, region
// sections, the headers' blanks, the integrated file's extra header and its
// unit, always XUnits.
TEST_F(CurveFiles, TraceFiles) {
    ROI_TRACE t = Trace({{{0, 1}, {1, 2}, {2, 3}}, {{0, 4}, {1, 5}, {2, 6}}},
                        {RGB(255, 0, 0), RGB(0, 255, 0)});
    ROI_TRACE u = Trace({{{10, 100}, {20, 200.5}}}, {RGB(0, 0, 255)});
    ROI_CALIBRATION c = Calibration(0.5, "s", "um");
    const std::string rows1 = "0\t0.000000\t1.000000\r\n1\t1.000000\t2.000000\r\n"
                              "2\t2.000000\t3.000000\r\n";
    const std::string rows2 = "0\t0.000000\t4.000000\r\n1\t1.000000\t5.000000\r\n"
                              "2\t2.000000\t6.000000\r\n";
    const std::string rows3 = "0\t10.000000\t100.000000\r\n1\t20.000000\t200.500000\r\n";
    const std::string ranges1 = "Grey 0.500000 to 3.000000\r\n";
    const std::string ranges2 = "Grey 50.000000 to 100.250000\r\n";

    std::string path = Path("average.txt");
    ASSERT_EQ(regionkit::ROI_SaveAverageIntensity(path.data(), &t, &u, &c), 1);
    EXPECT_EQ(testsupport::readFile(path),
              "Average Intensity Trace.\r\n" + ranges1 + "Time pixels 0.000000 to 2.000000\r\n" +
                  " Region 0\r\nNo\tTime \tGrey\r\n" + rows1 + "Region 1\r\nNo\tTime \tGrey\r\n" +
                  rows2 + "\r\n\r\nAverage Intensity Trace 2.\r\n" + ranges2 +
                  "Time pixels 10.000000 to 20.000000\r\n" + " Region 0\r\nNo\tTime \tGrey \r\n" +
                  rows3);

    path = Path("integrated.txt");
    ASSERT_EQ(regionkit::ROI_SaveIntegratedIntensity(path.data(), &t, &u, &c), 1);
    EXPECT_EQ(testsupport::readFile(path),
              "Integrated Intensity Trace.\r\n" + ranges1 + "Time s 0.000000 to 2.000000\r\n" +
                  " Region 0\r\nNo\tTime \tGrey \r\n" + rows1 + "Region 1\r\nNo\tTime \tGrey \r\n" +
                  rows2 + "\r\n\r\nIntegrated Intensity Trace 2.\r\n" + ranges2 +
                  "Time s 10.000000 to 20.000000\r\n" + " No\tTime \tGrey \r\n" +
                  "Region 0\r\nNo\tTime \tGrey \r\n" + rows3);

    // NoProfiles 0 with a block: the title and ranges, ending with the
    // blank after the position range.
    ROI_TRACE empty{};
    empty.hProfile = Block(std::vector<TracePoint>{{0, 0}});
    empty.NoPoints = 1;
    empty.xMax = 3;
    empty.yMax = 2;
    ROI_TRACE none{};
    ASSERT_EQ(regionkit::ROI_SaveAverageIntensity(path.data(), &empty, &none, &c), 1);
    EXPECT_EQ(testsupport::readFile(path), "Average Intensity Trace.\r\n"
                                           "Grey 0.000000 to 1.000000\r\n"
                                           "Time pixels 0.000000 to 3.000000\r\n ");
}

// Failures: no block (no file made), a missing folder, a full device (the
// flush fails), records whose blocks are shorter than their counts or
// with more than eight regions (no file made).
TEST_F(CurveFiles, FailuresGiveZero) {
    ROI_PROFILE p = Profile({{0, 1}, {1, 2}});
    ROI_TRACE t = Trace({{{0, 1}, {1, 2}}}, {RGB(1, 1, 1)});
    ROI_PROFILE noProfile{};
    ROI_TRACE noTrace{};
    ROI_CALIBRATION c = Calibration();
    std::string path = Path("never.txt");
    EXPECT_EQ(regionkit::ROI_SaveProfile(path.data(), &noProfile, &p, &c), 0);
    EXPECT_EQ(regionkit::ROI_SaveAverageIntensity(path.data(), &noTrace, &t, &c), 0);
    ROI_PROFILE lying = p;
    lying.NoPoints = 3;
    EXPECT_EQ(regionkit::ROI_SaveProfile(path.data(), &p, &lying, &c), 0);
    ROI_TRACE nine = t;
    nine.NoProfiles = 9;
    nine.NoPoints = 0;
    EXPECT_EQ(regionkit::ROI_SaveIntegratedIntensity(path.data(), &nine, &noTrace, &c), 0);
    ROI_TRACE longer = t;
    longer.NoProfiles = 2;
    EXPECT_EQ(regionkit::ROI_SaveIntegratedIntensity(path.data(), &t, &longer, &c), 0);
    EXPECT_FALSE(std::filesystem::exists(path));

    std::string missing = Path("no/such/folder.txt");
    EXPECT_EQ(regionkit::ROI_SaveProfile(missing.data(), &p, &noProfile, &c), 0);
    EXPECT_EQ(regionkit::ROI_SaveAverageIntensity(missing.data(), &t, &noTrace, &c), 0);
    if (std::filesystem::exists("/dev/full")) {
        std::string full = "/dev/full";
        EXPECT_EQ(regionkit::ROI_SaveProfile(full.data(), &p, &noProfile, &c), 0);
        EXPECT_EQ(regionkit::ROI_SaveAverageIntensity(full.data(), &t, &noTrace, &c), 0);
        EXPECT_EQ(regionkit::ROI_SaveIntegratedIntensity(full.data(), &t, &t, &c), 0);
    }
}

} // namespace plottest
