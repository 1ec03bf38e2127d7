// The 3-D viewer's rules without a window: the position editor's numbers,
// the Render Options' window normalisation, output size and dimension rows,
// the section bounds, and the wireframe's projected corners against numpy.
#include <sstream>

#include "host/position_text.h"
#include "testsupport/testsupport.h"
#include "viewer3d/view_options.h"
#include "viewer3d/volume_box.h"

namespace view_rules_test {

// The wrap keeps both ends of -180 to 180 with their sign, so 540 shows 180 and -540 shows -180. "
// +725.25x" reads as 725.25 and loses two turns to give 5.25, while "0x20" stops at the x and
// reads as 0.
TEST(PositionText, AnglesWrapByWholeTurnsAndShowInGeneralFormat) {
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"370", "10"},
                 {"12.5", "12.5"},
                 {"-190", "170"},
                 {"540", "180"},
                 {"-540", "-180"},
                 {"180", "180"},
                 {" +725.25x", "5.25"},
                 {"abc", "0"},
                 {"", "0"},
                 {"inf", "0"},
                 {"nan", "0"},
                 {"0x20", "0"},
                 {"1e300", "0"},
                 {"-0.1", "-0.1"},
                 {".5", "0.5"},
                 {"123456789.123456789", "-170.876543208957"}};
    for (const auto& c : cases) {
        const double value = volrender::WrapDegrees(volrender::ReadDecimalPrefix(c.typed));
        EXPECT_EQ(volrender::FormatGeneral(value), c.shown) << c.typed;
    }
}

TEST(RenderOptions, WindowValuesAreNormalisedOnEnter) {
    const struct {
        const char* low;
        const char* high;
        // The typed low is held against pendingHigh, not against the high typed beside it: 150
        // with pendingHigh 100 becomes 0 although the new high is 200. A high below the resulting
        // low jumps to rangeTop, as 20 under 50 gives 256, but a high equal to the low stays, as
        // the pair 0 and 0 shows.
        double pendingHigh, rangeTop, wantLow, wantHigh;
    } cases[] = {
        {"10", "200", 200, 256, 10, 200},
        {"150", "200", 100, 256, 0, 200},
        {"-5", "100", 200, 256, 0, 100},
        {"10", "300", 200, 256, 10, 256},
        {"50", "20", 200, 256, 50, 256},
        {"x", "y", 200, 4095, 0, 0},
        {"1000.5", "4095", 4095, 4095, 1000.5, 4095},
    };
    for (const auto& c : cases) {
        const auto w = volrender::NormaliseWindow(c.low, c.high, c.pendingHigh, c.rangeTop);
        EXPECT_EQ(w.low, c.wantLow) << c.low << " " << c.high;
        EXPECT_EQ(w.high, c.wantHigh) << c.low << " " << c.high;
    }
    // The slider runs from 0 to 255 and the position is cut, not rounded: 100 * 255 / 256 is 99.6
    // and gives 99. The way back is 51 * 65535 / 255 = 13107.
    EXPECT_EQ(volrender::IntensitySliderPosition(4095, 4095), 255);
    EXPECT_EQ(volrender::IntensitySliderPosition(100, 256), 99);
    EXPECT_DOUBLE_EQ(volrender::IntensitySliderValue(51, 65535), 13107);
}

TEST(RenderOptions, OutputSizesOutside1To8192AreRefusedWhole) {
    const struct {
        const char* width;
        const char* height;
        bool taken;
        std::int32_t w, h;
    } cases[] = {{"256", "128", true, 256, 128},         {"8192", "1", true, 8192, 1},
                 {"abc", "300", true, 512, 300},         {"0", "300", false, 512, 512},
                 {"8193", "300", false, 512, 512},       {"-4", "-4", false, 512, 512},
                 {"100", "99999999999", false, 512, 512}};
    for (const auto& c : cases) {
        // Each case starts from 512 x 512, so a refused pair shows that neither axis was written,
        // even where the other number was in range. Text without a number is no refusal: "abc"
        // leaves the width at 512 and the height 300 is still taken.
        volrender::OutputSize size{512, 512};
        EXPECT_EQ(volrender::ReadOutputSize(c.width, c.height, size), c.taken) << c.width;
        EXPECT_EQ(size.width, c.w) << c.width;
        EXPECT_EQ(size.height, c.h) << c.height;
    }
}

TEST(RenderOptions, DepthAndSequenceRowsAreKeptApart) {
    volrender::DimensionTable table;
    table.count = 3;
    table.depthRow = 0;
    table.seqRow = 1;
    // Row 0 is the depth row at this point, so the sequence row takes it and depth must move to
    // the lowest row that is not 0.
    volrender::ChooseSeqRow(table, 0);
    EXPECT_EQ(table.seqRow, 0);
    EXPECT_EQ(table.depthRow, 1) << "the first other row";
    volrender::ChooseDepthRow(table, 0);
    EXPECT_EQ(table.depthRow, 0);
    EXPECT_EQ(table.seqRow, 1);
    volrender::ChooseDepthRow(table, 2);
    EXPECT_EQ(table.seqRow, 1) << "no clash, no move";
    // With a single row both choices have to share row 0, so the clash must be left standing
    // rather than move a row past the end of the table.
    table.count = 1;
    table.seqRow = 0;
    volrender::ChooseDepthRow(table, 0);
    EXPECT_EQ(table.seqRow, 0) << "one row: nothing to move to";
}

