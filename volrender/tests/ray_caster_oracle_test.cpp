// The ray caster's combined values against numpy models of its rules:
// axis-aligned views of every pixel type and method (with and without an
// intensity window and section box), quarter turns, and a scalar model of
// oblique, perspective, non-square and zoomed views.
#include <cmath>
#include <numbers>

#include "memory_volume.h"
#include "pixel/type_sets.h"
#include "raycast/ray_caster.h"
#include "testsupport/testsupport.h"

namespace ray_caster_oracle_test {

using volrendertest::MemoryVolume;

// Names the numpy type in which the script reads the volume's raw bytes. Types that are neither
// word grey nor float fall through to uint8, 24-bit colour included, so the axis test passes a
// separate colour flag.
const char* DtypeOf(int type) {
    if (pixel::kWordGreyTypes.contains(type))
        return "uint16";
    return type == MM_32_BIT_FLOAT ? "float32" : "uint8";
}

// Every pixel's combined values, rows cast 7 at a time (so that whole
// column views are also read as runs of rows), as float64.
std::vector<double> CastAll(const volrender::Viewer3D& v) {
    const int width = v.settings.outputWidth, height = v.settings.outputHeight;
    const std::size_t n = std::size_t(v.vs.components);
    // Row by row, with the n components of a pixel side by side: pixel (x, row) starts at (row *
    // width + x) * n.
    std::vector<double> all(std::size_t(width) * height * n);
    volrender::RayState state;
    // The last block is cut to the rows that remain: 20 rows are cast as 7, 7 and 6. Each block is
    // written at its own offset, and one RayState serves all blocks of the view.
    for (int row = 0; row < height; row += 7)
        volrender::CastRows(v.vs, v.camera, v.settings, row, std::min(7, height - row), state,
                            all.data() + std::size_t(row) * width * n);
    return all;
}

// The tests write the volume and the cast values as raw files, pass their paths and the view's
// settings to ray_oracle.py, and expect it to print just "ok".
class RayOracle : public ::testing::Test {
protected:
    // Checked here rather than in each body, since all the tests of this fixture depend on the
    // script.
    void SetUp() override { TARVINE_REQUIRE_PYTHON_MODULE("numpy"); }

