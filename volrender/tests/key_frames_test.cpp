// The key frames' pure rules: "Length" as a C literal, the list row text
// judged by Python's own printf formatting, the frame total in 64 bits, and
// the interpolated poses and time planes against a float32 numpy model.
#include <cmath>
#include <sstream>

#include "testsupport/testsupport.h"
#include "viewer3d/key_frames.h"

namespace key_frames_test {

using volrender::KeyFrame;

TEST(KeyFrames, LengthIsReadAsACLiteral) {
    // A 0x prefix means hexadecimal and a leading 0 octal, so "010" is 8, while "08" stops at the
    // 8 and gives 0. Text after the number is ignored, text without a number gives 0, and a value
    // too large is held at INT32_MAX.
    const struct {
        const char* text;
        std::int32_t frames;
    } cases[] = {{"10", 10}, {"0x10", 16}, {"0X1f", 31}, {"010", 8}, {"  7 frames", 7},
                 {"-3", -3}, {"", 0},      {"abc", 0},   {"08", 0},  {"99999999999", INT32_MAX}};
    for (const auto& c : cases)
        EXPECT_EQ(volrender::ParseLengthText(c.text), c.frames) << c.text;
}

TEST(KeyFrames, RowTextsFollowPrintfAndBlankTheFirstCount) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    // The rows cover a zero count, which is blanked, a negative time index, which drops the time
    // field, and 1234, which is wider than its three-character column.
    const KeyFrame keys[] = {
        {0.5f, -1.25f, -5.0f, 1.0f, -1.0f, 0},  {0.0f, 3.1f, -5.0f, 2.5f, 2.0f, 16},
        {-3.14f, 0.01f, -1.0f, 0.2f, 12.0f, 8}, {1.0f, 2.0f, -2.5f, 5.0f, -1.0f, 1234},
        {0.0f, 0.0f, -5.0f, 1.0f, 0.0f, 0},
    };
    std::ostringstream args;
    // Seventeen digits carry a double through text unchanged, so Python rounds exactly the values
    // that the C++ code formats.
    args.precision(17);
    for (const KeyFrame& k : keys)
        args << k.frames << ' ' << double(k.rotationY) * 57.29578 << ' '
             << double(k.rotationX) * 57.29578 << ' ' << double(k.zoom) << ' '
             << double(k.timeIndex) << '\n';
    // Python formats the same floats (the float32 values widened) with the
    // C rules of its % operator.
    const auto r = testsupport::runPython(R"py(
import sys
for line in sys.stdin.read().split("\n"):
    if not line: continue
    f, ry, rx, zoom, t = line.split()
    row = "%3d frames, (%3.0f\u00b0,%3.0f\u00b0,%2.1f" % (int(f), float(ry), float(rx), float(zoom))
    row += (",%3.0f)" % float(t)) if float(t) >= 0 else ")"
    if int(f) == 0: row = " " * 11 + row[11:]
    sys.stdout.buffer.write(row.encode("utf-8") + b"\n")
)py",
                                          {}, args.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string ours;
    for (const KeyFrame& k : keys)
        ours += volrender::KeyFrameRowText(k) + "\n";
    EXPECT_EQ(ours, r.out);
    // The blanked part, "  0 frames,", is 11 characters long, so the columns after it stay aligned
    // with the other rows.
    EXPECT_EQ(volrender::KeyFrameRowText(keys[0]).substr(0, 13), std::string(11, ' ') + " (");
    // The Y rotation comes first: 3.1 radians is about 177.6 degrees, shown as 178.
    EXPECT_EQ(volrender::KeyFrameRowText(keys[1]), " 16 frames, (178\u00B0,  0\u00B0,2.5,  2)");
}

TEST(KeyFrames, TotalsAreSummedIn64BitsAndAnOversizedTotalMakesNoPlanes) {
    std::vector<KeyFrame> keys(3);
    keys[0].frames = 99; // the first key frame's count is never used
    keys[1].frames = 10;
    keys[2].frames = 0x10;
    // 10 + 16 = 26, without the first key frame's 99.
    EXPECT_EQ(volrender::TotalAnimationFrames(keys), 26);
    EXPECT_EQ(volrender::AnimationPlaneCount(keys), 26);
    keys[1].frames = INT32_MAX;
    keys[2].frames = INT32_MAX;
    // The sum, 4,294,967,294, does not fit 32 bits. The total still reports it, but the plane
    // count comes back empty, as it does for a total of zero or a single key frame.
    EXPECT_EQ(volrender::TotalAnimationFrames(keys), 2 * std::int64_t(INT32_MAX));
    EXPECT_FALSE(volrender::AnimationPlaneCount(keys));
    keys[1].frames = keys[2].frames = 0;
    EXPECT_FALSE(volrender::AnimationPlaneCount(keys));
    EXPECT_FALSE(volrender::AnimationPlaneCount({keys[0]}));
}

