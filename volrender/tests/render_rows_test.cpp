// Render steps and frames: the step budget on an injected clock, frames
// made on the row pool equal to one thread's, the display colours and the
// result frame of each source type, and the edge cases of the camera and
// the ray rules.
#include <cmath>
#include <numbers>

#include "memory_volume.h"
#include "raycast/ray_caster.h"
#include "testsupport/testsupport.h"

namespace render_rows_test {

using volrendertest::MemoryVolume;

void RenderWhole(volrender::Viewer3D& v) {
    v.currentRow = 0;
    while (volrender::RenderRows(v) == 0) {
    }
}

TEST(RenderRows, StepsStopAfterTheBudgetAndAt128Rows) {
    MemoryVolume volume(MM_8_BIT_GREY, 8, 8, 8);
    volrender::Viewer3D v;
    volrendertest::SetUpViewer(v, volume, 20, 300);
    v.settings.perspective = 1; // rows in groups of 16 (column views of 32)
    volrender::ComputeCamera(v);
    ASSERT_EQ(volrender::AllocateResult(v), 0);
    std::vector<RECT> invalidated;
    v.invalidate = [&](const RECT& r) { invalidated.push_back(r); };

    // A clock that never moves: 128 rows a step, then the rest.
    v.clock = [] { return std::int64_t(0); };
    EXPECT_EQ(volrender::RenderRows(v), 0);
    EXPECT_EQ(v.currentRow, 128);
    ASSERT_EQ(invalidated.size(), 2u); // the whole view for row 0, then the rows done
    EXPECT_EQ(invalidated[0].bottom, 300);
    EXPECT_EQ(invalidated[1].top, 0);
    EXPECT_EQ(invalidated[1].bottom, 128);
    EXPECT_EQ(invalidated[1].right, 20);
    EXPECT_EQ(volrender::RenderRows(v), 0);
    EXPECT_EQ(v.currentRow, 256);
    EXPECT_EQ(volrender::RenderRows(v), 1); // the last 44 rows and the end of the frame
    EXPECT_EQ(v.currentRow, 300);
    EXPECT_EQ(volrender::RenderRows(v), 1);
    EXPECT_EQ(v.currentRow, 300);

    // 4 ms per reading: groups begun at 0, 4 and 8 ms; none once 12 ms
    // passed.
    std::int64_t now = 0;
    v.clock = [&] { return (now += 4) - 4; };
    v.currentRow = 10;
    invalidated.clear();
    EXPECT_EQ(volrender::RenderRows(v), 0);
    EXPECT_EQ(v.currentRow, 58);
    ASSERT_EQ(invalidated.size(), 1u);
    EXPECT_EQ(invalidated[0].top, 10);
    EXPECT_EQ(invalidated[0].bottom, 58);

    // The first group of a step is always done, however late.
    v.clock = [&] { return (now += 100); };
    EXPECT_EQ(volrender::RenderRows(v), 0);
    EXPECT_EQ(v.currentRow, 74);

    // A view whose rays each walk one voxel column takes 32 rows at a time,
    // the budget checked between groups.
    v.settings.perspective = 0;
    volrender::ComputeCamera(v);
    v.currentRow = 0;
    v.clock = [&] { return (now += 4) - 4; };
    EXPECT_EQ(volrender::RenderRows(v), 0);
    EXPECT_EQ(v.currentRow, 96);

    // Without a volume there is nothing to do.
    volrender::Viewer3D empty;
    EXPECT_EQ(volrender::RenderRows(empty), 1);
}

TEST(RenderRows, FramesOnTheRowPoolEqualOneThreads) {
    for (int view = 0; view < 8; ++view) {
        const int method = view % 4;
        const bool oblique = view < 4;
        SCOPED_TRACE(::testing::Message() << "method " << method << (oblique ? " oblique" : ""));
        std::vector<std::uint8_t> bitmaps[2], frames[2];
        for (unsigned threads : {1u, 4u}) {
            MemoryVolume volume(MM_16_BIT_GREY, 24, 20, 16);
            volume.fillRandom(unsigned(method + 3));
            volrender::Viewer3D v;
            volrendertest::SetUpViewer(v, volume, 40, 50, threads);
            v.vs.method = method;
            v.vs.windowLow = 10000;
            if (oblique) {
                v.settings.rotationX = 0.4f;
                v.settings.rotationY = -0.9f;
                v.settings.perspective = 1;
                v.settings.translationZ = -5.0f;
            }
            volrender::ComputeCamera(v);
            ASSERT_EQ(volrender::AllocateResult(v), 0);
            RenderWhole(v);
            bitmaps[threads > 1] = v.renderBitmap.bits;
            frames[threads > 1] = v.resultFrame;
        }
        EXPECT_EQ(bitmaps[0], bitmaps[1]);
        EXPECT_EQ(frames[0], frames[1]);
    }
}

// Maximum intensity along voxel columns, kept in the pixels' own type a
// block of rows at a time, gives the bitmap and frame that rays cast one
// row at a time give: every integer grey type, 12-bit samples above 4095,
// a window and a section box, a short map and no map.
TEST(RenderRows, StreamedMaximaEqualRowByRowRays) {
    struct Case {
        int type;
        bool masked;
        int mapEntries; // 0: no map
    };
    const Case cases[] = {{MM_8_BIT_BINARY, false, 256}, {MM_8_BIT_GREY, true, 256},
                          {MM_12_BIT_GREY, false, 1024}, {MM_12_BIT_GREY, true, 4096},
                          {MM_16_BIT_GREY, true, 65536}, {MM_16_BIT_GREY, false, 0}};
    const int n = 32;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << (c.masked ? " masked" : "")
                                          << " map " << c.mapEntries);
        std::vector<std::uint8_t> bitmaps[3], frames[3];
        for (int pass = 0; pass < 3; ++pass) {
            MemoryVolume volume(c.type, n, n, 24);
            volume.fillRandom(unsigned(c.type + c.mapEntries));
            if (c.type == MM_12_BIT_GREY) {
                auto* plane = reinterpret_cast<std::uint16_t*>(volume.plane(5));
                plane[0] = 5000;
                plane[n + 3] = 65535;
            }
            std::vector<std::uint8_t> map(std::size_t(std::max(c.mapEntries, 1)));
            for (std::size_t i = 0; i < map.size(); ++i)
                map[i] = std::uint8_t((i * 37 + 11) % 256);
            volume.setMap(0, map);
            std::vector<RGBQUAD> lut(256);
            for (int i = 0; i < 256; ++i)
                lut[std::size_t(i)] =
                    RGBQUAD{std::uint8_t(255 - i), std::uint8_t(i / 2), std::uint8_t(i), 0};
            volume.setLut(0, lut);
            volrender::Viewer3D v;
            volrendertest::SetUpViewer(v, volume, n, n, pass == 2 ? 4u : 1u);
            v.vs.method = volrender::kMaximumIntensity;
            v.vs.windowHigh = 65535;
            if (c.mapEntries == 0)
                v.vs.channelDisplay[0] = display::Channel();
            if (c.masked) {
                v.vs.windowLow = c.type == MM_16_BIT_GREY ? 20000 : 40;
                v.vs.windowHigh = c.type == MM_16_BIT_GREY ? 50000.5 : 200;
                v.vs.sectionY0 = 3;
                v.vs.sectionY1 = 28;
                v.vs.sectionZ0 = 4;
                v.vs.sectionZ1 = 17;
            }
            ASSERT_EQ(volrender::AllocateResult(v), 0);
            if (pass == 0) {
                for (int row = 0; row < n; ++row)
                    ASSERT_EQ(volrender::RenderRow(v, row), 0);
            } else {
                std::vector<std::uint16_t> maxima(std::size_t(n) * 16);
                ASSERT_TRUE(
                    volrender::CastMaximumRows(v.vs, v.camera, v.settings, 8, 16, maxima.data()));
                RenderWhole(v);
            }
            bitmaps[pass] = v.renderBitmap.bits;
            frames[pass] = v.resultFrame;
        }
        EXPECT_EQ(bitmaps[1], bitmaps[0]);
        EXPECT_EQ(frames[1], frames[0]);
        EXPECT_EQ(bitmaps[2], bitmaps[0]);
        EXPECT_EQ(frames[2], frames[0]);
    }
}