    // Returns what the script printed, for the caller to compare. A failed run is reported with
    // its stderr through EXPECT, because googletest's ASSERT macros only work in functions
    // returning void.
    std::string judge(const std::vector<std::string>& args) {
        // Static, so the script is read from disk once, at the first call, and not again for each
        // of the many views.
        static const std::string script = testsupport::readFile(std::string(TARVINE_SOURCE_DIR) +
                                                                "/volrender/tests/ray_oracle.py");
        const auto r = testsupport::runPython(script, args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }
    // Returns the path so that a call can stand inside an argument list. A repeated name such as
    // "got.raw" is used again for the next view, which works because judge() has finished with the
    // file by then.
    std::string file(const std::string& name, const std::string& bytes) {
        testsupport::writeFile(dir_ / name, bytes);
        return (dir_ / name).string();
    }

    testsupport::TempDir dir_;
};

TEST_F(RayOracle, AxisAlignedViewsReduceAlongThePlanes) {
    struct Case {
        int type;
        int channels;
    } const cases[] = {{MM_8_BIT_BINARY, 1}, {MM_8_BIT_GREY, 1},    {MM_12_BIT_GREY, 1},
                       {MM_16_BIT_GREY, 1},  {MM_24_BIT_COLOUR, 1}, {MM_32_BIT_FLOAT, 1},
                       {MM_16_BIT_GREY, 2},  {MM_24_BIT_COLOUR, 2}};
    const int n = 20;
    // 8 type and channel pairs, 4 methods and 2 mask states make 64 views, each with its own run
    // of the script.
    for (const Case& c : cases) {
        for (int method = 0; method < 4; ++method) {
            for (bool masked : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << "type " << c.type << " channels " << c.channels << " method "
                             << method << (masked ? " masked" : ""));
                MemoryVolume volume(c.type, n, n, n, c.channels);
                // The number depends on type and method but not on the mask, so the masked and
                // unmasked passes ask for the same fill.
                volume.fillRandom(unsigned(c.type * 10 + method));
                volrender::Viewer3D v;
                volrendertest::SetUpViewer(v, volume, n, n);
                v.vs.method = method;
                if (masked) {
                    // The scale from which the window is taken, 0.4 to 0.7 of it: 102 to 178.5 for
                    // 8-bit samples, 1638 to 2866.5 for 12-bit ones.
                    const double top = c.type == MM_32_BIT_FLOAT  ? 1000.0
                                       : c.type == MM_12_BIT_GREY ? 4095.0
                                       : c.type == MM_16_BIT_GREY ? 65535.0
                                                                  : 255.0;
                    v.vs.windowLow = 0.4 * top;
                    v.vs.windowHigh = 0.7 * top;
                    // The box has different limits on each axis and stays inside the 20 planes, so
                    // swapped axes or ends would change the result.
                    v.vs.sectionX0 = 3, v.vs.sectionX1 = 15;
                    v.vs.sectionY0 = 2, v.vs.sectionY1 = 17;
                    v.vs.sectionZ0 = 5, v.vs.sectionZ1 = 12;
                } else if (c.type == MM_32_BIT_FLOAT) {
                    v.vs.windowLow = -1e9; // the float samples go below 0
                }
                const auto results = CastAll(v);
                const auto& s = v.vs;
                // The window and box are read back from the viewer, so an unmasked pass gives the
                // script the limits the caster really used. Both file() calls run while the list
                // is built, so the files exist before the script starts. Sizes are in bytes, hence
                // 8 for each double.
                EXPECT_EQ(judge({"axis",
                                 file("vol.raw", volrendertest::Raw(volume.bytes().data(),
                                                                    volume.bytes().size())),
                                 DtypeOf(c.type), std::to_string(n), std::to_string(n),
                                 std::to_string(n), std::to_string(c.channels),
                                 c.type == MM_24_BIT_COLOUR ? "1" : "0", std::to_string(method),
                                 std::to_string(s.windowLow), std::to_string(s.windowHigh),
                                 std::to_string(s.sectionX0), std::to_string(s.sectionX1),
                                 std::to_string(s.sectionY0), std::to_string(s.sectionY1),
                                 std::to_string(s.sectionZ0), std::to_string(s.sectionZ1),
                                 file("got.raw",
                                      volrendertest::Raw(results.data(), results.size() * 8))}),
                          "ok\n");
            }
        }
    }
}

TEST_F(RayOracle, QuarterTurnsProjectAlongTheOtherAxes) {
    const int n = 24;
    for (const char* axis : {"y", "x"}) {
        SCOPED_TRACE(axis);
        MemoryVolume volume(MM_16_BIT_GREY, n, n, n);
        volume.fillRandom(7);
        volrender::Viewer3D v;
        volrendertest::SetUpViewer(v, volume, n, n);
        (axis[0] == 'y' ? v.settings.rotationY : v.settings.rotationX) =
            float(std::numbers::pi / 2);
        // CastAll reads v.camera, so the camera must be computed again once the angle has changed.
        // The angle is a float whose cosine is about -4e-8 rather than 0, and the values must
        // match the model despite that rounding.
        volrender::ComputeCamera(v);
        const auto results = CastAll(v);
        EXPECT_EQ(judge({"turn",
                         file("vol.raw",
                              volrendertest::Raw(volume.bytes().data(), volume.bytes().size())),
                         "uint16", std::to_string(n), axis,
                         file("got.raw", volrendertest::Raw(results.data(), results.size() * 8))}),
                  "ok\n");
    }
}

TEST_F(RayOracle, ObliquePerspectiveAndNonSquareViewsFollowTheScalarModel) {
    // Rotations in radians, z translation, projection and output size. The views differ in several
    // of these at once, and the unrotated ones isolate zoom and output shape.
    struct View {
        float rx, ry, tz;
        int perspective, width, height;
    } const views[] = {
        {0.5f, 0.7f, -4.0f, 0, 48, 48},    // oblique, parallel
        {0.3f, -0.4f, -5.0f, 1, 48, 48},   // perspective
        {0.2f, 1.1f, -3.0f, 1, 64, 128},   // 1:2 output
        {-0.6f, 0.25f, -5.0f, 0, 64, 128}, // 1:2 output, parallel
        {0.0f, 0.0f, -4.0f, 0, 80, 56},    // unrotated, zoomed in, non-square
        {0.0f, 0.0f, -2.5f, 0, 40, 40},    // unrotated, zoomed past the edges
        {0.0f, 0.0f, -4.0f, 0, 14, 14},    // unrotated, zoomed out
    };
    const int n = 32;
    MemoryVolume volume(MM_16_BIT_GREY, n, n, n);
    volume.fillRandom(11);
    // Written once, as the volume stays the same for all 14 runs; only got.raw changes.
    const std::string vol =
        file("vol.raw", volrendertest::Raw(volume.bytes().data(), volume.bytes().size()));
    volrender::Viewer3D v;
    volrendertest::SetUpViewer(v, volume, n, n);
    for (const View& view : views) {
        // Just two methods here; the axis-aligned test goes through all four.
        for (int method : {0, 2}) {
            SCOPED_TRACE(::testing::Message()
                         << "rx " << view.rx << " ry " << view.ry << " perspective "
                         << view.perspective << " method " << method);
            // One viewer serves all the views, so each pass sets every field that varies and
            // nothing carries over from the view before.
            v.vs.method = method;
            v.settings.rotationX = view.rx;
            v.settings.rotationY = view.ry;
            v.settings.translationZ = view.tz;
            v.settings.perspective = view.perspective;
            v.settings.outputWidth = view.width;
            v.settings.outputHeight = view.height;
            // Must follow the settings above and precede the cast, or the rays would still belong
            // to the previous view.
            volrender::ComputeCamera(v);
            const auto results = CastAll(v);
            // std::to_string writes six decimals, so the script gets 0.700000 for 0.7f, which as a
            // float is about 0.69999999. The model therefore works from angles that differ very
            // slightly from the caster's.
            EXPECT_EQ(
                judge({"model", vol, "uint16", std::to_string(n), std::to_string(view.rx),
                       std::to_string(view.ry), std::to_string(view.tz),
                       std::to_string(view.perspective), std::to_string(view.width),
                       std::to_string(view.height), std::to_string(method),
                       file("got.raw", volrendertest::Raw(results.data(), results.size() * 8))}),
                "ok\n");
        }
    }
}

} // namespace ray_caster_oracle_test
