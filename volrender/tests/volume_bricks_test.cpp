// The bricked copy of a volume: rays read from it give what rays read from
// the planes give, for every one-channel type and method, with and without
// a window and section box, over sides that are no multiple of a brick; a
// frame shows the planes as they are when it begins; volumes the copy does
// not take are left to the planes.
#include <algorithm>

#include "memory_volume.h"
#include "raycast/ray_caster.h"
#include "testsupport/testsupport.h"

namespace volume_bricks_test {

using volrendertest::MemoryVolume;

// An oblique perspective view of the volume, output width x height.
void SetUpOblique(volrender::Viewer3D& v, MemoryVolume& volume, int width, int height) {
    volrendertest::SetUpViewer(v, volume, width, height);
    v.settings.perspective = 1;
    v.settings.translationZ = -4.0f;
    v.settings.rotationX = 0.5f;
    v.settings.rotationY = 0.7f;
    volrender::ComputeCamera(v);
}

std::vector<double> CastAll(const volrender::Viewer3D& v, const volrender::VolumeBricks* bricks) {
    const int width = v.settings.outputWidth, height = v.settings.outputHeight;
    std::vector<double> all(std::size_t(width) * std::size_t(height));
    volrender::RayState state;
    for (int row = 0; row < height; row += 16)
        volrender::CastRows(v.vs, v.camera, v.settings, row, std::min(16, height - row), state,
                            all.data() + std::size_t(row) * std::size_t(width), bricks);
    return all;
}

TEST(VolumeBricks, RaysReadTheSameVoxelsAsFromThePlanes) {
    for (const int type : {MM_8_BIT_GREY, MM_12_BIT_GREY, MM_16_BIT_GREY, MM_32_BIT_FLOAT}) {
        for (int method = 0; method < 4; ++method) {
            for (const bool masked : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "type " << type << " method " << method
                                                  << (masked ? " masked" : ""));
                // Sides across brick edges, none a multiple of a brick.
                MemoryVolume volume(type, 37, 70, 33);
                volume.fillRandom(unsigned(type * 4 + method));
                volrender::Viewer3D v;
                SetUpOblique(v, volume, 48, 40);
                v.vs.method = method;
                if (masked) {
                    v.vs.windowLow = type == MM_32_BIT_FLOAT ? 200.0 : 40.0;
                    v.vs.windowHigh = type == MM_32_BIT_FLOAT ? 700.0 : 3000.0;
                    v.vs.sectionX0 = 3;
                    v.vs.sectionX1 = 33;
                    v.vs.sectionY0 = 31;
                    v.vs.sectionY1 = 66;
                    v.vs.sectionZ0 = 1;
                    v.vs.sectionZ1 = 30;
                }
                volrender::VolumeBricks bricks;
                volrender::BuildVolumeBricks(v.vs, bricks);
                ASSERT_TRUE(bricks.fits(v.vs));
                const std::vector<double> planes = CastAll(v, nullptr);
                EXPECT_EQ(CastAll(v, &bricks), planes);
                EXPECT_GT(std::count_if(planes.begin(), planes.end(),
                                        [](double value) { return value != 0.0; }),
                          100);
            }
        }
    }
}

TEST(VolumeBricks, EachFrameShowsThePlanesAsTheyAreThen) {
    MemoryVolume volume(MM_16_BIT_GREY, 40, 40, 40);
    volume.fillRandom(5);
    volrender::Viewer3D v;
    SetUpOblique(v, volume, 64, 64);
    ASSERT_EQ(volrender::AllocateResult(v), 0);
    ASSERT_TRUE(volrender::BricksPay(v.vs, v.camera, v.settings));
    auto render = [&] {
        v.currentRow = 0;
        while (volrender::RenderRows(v) == 0) {
        }
        return v.resultFrame;
    };
    const std::vector<std::uint8_t> before = render();
    EXPECT_TRUE(v.bricks.fits(v.vs));
    // A bright plane in the middle shows in the next frame.
    auto* plane = reinterpret_cast<std::uint16_t*>(volume.plane(20));
    std::fill_n(plane, 40 * 40, std::uint16_t(65535));
    const std::vector<std::uint8_t> after = render();
    EXPECT_NE(after, before);
    const std::vector<double> planes = CastAll(v, nullptr);
    for (std::size_t i = 0; i < planes.size(); ++i) {
        std::uint16_t word = 0;
        std::memcpy(&word, after.data() + 2 * i, 2);
        ASSERT_EQ(double(word), planes[i]) << "pixel " << i;
    }
    volrender::FreeResult(v);
    EXPECT_FALSE(v.bricks.fits(v.vs));
}

TEST(VolumeBricks, OnlyObliqueViewsOfOneNumberPerVoxelAreCopied) {
    struct Case {
        int type;
        int channels;
        bool copied;
    } const cases[] = {{MM_8_BIT_BINARY, 1, true},   {MM_16_BIT_GREY, 1, true},
                       {MM_32_BIT_FLOAT, 1, true},   {MM_16_BIT_GREY, 2, false},
                       {MM_24_BIT_COLOUR, 1, false}, {MM_4_BIT_BINARY, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " channels " << c.channels);
        MemoryVolume volume(c.type, 20, 20, 20, c.channels);
        volrender::Viewer3D v;
        SetUpOblique(v, volume, 32, 32);
        volrender::VolumeBricks bricks;
        volrender::BuildVolumeBricks(v.vs, bricks);
        EXPECT_EQ(bricks.fits(v.vs), c.copied);
    }

    MemoryVolume volume(MM_16_BIT_GREY, 64, 64, 64);
    volrender::Viewer3D v;
    SetUpOblique(v, volume, 64, 64);
    EXPECT_TRUE(volrender::BricksPay(v.vs, v.camera, v.settings));
    // A frame of fewer rays than a face has voxels reads too little of the
    // volume to pay for the copy; a view along the columns reads the planes
    // in runs.
    v.settings.outputWidth = v.settings.outputHeight = 32;
    volrender::ComputeCamera(v);
    EXPECT_FALSE(volrender::BricksPay(v.vs, v.camera, v.settings));
    v.settings = volrender::CameraSettings{};
    v.settings.perspective = 0;
    v.settings.outputWidth = v.settings.outputHeight = 256;
    volrender::ComputeCamera(v);
    EXPECT_FALSE(volrender::BricksPay(v.vs, v.camera, v.settings));

    // A copy of other sides is not used.
    volrender::VolumeBricks bricks;
    volrender::BuildVolumeBricks(v.vs, bricks);
    v.vs.depth = 63;
    EXPECT_FALSE(bricks.fits(v.vs));
}

} // namespace volume_bricks_test