TEST(KeyFrames, TimePlanesRoundHalfUpAndAreHeldInside) {
    const struct {
        float index;
        std::int32_t planes, plane;
    } cases[] = {{2.5f, 5, 3}, {2.49f, 5, 2}, {-1.0f, 5, 0}, {-0.4f, 5, 0},
                 {5.0f, 5, 4}, {4.6f, 5, 4},  {99.f, 1, 0},  {3.0f, 0, 0}};
    // The index gets 0.5 added, loses its fraction and is then held between 0 and the last plane:
    // 2.49 gives 2, 2.5 gives 3, and 4.6 gives 5, held to 4. With no planes at all the answer is
    // 0.
    for (const auto& c : cases)
        EXPECT_EQ(volrender::TimePlane(c.index, c.planes), c.plane) << c.index;
}

// A (length 0) to B (length 4), then C with length 0 and D with length 2:
// the poses of every stored frame against numpy's float32 interpolation.
TEST(KeyFrames, StepsInterpolateFromEachKeyFrameAndNeverReachTheLast) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    std::vector<KeyFrame> keys = {
        {0.1f, 0.2f, -5.0f, 1.0f, 0.0f, 0},
        {0.9f, -1.4f, -2.0f, 2.5f, 5.0f, 4},
        {0.3f, 0.3f, -3.0f, 0.5f, 1.0f, 0},
        {-0.7f, 2.0f, -1.0f, 4.0f, 3.0f, 2},
    };
    volrender::AnimationCursor cursor;
    std::ostringstream ours;
    ours.precision(9);
    int steps = 0;
    // The cursor carries the place in the animation from call to call, and an empty result ends
    // it. The last argument is the number of time planes.
    while (const auto pose = volrender::AnimationStep(keys, cursor, 4)) {
        // Over length 4 the weights are 0, 0.25, 0.5 and 0.75, so a key frame's own pose appears
        // only as the start of the next segment. The depth follows from the interpolated zoom as
        // -5 / zoom, not from the stored translations: at weight 0.25 the zoom is 1.375 and the
        // depth about -3.636.
        ours << pose->weight << ' ' << pose->rotationX << ' ' << pose->rotationY << ' '
             << pose->zoom << ' ' << pose->translationZ << ' ' << pose->timePlane << ' '
             << pose->timeChanged << '\n';
        ++steps;
    }
    EXPECT_EQ(steps, 4 + 1 + 2) << "the length-0 key frame still takes one frame";
    // One past the last key frame's index, 3, which marks the animation as finished.
    EXPECT_EQ(cursor.segment, 4);
    const auto r = testsupport::runPython(R"py(
import numpy as np
keys = np.array([[0.1, 0.2, 1.0, 0.0, 0], [0.9, -1.4, 2.5, 5.0, 4],
                 [0.3, 0.3, 0.5, 1.0, 0], [-0.7, 2.0, 4.0, 3.0, 2]], dtype=np.float32)
last = -1
for k in range(1, 4):
    n = int(keys[k][4])
    for f in range(max(n, 1)):
        s = np.float32(f / n) if n > 0 else np.float32(0)
        rx, ry, zoom, t = [(np.float32(1) - s) * keys[k - 1][i] + s * keys[k][i] for i in range(4)]
        plane = min(max(int(np.trunc(np.float64(t) + 0.5)), 0), 3)
        print("%.9g %.9g %.9g %.9g %.9g %d %d" % (s, rx, ry, zoom, np.float32(-5) / zoom, plane,
                                                 int(plane != last)))
        last = plane
)py");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream a(ours.str()), b(r.out);
    // The model's lines lead the loop, so a frame missing from ours fails inside it, and a surplus
    // one is caught after it.
    for (std::string x, y; std::getline(b, y);) {
        ASSERT_TRUE(std::getline(a, x));
        std::istringstream xs(x), ys(y);
        for (int i = 0; i < 7; ++i) {
            double u = 0, w = 0;
            xs >> u;
            ys >> w;
            EXPECT_NEAR(u, w, 1e-6) << "field " << i << "\n ours " << x << "\n numpy " << y;
        }
    }
    std::string extra;
    EXPECT_FALSE(std::getline(a, extra)) << "more frames than numpy";
}

TEST(KeyFrames, FewerThanTwoKeyFramesFinishAtOnce) {
    volrender::AnimationCursor cursor;
    EXPECT_FALSE(volrender::AnimationStep({}, cursor, 1));
    EXPECT_FALSE(volrender::AnimationStep({KeyFrame{}}, cursor, 1));
    // A segment runs from the key frame before it, so segment 0 has no start and ends at once even
    // with three key frames.
    cursor.segment = 0;
    EXPECT_FALSE(volrender::AnimationStep(std::vector<KeyFrame>(3), cursor, 1));
}

} // namespace key_frames_test