class DisplayOracle : public ::testing::Test {
protected:
    void SetUp() override { TARVINE_REQUIRE_PYTHON_MODULE("numpy"); }
    testsupport::TempDir dir_;
};

// A 12-bit volume holding 10-bit data has a 1024-entry map: values above it,
// and values above 4095, take the map's last entry; the frame keeps the value
// limited to 4095.
TEST_F(DisplayOracle, TwelveBitColoursFollowTheShortMapAndTheLut) {
    const int n = 16;
    MemoryVolume volume(MM_12_BIT_GREY, n, n, n);
    volume.fillRandom(5);
    auto* first = reinterpret_cast<std::uint16_t*>(volume.plane(3));
    first[0] = 5000;
    first[1] = 1023;
    first[2] = 1024;
    first[3] = 65535;
    std::vector<std::uint8_t> map(1024);
    for (std::size_t i = 0; i < map.size(); ++i)
        map[i] = std::uint8_t((i * 37 + 11) % 256);
    volume.setMap(0, map);
    std::vector<RGBQUAD> lut(256);
    for (int i = 0; i < 256; ++i)
        lut[std::size_t(i)] =
            RGBQUAD{std::uint8_t(255 - i), std::uint8_t(i / 2), std::uint8_t(i), 0};
    volume.setLut(0, lut);
    volrender::Viewer3D v;
    volrendertest::SetUpViewer(v, volume, n, n);
    v.vs.windowHigh = 65535; // out-of-range samples pass the window
    ASSERT_EQ(volrender::AllocateResult(v), 0);
    RenderWhole(v);

    auto write = [&](const std::string& name, const void* data, std::size_t bytes) {
        testsupport::writeFile(dir_ / name, volrendertest::Raw(data, bytes));
        return (dir_ / name).string();
    };
    const std::string code = R"(
import sys
import numpy as np
vol, mapf, lutf, bmp, frame, n, stride = sys.argv[1:]
n, stride = int(n), int(stride)
v = np.fromfile(vol, dtype=np.uint16).reshape(n, n, n).max(axis=0).astype(np.int64)
limited = np.minimum(v, 4095)
index = np.minimum(limited & 0xFFF, 1023)
table = np.fromfile(mapf, dtype=np.uint8)
lut = np.fromfile(lutf, dtype=np.uint8).reshape(256, 4)[:, :3]
want = lut[table[index]]
got = np.fromfile(bmp, dtype=np.uint8).reshape(n, stride)[:, :3 * n].reshape(n, n, 3)
frame = np.fromfile(frame, dtype=np.uint16).reshape(n, n)
print("ok" if (got == want).all() and (frame == limited).all() and v.max() == 65535
      else "differs")
)";
    const auto r = testsupport::runPython(
        code, {write("vol.raw", volume.bytes().data(), volume.bytes().size()),
               write("map.raw", map.data(), map.size()), write("lut.raw", lut.data(), 1024),
               write("bmp.raw", v.renderBitmap.bits.data(), v.renderBitmap.bits.size()),
               write("frame.raw", v.resultFrame.data(), v.resultFrame.size()), std::to_string(n),
               std::to_string(v.renderBitmap.stride)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "ok\n");
}

