// Rows of a view along the voxel columns at any zoom and output size, cast
// together from the grid of columns their pixels cover, against each
// pixel's own ray: the same values to the bit for every volume type,
// channel count and method, with and without a window and section box,
// zoomed in, out, by uneven factors, past the window's edges and on a
// non-square output; the maxima kept in the pixels' own type likewise; and
// the column runs among a perspective view's rays.
#include <cmath>
#include <cstring>

#include "memory_volume.h"
#include "raycast/ray_caster.h"
#include "raycast/resampled_rows.h"
#include "testsupport/testsupport.h"

namespace resampled_rows_test {

using volrendertest::MemoryVolume;

// Every pixel's values by its own ray, components per pixel.
std::vector<double> PixelByPixel(const volrender::Viewer3D& v) {
    const int width = v.settings.outputWidth, height = v.settings.outputHeight;
    const std::size_t n = std::size_t(v.vs.components);
    std::vector<double> all(std::size_t(width) * std::size_t(height) * n);
    volrender::RayState state;
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            volrender::CastVolumeRay(v.vs, volrender::PixelRay(v.camera, v.settings, x, row),
                                     state);
            std::copy_n(state.result.begin(), n,
                        all.data() + (std::size_t(row) * std::size_t(width) + std::size_t(x)) * n);
        }
    return all;
}

// Every pixel's values from rows cast `block` at a time.
std::vector<double> ByRows(const volrender::Viewer3D& v, int block) {
    const int width = v.settings.outputWidth, height = v.settings.outputHeight;
    const std::size_t n = std::size_t(v.vs.components);
    std::vector<double> all(std::size_t(width) * std::size_t(height) * n);
    volrender::RayState state;
    for (int row = 0; row < height; row += block)
        volrender::CastRows(v.vs, v.camera, v.settings, row, std::min(block, height - row), state,
                            all.data() + std::size_t(row) * std::size_t(width) * n);
    return all;
}

// The maxima of rows cast `block` at a time in the pixels' own type, as
// doubles; empty when the rows are not cast that way.
template <class P> std::vector<double> MaximaByRows(const volrender::Viewer3D& v, int block) {
    const int width = v.settings.outputWidth, height = v.settings.outputHeight;
    std::vector<double> all;
    std::vector<P> maxima(std::size_t(width) * std::size_t(block));
    for (int row = 0; row < height; row += block) {
        const int rows = std::min(block, height - row);
        if (!volrender::CastMaximumRows(v.vs, v.camera, v.settings, row, rows, maxima.data()))
            return {};
        all.insert(all.end(), maxima.begin(), maxima.begin() + std::ptrdiff_t(width) * rows);
    }
    return all;
}

double TypeTop(int type) {
    switch (type) {
    case MM_32_BIT_FLOAT:
        return 1000.0;
    case MM_12_BIT_GREY:
        return 4095.0;
    case MM_16_BIT_GREY:
        return 65535.0;
    default:
        return 255.0;
    }
}

struct View {
    const char* name;
    int width, height;
    float translationZ; // -4 fits the volume to the output; nearer zooms in
    int perspective = 0;
};

// Zoomed in by about 2 and by an uneven factor, zoomed out (2 and 3 pixels
// a voxel apart: neighbouring columns read and columns picked out), into
// a non-square output, and zoomed in past the output's edges; and in
// perspective, where only the rays about the centre walk one column each
// and are taken in runs among rays walked alone.
constexpr View kViews[] = {
    {"zoom 2", 48, 40, -4.0f},         {"zoom 1.55", 37, 31, -4.0f},
    {"zoom 0.5", 12, 10, -4.0f},       {"zoom 0.33", 8, 7, -4.0f},
    {"non-square", 61, 23, -4.0f},     {"past the edges", 30, 26, -1.7f},
    {"perspective", 30, 30, -5.0f, 1},
};