TEST(Rectilinear, BoundsFollowEachOther) {
    std::int32_t low = 2, high = 5;
    // A bound that passes the other drags it along, so low <= high holds after each call: low 7
    // pulls high up from 5, then high 3 pulls low down from 7. High 9 passes nothing and leaves
    // low at 3.
    volrender::SetSectionLow(low, high, 7);
    EXPECT_EQ(low, 7);
    EXPECT_EQ(high, 7);
    volrender::SetSectionHigh(low, high, 3);
    EXPECT_EQ(low, 3);
    EXPECT_EQ(high, 3);
    volrender::SetSectionHigh(low, high, 9);
    EXPECT_EQ(low, 3);
    EXPECT_EQ(high, 9);
}

// The wireframe's corners projected by numpy from the same forward matrix,
// for a perspective and a parallel view; the section box only when smaller.
TEST(VolumeBox, CornersProjectAsNumpyDoesAndTheSectionShowsOnlyWhenSmaller) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    volrender::VolumeSource vs;
    vs.width = 40;
    vs.height = 20;
    vs.depth = 10;
    // The upper section bounds are inclusive, so the last indices 39, 19 and 9 make the section
    // equal to the 40 x 20 x 10 volume.
    vs.sectionX1 = 39;
    vs.sectionY1 = 19;
    vs.sectionZ1 = 9;
    for (int perspective : {1, 0}) {
        volrender::CameraSettings settings;
        settings.rotationX = 0.4f;
        settings.rotationY = -0.7f;
        settings.perspective = perspective;
        settings.outputWidth = 300;
        settings.outputHeight = 200;
        const volrender::Camera camera = volrender::ComputeCamera(settings, 1.0f, 0.5f, 0.25f);
        EXPECT_EQ(volrender::VolumeBoxLines(camera, settings, vs).size(), 12u);
        // The smaller section adds a second box of 12 lines behind the first 12. Both bounds are
        // put back afterwards, because the next pass of the loop again expects the 12 lines of a
        // whole section.
        vs.sectionX0 = 10;
        vs.sectionZ1 = 4;
        const auto lines = volrender::VolumeBoxLines(camera, settings, vs);
        vs.sectionX0 = 0;
        vs.sectionZ1 = 9;
        ASSERT_EQ(lines.size(), 24u);
        for (std::size_t i = 0; i < 24; ++i) {
            const std::uint32_t want = i >= 12  ? volrender::kSectionColour
                                       : i >= 8 ? volrender::kFrontEdgeColour
                                                : volrender::kBackEdgeColour;
            EXPECT_EQ(lines[i].rgb, want) << i;
        }
        std::ostringstream m;
        // Nine significant digits are enough to bring a float through text unchanged, so numpy
        // multiplies by the same float32 matrix.
        m.precision(9);
        for (const auto& row : camera.forward)
            for (float x : row)
                m << x << ' ';
        std::ostringstream ours;
        // Lines 0, 1, 8 and 9 of each box start at its corners (x0, y0, z0),
        // (x1, y0, z0), (x0, y0, z1) and (x1, y0, z1).
        for (std::size_t base : {std::size_t(0), std::size_t(12)})
            for (std::size_t i : {0, 1, 8, 9})
                ours << lines[base + i].from.x << ' ' << lines[base + i].from.y << '\n';
        // Depth runs backwards in box coordinates: planes 0 to 4 of 10 span z from 2 * 10 / 10 - 1
        // = 1 down to 2 * 5 / 10 - 1 = 0. The section's x starts at 2 * 10 / 40 - 1 = -0.5. Pixel
        // positions are cut toward zero by int(), so rounding on either side would break the text
        // comparison.
        const auto r = testsupport::runPython(R"py(
import sys, numpy as np
f = np.array(sys.argv[1].split(), dtype=np.float32).reshape(4, 4)
persp = sys.argv[2] == "1"
def proj(x, y, z):
    e = np.array([x, y, z, 1], dtype=np.float32) @ f
    X, Y = e[0], e[1]
    if persp:
        w = -e[2]
        X, Y = (0, 0) if w < 0.0001 else (e[0] / w, e[1] / w)
    return int((np.float32(0.5) * X + np.float32(0.5)) * 300), int((np.float32(0.5) - np.float32(0.5) * Y) * 200)
for (x0, y0, z0, x1, y1, z1) in [(-1, -1, -1, 1, 1, 1),
        (2 * 10 / 40 - 1, -1, 2 * (10 - 0) / 10 - 1, 1, 1, 2 * (10 - 4 - 1) / 10 - 1)]:
    for c in [(x0, y0, z0), (x1, y0, z0), (x0, y0, z1), (x1, y0, z1)]:
        print("%d %d" % proj(*c))
)py",
                                              {m.str(), std::to_string(perspective)});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(ours.str(), r.out) << "perspective " << perspective;
    }
}

} // namespace view_rules_test