// One pixel of a one-row render: its bitmap colour (blue, green, red) and
// its result frame bytes.
struct Shown {
    std::uint8_t bgr[3];
    std::vector<std::uint8_t> frame;
};

TEST(RenderRow, SourceTypesShowAndStoreAsTheRulesSay) {
    // 8-bit 255 stays 255, 12-bit 5000 becomes 4095, a float below the map
    // minimum shows index 0 and keeps its value in the frame.
    std::vector<std::uint8_t> identity(65536);
    for (std::size_t i = 0; i < identity.size(); ++i)
        identity[i] = std::uint8_t(i >> 8);
    std::vector<RGBQUAD> grey(256);
    for (int i = 0; i < 256; ++i)
        grey[std::size_t(i)] = RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};

    {
        MemoryVolume volume(MM_8_BIT_GREY, 1, 1, 1);
        volume.plane(0)[0] = 255;
        std::vector<std::uint8_t> map(256);
        for (int i = 0; i < 256; ++i)
            map[std::size_t(i)] = std::uint8_t(i);
        volume.setMap(0, map);
        volume.setLut(0, grey);
        volrender::Viewer3D v;
        volrendertest::SetUpViewer(v, volume, 1, 1);
        ASSERT_EQ(volrender::AllocateResult(v), 0);
        ASSERT_EQ(volrender::RenderRow(v, 0), 0);
        EXPECT_EQ(v.renderBitmap.bits[2], 255);
        EXPECT_EQ(v.resultFrame, std::vector<std::uint8_t>{255});
    }
    {
        MemoryVolume volume(MM_12_BIT_GREY, 1, 1, 1);
        const std::uint16_t big = 5000;
        std::memcpy(volume.plane(0), &big, 2);
        std::vector<std::uint8_t> map(4096);
        map[4095] = 200;
        map[5000 & 0xFFF] = 7;
        volume.setMap(0, map);
        volume.setLut(0, grey);
        volrender::Viewer3D v;
        volrendertest::SetUpViewer(v, volume, 1, 1);
        v.vs.windowHigh = 65535; // the window lets the out-of-range sample pass
        ASSERT_EQ(volrender::AllocateResult(v), 0);
        ASSERT_EQ(volrender::RenderRow(v, 0), 0);
        EXPECT_EQ(v.renderBitmap.bits[0], 200);
        std::uint16_t stored = 0;
        std::memcpy(&stored, v.resultFrame.data(), 2);
        EXPECT_EQ(stored, 4095);
    }
    {
        MemoryVolume volume(MM_32_BIT_FLOAT, 1, 1, 2);
        const float values[2] = {-3.5f, std::nanf("")};
        std::memcpy(volume.plane(0), &values[0], 4);
        std::memcpy(volume.plane(1), &values[1], 4);
        std::vector<std::uint8_t> map(65536, 99);
        map[0] = 12;
        volume.setMap(0, map);
        volume.setLut(0, grey);
        volume.setMapRange(0, 0.0, 100.0);
        volrender::Viewer3D v;
        volrendertest::SetUpViewer(v, volume, 1, 1);
        v.vs.windowLow = -10;
        v.vs.method = volrender::kFirstIntersection;
        ASSERT_EQ(volrender::AllocateResult(v), 0);
        ASSERT_EQ(volrender::RenderRow(v, 0), 0);
        EXPECT_EQ(v.renderBitmap.bits[0], 12);
        float stored = 0;
        std::memcpy(&stored, v.resultFrame.data(), 4);
        EXPECT_EQ(stored, -3.5f);
        // A NaN (the second plane first, seen from behind) takes index 0.
        v.settings.rotationY = float(std::numbers::pi);
        volrender::ComputeCamera(v);
        v.vs.windowLow = -1e9;
        v.vs.windowHigh = 1e9;
        v.vs.method = volrender::kOpacityBlending;
        ASSERT_EQ(volrender::RenderRow(v, 0), 0);
        EXPECT_EQ(v.renderBitmap.bits[0], 12);
    }
}

