// Volumes loaded from store images: which dimensions are depth and
// channels, the dimension table, extents from resolutions and stamps, the
// voxel reads, the refused types and the failures after which nothing stays
// locked.
#include <cstring>

#include "testsupport/disk_store.h"
#include "viewer3d/viewer3d.h"

namespace volume_source_test {

using volrender::VolumeSource;

class VolumeLoad : public testsupport::DiskStoreTest {
protected:
    // An image of the given sizes (dimensions 0..9, missing ones 1) whose
    // extra dimensions are named d2..d9 unless named here, with a zero map
    // of the type's size on every channel.
    MM_IMAGE_HANDLE make(std::vector<std::uint32_t> sizes, int type,
                         std::vector<std::pair<int, const char*>> names = {}) {
        MM_VECTOR v{};
        for (int d = 0; d < 10; ++d)
            v.Position[d] = d < int(sizes.size()) ? sizes[std::size_t(d)] : 1;
        const MM_IMAGE_HANDLE image = create(v, type);
        EXPECT_NE(image, 0u);
        for (int d = 2; d < 10; ++d)
            MM_SetDimName(image, d, std::string("d").append(std::to_string(d)).c_str());
        for (const auto& [d, name] : names)
            MM_SetDimName(image, d, name);
        return image;
    }
    void giveMaps(MM_IMAGE_HANDLE image, int channelDim, std::uint32_t entries) {
        const std::uint32_t channels = channelDim >= 2 ? MM_GetSize(image, channelDim) : 1;
        for (std::uint32_t c = 0; c < channels; ++c) {
            MM_VECTOR at{};
            if (channelDim >= 2)
                at.Position[channelDim] = c;
            ASSERT_EQ(MM_SetChannelMap(image, at, entries), 1);
        }
    }
    int load(VolumeSource& vs, MM_IMAGE_HANDLE image) {
        volrender::BuildDimensionTable(context_.table, image);
        return volrender::LoadVolume(vs, context_, image, -1);
    }