TEST(ResampledRows, EqualEachPixelsOwnRay) {
    struct Volume {
        int type, channels;
    } const volumes[] = {{MM_8_BIT_GREY, 1},    {MM_12_BIT_GREY, 1},   {MM_16_BIT_GREY, 1},
                         {MM_32_BIT_FLOAT, 1},  {MM_24_BIT_COLOUR, 1}, {MM_16_BIT_GREY, 3},
                         {MM_24_BIT_COLOUR, 2}, {MM_1_BIT_BINARY, 1}};
    const int w = 24, h = 20, d = 12;
    for (const Volume& c : volumes) {
        MemoryVolume volume(c.type, w, h, d, c.channels);
        volume.fillRandom(unsigned(c.type * 7 + c.channels));
        volrender::Viewer3D v;
        volrendertest::SetUpViewer(v, volume, 8, 8);
        for (const View& view : kViews) {
            v.settings.outputWidth = view.width;
            v.settings.outputHeight = view.height;
            v.settings.translationZ = view.translationZ;
            v.settings.perspective = view.perspective;
            volrender::ComputeCamera(v);
            for (int method : {0, 1, 2, 3, 7}) {
                for (bool masked : {false, true}) {
                    if (method == 7 && masked)
                        continue; // no method: nothing to mask
                    SCOPED_TRACE(::testing::Message()
                                 << "type " << c.type << " channels " << c.channels << " "
                                 << view.name << " method " << method << (masked ? " masked" : ""));
                    volrender::VolumeSource& s = v.vs;
                    s.method = method;
                    const double top = TypeTop(c.type);
                    s.windowLow = masked ? 0.3 * top : c.type == MM_32_BIT_FLOAT ? -1e9 : 0.0;
                    s.windowHigh = masked ? 0.75 * top + 0.5 : top;
                    s.sectionX0 = masked ? 3 : 0, s.sectionX1 = masked ? 17 : w - 1;
                    s.sectionY0 = masked ? 2 : 0, s.sectionY1 = masked ? 14 : h - 1;
                    s.sectionZ0 = masked ? 3 : 0, s.sectionZ1 = masked ? 8 : d - 1;
                    const auto want = PixelByPixel(v);
                    ASSERT_EQ(ByRows(v, 32), want);
                    ASSERT_EQ(ByRows(v, 5), want);
                    if (method != 0 || view.perspective || c.channels != 1 ||
                        c.type == MM_32_BIT_FLOAT || c.type == MM_24_BIT_COLOUR ||
                        c.type == MM_1_BIT_BINARY)
                        continue;
                    const auto maxima = c.type == MM_8_BIT_GREY
                                            ? MaximaByRows<std::uint8_t>(v, 16)
                                            : MaximaByRows<std::uint16_t>(v, 16);
                    ASSERT_EQ(maxima, want);
                }
            }
        }
    }
}

// The grid's columns: whole voxel rows under each other read as one run,
// columns a pixel or two apart read with those between, columns further
// apart picked out one by one.
TEST(ResampledRows, GridsReadRunsOrPickColumns) {
    MemoryVolume volume(MM_16_BIT_GREY, 24, 20, 16);
    volrender::Viewer3D v;
    volrendertest::SetUpViewer(v, volume, 8, 8);
    struct Case {
        int width, height, rows;
        std::size_t runs;
        bool picked;
    } const cases[] = {
        {48, 48, 8, 1, false}, // about 4 voxel rows of every column: one run
        {12, 12, 4, 4, false}, // every other column: runs with the columns between
        {8, 8, 3, 0, true},    // every third column: picked out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        v.settings.outputWidth = c.width;
        v.settings.outputHeight = c.height;
        volrender::ComputeCamera(v);
        const std::size_t pixels = std::size_t(c.width) * std::size_t(c.rows);
        std::vector<volrender::VoxelSpan> spans(pixels);
        std::vector<char> hits(pixels);
        for (int r = 0; r < c.rows; ++r)
            for (int x = 0; x < c.width; ++x) {
                const std::size_t i = std::size_t(r) * std::size_t(c.width) + std::size_t(x);
                hits[i] = volrender::RayVoxelSpan(
                    v.vs, volrender::PixelRay(v.camera, v.settings, x, r + 2), spans[i]);
            }
        volrender::ResampledRows plan;
        ASSERT_TRUE(volrender::PlanResampledRows(v.vs, spans.data(), hits.data(), pixels, plan));
        EXPECT_FALSE(plan.ownRays);
        EXPECT_EQ(plan.grid.runs.size(), c.runs);
        EXPECT_EQ(!plan.grid.gather.empty(), c.picked);
    }
}

// A parallel view whose rays lean by less than the slab test's 0.001 along
// x: most still walk one column, those near a column's edge cross into the
// next and walk their own rays.
TEST(ResampledRows, RaysCrossingColumnsWalkAlone) {
    MemoryVolume volume(MM_16_BIT_GREY, 200, 6, 6);
    volume.fillRandom(3);
    volrender::Viewer3D v;
    volrendertest::SetUpViewer(v, volume, 100, 100);
    v.camera.inverse[2][0] = 0.0009f;
    for (int method = 0; method < 4; ++method) {
        SCOPED_TRACE(method);
        v.vs.method = method;
        EXPECT_EQ(ByRows(v, 30), PixelByPixel(v));
    }
    const std::size_t pixels = 100;
    std::vector<volrender::VoxelSpan> spans(pixels);
    std::vector<char> hits(pixels);
    for (int x = 0; x < 100; ++x)
        hits[std::size_t(x)] = volrender::RayVoxelSpan(
            v.vs, volrender::PixelRay(v.camera, v.settings, x, 50), spans[std::size_t(x)]);
    volrender::ResampledRows plan;
    ASSERT_TRUE(volrender::PlanResampledRows(v.vs, spans.data(), hits.data(), pixels, plan));
    EXPECT_TRUE(plan.ownRays);
    std::vector<std::uint16_t> maxima(pixels);
    v.vs.method = volrender::kMaximumIntensity;
    EXPECT_FALSE(volrender::CastMaximumRows(v.vs, v.camera, v.settings, 50, 1, maxima.data()));
}

} // namespace resampled_rows_test