TEST(RenderRow, ColourSourcesAndTheSplitFrame) {
    const std::uint8_t pixels[6] = {10, 20, 30, 40, 50, 60}; // blue, green, red
    for (int split : {0, 1}) {
        SCOPED_TRACE(split);
        MemoryVolume volume(MM_24_BIT_COLOUR, 2, 1, 1);
        std::memcpy(volume.plane(0), pixels, 6);
        volrender::Viewer3D v;
        volrendertest::SetUpViewer(v, volume, 2, 2); // square: no aspect scale
        v.split24 = split;
        ASSERT_EQ(volrender::AllocateResult(v), 0);
        ASSERT_EQ(volrender::RenderRow(v, 0), 0);
        EXPECT_EQ(
            std::vector<std::uint8_t>(v.renderBitmap.bits.begin(), v.renderBitmap.bits.begin() + 6),
            std::vector<std::uint8_t>(pixels, pixels + 6));
        if (split) {
            EXPECT_EQ(v.resultType, MM_8_BIT_GREY);
            EXPECT_EQ(v.resultChannels, 3);
            // Three planes of 2 x 2 bytes, red, green, blue; row 1 not rendered.
            EXPECT_EQ(v.resultFrame,
                      (std::vector<std::uint8_t>{30, 60, 0, 0, 20, 50, 0, 0, 10, 40, 0, 0}));
        } else {
            EXPECT_EQ(v.resultType, MM_24_BIT_COLOUR);
            EXPECT_EQ(std::vector<std::uint8_t>(v.resultFrame.begin(), v.resultFrame.begin() + 6),
                      std::vector<std::uint8_t>(pixels, pixels + 6));
        }
    }
}