    volrender::VolumeContext context_;
};

TEST_F(VolumeLoad, NamesPickTheDepthAndChannelDimensions) {
    const MM_IMAGE_HANDLE image = make({4, 3, 3, 2}, MM_8_BIT_GREY, {{2, "Z"}, {3, "Wave"}});
    giveMaps(image, 3, 256);
    VolumeSource vs;
    ASSERT_EQ(load(vs, image), 0);
    EXPECT_EQ(vs.depthDim, 2);
    EXPECT_EQ(vs.channelDim, 3);
    EXPECT_EQ(vs.depth, 3);
    EXPECT_EQ(vs.channels, 2);
    EXPECT_EQ(vs.slices.size(), 6u);
    EXPECT_EQ(vs.rangeTop, 256.0);
    EXPECT_EQ(vs.windowHigh, 256.0);
    EXPECT_EQ(context_.table.count, 2); // "wave" is still listed
    EXPECT_EQ(context_.table.rows[1].dimension, 3);
    EXPECT_STREQ(context_.table.rows[1].name, "Wave");
    EXPECT_NE(vs.display, 0u);
    volrender::FreeVolume(vs);
    EXPECT_EQ(vs.image, 0u);
    volrender::FreeVolume(vs); // safe on a cleared record

    const MM_IMAGE_HANDLE other = make({4, 3, 2, 5}, MM_8_BIT_GREY, {{3, "WAVELENGTH"}});
    volrender::BuildDimensionTable(context_.table, other);
    EXPECT_EQ(context_.table.count, 1);
    EXPECT_EQ(context_.table.rows[0].dimension, 2);
}

TEST_F(VolumeLoad, TableHoldsFourRowsAndChannelsStopAtEight) {
    const MM_IMAGE_HANDLE image = make({2, 2, 2, 2, 2, 2, 2}, MM_8_BIT_GREY, {{7, "xy"}});
    volrender::BuildDimensionTable(context_.table, image);
    EXPECT_EQ(context_.table.count, 4);
    EXPECT_EQ(context_.table.rows[3].dimension, 5);
    EXPECT_EQ(context_.table.depthRow, 0);
    EXPECT_EQ(context_.table.seqRow, 1);

    const MM_IMAGE_HANDLE nine = make({2, 2, 9}, MM_16_BIT_GREY, {{2, "wave"}});
    giveMaps(nine, 2, 65536);
    VolumeSource vs;
    ASSERT_EQ(load(vs, nine), 0);
    EXPECT_EQ(vs.channels, 8);
    EXPECT_EQ(vs.components, 8);
    EXPECT_EQ(vs.depth, 9); // "wave" is listed, so it is the table's depth row too
    EXPECT_EQ(vs.rangeTop, 65535.0);
    volrender::FreeVolume(vs);
}

TEST_F(VolumeLoad, ExtentsFollowResolutionsUnitsAndStamps) {
    // A plane: depth 1, no table, z takes the x resolution; y without units
    // takes x's; the largest extent is 1.
    const MM_IMAGE_HANDLE plane = make({8, 4}, MM_8_BIT_GREY);
    giveMaps(plane, 0, 256);
    MM_SetResolution(plane, 0, 2.0);
    MM_SetResolution(plane, 1, 7.0);
    MM_SetUnits(plane, 1, "");
    VolumeSource vs;
    ASSERT_EQ(load(vs, plane), 0);
    EXPECT_EQ(vs.depth, 1);
    EXPECT_EQ(context_.table.count, 0);
    EXPECT_FLOAT_EQ(vs.extentX, 1.0f);
    EXPECT_FLOAT_EQ(vs.extentY, 0.5f);
    EXPECT_FLOAT_EQ(vs.extentZ, 0.125f);
    volrender::FreeVolume(vs);

    // A y resolution of 0 (with units) counts as 1.
    MM_SetUnits(plane, 1, "um");
    MM_SetResolution(plane, 1, 0.0);
    ASSERT_EQ(load(vs, plane), 0);
    EXPECT_FLOAT_EQ(vs.extentY, 4.0f / 16.0f);
    volrender::FreeVolume(vs);

    // A "z" depth: the step is the stamps' span over depth - 1 gaps.
    const MM_IMAGE_HANDLE stack = make({4, 4, 3}, MM_8_BIT_GREY, {{2, "z"}});
    giveMaps(stack, 0, 256);
    MM_SetResolution(stack, 0, 1.0);
    MM_SetResolution(stack, 1, 1.0);
    MM_SetResolution(stack, 2, 2.0);
    MM_SetUnits(stack, 1, "um");
    MM_STAMP stamp{};
    MM_VECTOR at{};
    ASSERT_EQ(MM_SetStamp(stack, &stamp, at), 1);
    stamp.SpatialPosition[0] = 10.0;
    at.Position[2] = 2;
    ASSERT_EQ(MM_SetStamp(stack, &stamp, at), 1);
    ASSERT_EQ(load(vs, stack), 0);
    // z: 3 planes x (2.0 x 5.0) = 30; x and y: 4.
    EXPECT_FLOAT_EQ(vs.extentZ, 1.0f);
    EXPECT_FLOAT_EQ(vs.extentX, 4.0f / 30.0f);
    volrender::FreeVolume(vs);
}

TEST_F(VolumeLoad, VoxelsReadByType) {
    const MM_IMAGE_HANDLE colour = make({2, 1, 2}, MM_24_BIT_COLOUR, {{2, "z"}});
    giveMaps(colour, 0, 768);
    const std::uint8_t planes[2][6] = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    MM_VECTOR at{};
    fill(colour, std::vector<std::uint8_t>(planes[0], planes[0] + 6), at);
    at.Position[2] = 1;
    fill(colour, std::vector<std::uint8_t>(planes[1], planes[1] + 6), at);
    VolumeSource vs;
    ASSERT_EQ(load(vs, colour), 0);
    EXPECT_EQ(vs.components, 3);
    double samples[3];
    volrender::FetchVoxel(vs, 1, 0, 0, samples);
    EXPECT_EQ(samples[0], 6.0); // red is the third byte
    EXPECT_EQ(samples[1], 5.0);
    EXPECT_EQ(samples[2], 4.0);
    volrender::FetchRayVoxel(vs, 0, 0, 0, samples); // the ray's z 0 is the last plane
    EXPECT_EQ(samples[0], 9.0);
    volrender::FreeVolume(vs);

    const MM_IMAGE_HANDLE binary = make({2, 2}, MM_1_BIT_BINARY);
    giveMaps(binary, 0, 256);
    fill(binary, std::vector<std::uint8_t>(4, 255));
    ASSERT_EQ(load(vs, binary), 0);
    volrender::FetchVoxel(vs, 1, 1, 0, samples);
    EXPECT_EQ(samples[0], 0.0);
    volrender::FreeVolume(vs);
}

TEST_F(VolumeLoad, FailuresLeaveNothingLockedAfterFree) {
    // A type the volume does not read.
    const MM_IMAGE_HANDLE wide = make({2, 2}, MM_32_BIT_GREY);
    giveMaps(wide, 0, 65536);
    VolumeSource vs;
    EXPECT_EQ(load(vs, wide), 1);
    volrender::FreeVolume(vs);

    // A plane that cannot be locked: the header claims more columns than
    // the leaves hold. The maps were locked before it.
    const MM_IMAGE_HANDLE stack = make({4, 4, 2}, MM_16_BIT_GREY, {{2, "z"}});
    giveMaps(stack, 0, 65536);
    const MM_HANDLE map = MM_GetChannelMap(stack, MM_VECTOR{});
    MM_VECTOR at{};
    const MM_HANDLE leaf = MM_GetData(stack, at);
    ASSERT_EQ(MM_SetSize(stack, 0, 400), 1);
    EXPECT_EQ(load(vs, stack), 2);
    EXPECT_TRUE(vs.channelDisplay[0].hasMap());
    volrender::FreeVolume(vs);
    EXPECT_EQ(MM_Unlock(map, MM_UNLOCK_READ), 0) << "the map stayed locked";
    EXPECT_EQ(MM_Unlock(leaf, MM_UNLOCK_READ), 0) << "a plane stayed locked";

    // Loaded and freed: every plane and map is unlocked again.
    ASSERT_EQ(MM_SetSize(stack, 0, 4), 1);
    ASSERT_EQ(load(vs, stack), 0);
    volrender::FreeVolume(vs);
    EXPECT_EQ(MM_Unlock(map, MM_UNLOCK_READ), 0);
    EXPECT_EQ(MM_Unlock(leaf, MM_UNLOCK_READ), 0);
}

// Each viewer keeps its own table: loading another image in a second viewer
// leaves the first one's depth and planes alone.
TEST_F(VolumeLoad, ViewersKeepTheirOwnTables) {
    const MM_IMAGE_HANDLE a = make({2, 2, 5}, MM_8_BIT_GREY, {{2, "z"}});
    const MM_IMAGE_HANDLE b = make({2, 2, 1, 1, 3}, MM_8_BIT_GREY);
    giveMaps(a, 0, 256);
    giveMaps(b, 0, 256);
    volrender::VolumeContext first, second;
    VolumeSource va, vb;
    volrender::BuildDimensionTable(first.table, a);
    ASSERT_EQ(volrender::LoadVolume(va, first, a, -1), 0);
    volrender::BuildDimensionTable(second.table, b);
    ASSERT_EQ(volrender::LoadVolume(vb, second, b, -1), 0);
    EXPECT_EQ(first.table.rows[0].dimension, 2);
    EXPECT_EQ(second.table.rows[0].dimension, 4);
    EXPECT_EQ(volrender::LockVolumeSlices(va, first.position, 2), 0);
    EXPECT_EQ(va.depth, 5);
    EXPECT_EQ(vb.depth, 3);
    volrender::FreeVolume(va);
    volrender::FreeVolume(vb);
}

// A 12-bit image holding 10-bit data keeps a 1024-entry map: rendering its
// full 12-bit values reads no further than the map's last entry.
TEST_F(VolumeLoad, ShortMapsOfTenBitDataBoundTheDisplay) {
    const MM_IMAGE_HANDLE image = make({4, 4, 4}, MM_12_BIT_GREY, {{2, "z"}});
    giveMaps(image, 0, 1024);
    const MM_HANDLE map = MM_GetChannelMap(image, MM_VECTOR{});
    auto* table = static_cast<std::uint8_t*>(MM_Lock(map, 0));
    ASSERT_NE(table, nullptr);
    table[1023] = 77;
    MM_Unlock(map, MM_UNLOCK_WRITTEN_NOW);
    MM_LUT lut{};
    for (int i = 0; i < 256; ++i)
        lut.Entry[i] = RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
    ASSERT_EQ(MM_SetChannelLUT(image, MM_VECTOR{}, lut.Entry), 1);
    fill(image, std::vector<std::uint16_t>(16, 4000));

    volrender::Viewer3D v;
    volrender::BuildDimensionTable(v.context.table, image);
    ASSERT_EQ(volrender::LoadVolume(v.vs, v.context, image, -1), 0);
    EXPECT_EQ(v.vs.channelDisplay[0].map()[4095], 77); // the 1024 entries padded
    v.settings.perspective = 0;
    v.settings.translationZ = -4.0f;
    v.settings.outputWidth = v.settings.outputHeight = 4;
    volrender::ComputeCamera(v);
    ASSERT_EQ(volrender::AllocateResult(v), 0);
    while (volrender::RenderRows(v) == 0) {
    }
    EXPECT_EQ(v.renderBitmap.bits[0], 77);
    volrender::FreeResult(v);
    volrender::FreeVolume(v.vs);
}

TEST_F(VolumeLoad, ResultHeadersStartWithAGreyRamp) {
    const MM_IMAGE_HANDLE image = make({2, 2}, MM_8_BIT_GREY);
    volrender::PrepareResultHeader(image);
    RGBQUAD lut[256];
    ASSERT_NE(MM_GetChannelLUT(image, MM_VECTOR{}, lut), nullptr);
    EXPECT_EQ(lut[200].rgbRed, 200);
    EXPECT_EQ(lut[200].rgbBlue, 200);
    EXPECT_EQ(MM_GetGorg(image), 0.0);
    EXPECT_EQ(MM_GetGres(image), 1.0);
}

} // namespace volume_source_test