TEST(RayRules, EdgeCases) {
    // Parallel to a slab: inside it passes, on or outside its bounds misses.
    float near = 0, far = 100;
    EXPECT_TRUE(volrender::ClipRaySlab(0.5f, 0.0009f, near, far));
    EXPECT_EQ(near, 0.0f);
    EXPECT_EQ(far, 100.0f);
    EXPECT_FALSE(volrender::ClipRaySlab(1.0f, -0.0009f, near, far));
    EXPECT_TRUE(volrender::ClipRaySlab(3.0f, -1.0f, near, far));
    EXPECT_EQ(near, 2.0f);
    EXPECT_EQ(far, 4.0f);

    MemoryVolume volume(MM_8_BIT_GREY, 1, 1, 1);
    volume.plane(0)[0] = 40;
    volrender::Viewer3D v;
    volrendertest::SetUpViewer(v, volume, 1, 1);
    v.vs.method = volrender::kOpacityBlending;
    const volrender::Ray ray = volrender::PixelRay(v.camera, v.settings, 0, 0);
    // A ray of one voxel combines it once.
    volrender::CastVolumeRay(v.vs, ray);
    EXPECT_EQ(v.vs.ray.passCount, 1);
    EXPECT_EQ(v.vs.ray.result[0], 40.0);
    // Minimum with nothing passing is 0, not the 2^30 it starts from.
    v.vs.method = volrender::kMinimumIntensity;
    v.vs.windowLow = 50;
    volrender::CastVolumeRay(v.vs, ray);
    EXPECT_EQ(v.vs.ray.passCount, 0);
    EXPECT_EQ(v.vs.ray.result[0], 0.0);
    // A ray that misses the cube gives 0.
    v.vs.windowLow = 0;
    volrender::Ray away = ray;
    away.origin = {5.0f, 5.0f, 5.0f};
    volrender::CastVolumeRay(v.vs, away);
    EXPECT_EQ(v.vs.ray.result[0], 0.0);
}

TEST(Camera, NonSquareOutputsAreNotStretched) {
    // 256 x 512: x is scaled by 2, so a voxel covers as many pixels across
    // as down (512 / 15 rounded, the end voxels taking half).
    MemoryVolume volume(MM_8_BIT_GREY, 16, 16, 16);
    volrender::Viewer3D v;
    volrendertest::SetUpViewer(v, volume, 256, 512);
    EXPECT_FLOAT_EQ(v.camera.viewMatrix[0][0], 2.0f);
    auto spanOf = [&](int x, int row) {
        volrender::VoxelSpan span;
        EXPECT_TRUE(
            volrender::RayVoxelSpan(v.vs, volrender::PixelRay(v.camera, v.settings, x, row), span));
        return span;
    };
    int across = 0, down = 0;
    for (int x = 0; x < 256; ++x)
        across += spanOf(x, 256).x0 == 8;
    for (int row = 0; row < 512; ++row)
        down += spanOf(128, row).y0 == 8;
    EXPECT_EQ(across, down);
    EXPECT_EQ(down, 34);
}

TEST(Camera, MatricesFollowTheRowVectorConvention) {
    volrender::CameraSettings s;
    s.perspective = 1;
    s.translationZ = -5.0f;
    const volrender::Matrix4 view = volrender::BuildViewMatrix(s);
    // The centre lies at eye depth -1.25 in perspective.
    EXPECT_FLOAT_EQ(volrender::TransformPoint({0, 0, 0, 1}, view)[2], -1.25f);
    const volrender::Camera c = volrender::ComputeCamera(s, 1.0f, 0.5f, 0.25f);
    const volrender::Matrix4 product = volrender::MatrixMultiply(c.forward, c.inverse);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(product[i][j], i == j ? 1.0f : 0.0f, 1e-5f);
    // A singular matrix is left as its adjugate.
    volrender::Matrix4 singular{};
    singular[0][0] = 1e-3f;
    singular[1][1] = 1e-3f;
    singular[2][2] = 1e-3f;
    singular[3][3] = 1.0f;
    EXPECT_FLOAT_EQ(volrender::MatrixInvert(singular)[0][0], 1e-6f);
}

TEST(AllocateResult, SidesAreLimitedAndSizedInSizeT) {
    MemoryVolume volume(MM_32_BIT_FLOAT, 2, 2, 2, 8);
    volrender::Viewer3D v;
    volrendertest::SetUpViewer(v, volume, 8193, 16);
    EXPECT_EQ(volrender::AllocateResult(v), 1);
    EXPECT_TRUE(v.resultFrame.empty());
    v.settings.outputWidth = 0;
    EXPECT_EQ(volrender::AllocateResult(v), 0);
    EXPECT_TRUE(v.renderBitmap.bits.empty());
    EXPECT_EQ(volrender::RenderRow(v, 0), 1);
    v.settings.outputWidth = 30;
    v.settings.outputHeight = 7;
    EXPECT_EQ(volrender::AllocateResult(v), 0);
    EXPECT_EQ(v.resultRowBytes, 120);
    EXPECT_EQ(v.resultFrame.size(), 120u * 7 * 8);
    EXPECT_EQ(v.renderBitmap.stride, 92);
}

} // namespace render_rows_test

namespace render_rows_test {

// One-channel volumes walk rays by their own loop; a second channel that
// never lies in the window leaves the general walk with the same voxels
// passing, so channel 0 must come out the same, box and window applied.
TEST(RayRules, OneChannelWalkMatchesTheGeneralWalk) {
    const int n = 20;
    MemoryVolume one(MM_16_BIT_GREY, n, n, n, 1);
    MemoryVolume two(MM_16_BIT_GREY, n, n, n, 2);
    one.fillRandom(21);
    for (int z = 0; z < n; ++z) {
        std::memcpy(two.plane(z, 0), one.plane(z), std::size_t(n) * n * 2);
        std::memset(two.plane(z, 1), 0, std::size_t(n) * n * 2);
    }
    for (int method = 0; method < 4; ++method) {
        for (bool masked : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "method " << method << (masked ? " masked" : ""));
            volrender::VolumeSource* sources[2] = {&one.source(), &two.source()};
            for (volrender::VolumeSource* vs : sources) {
                vs->method = method;
                vs->windowLow = masked ? 20000 : 1;
                vs->windowHigh = masked ? 50000 : 65535;
                vs->sectionX0 = masked ? 2 : 0;
                vs->sectionY1 = masked ? 15 : n - 1;
                vs->sectionZ0 = masked ? 4 : 0;
            }
            volrender::CameraSettings settings;
            settings.rotationX = 0.6f;
            settings.rotationY = -0.35f;
            settings.outputWidth = settings.outputHeight = 40;
            const volrender::Camera camera = volrender::ComputeCamera(settings, 1, 1, 1);
            std::vector<double> a(40 * 40), b(40 * 40 * 2);
            volrender::RayState state;
            for (int row = 0; row < 40; ++row) {
                volrender::CastRow(one.source(), camera, settings, row, state, a.data() + row * 40);
                volrender::CastRow(two.source(), camera, settings, row, state, b.data() + row * 80);
            }
            int hits = 0;
            for (int i = 0; i < 40 * 40; ++i) {
                ASSERT_EQ(a[std::size_t(i)], b[std::size_t(2 * i)]) << "pixel " << i;
                hits += a[std::size_t(i)] != 0.0;
            }
            EXPECT_GT(hits, 200);
        }
    }
}

} // namespace render_rows_test
