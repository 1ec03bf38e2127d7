// The orthogonal viewer's panes: projections against numpy reductions with
// window, section box and sub-sampling; slice updates that stop on an
// abort; snapshots and the "Snap" result image; the sharpest z slice.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "memory_volume.h"
#include "ortho/ortho_viewer.h"
#include "testsupport/disk_store.h"
#include "testsupport/testsupport.h"

namespace ortho_views_test {

using volrendertest::MemoryVolume;

// A viewer over a volume in memory at the zooms, its bitmap made.
volrender::OrthoViewer Viewer(MemoryVolume& volume, float xyZoom = 1.0f, float zZoom = 1.0f) {
    // Sizes the geometry twice: once from the bare volume, then again after the zooms, steps and
    // aspect are set, because the pane sizes depend on them. The window is taken from the source,
    // so a test that wants another one must set it on the returned viewer.
    volrender::OrthoViewer v;
    v.vs = std::move(volume.source());
    volrender::SizeOrthoGeometry(v.geo, v.vs.width, v.vs.height, v.vs.depth, 1.0);
    v.geo.xyZoom = xyZoom;
    v.geo.zZoom = zZoom;
    v.geo.xyStep = volrender::StepForZoom(xyZoom);
    v.geo.zStep = volrender::StepForZoom(zZoom);
    v.geo.aspect = 1.0;
    volrender::SizeOrthoGeometry(v.geo, v.vs.width, v.vs.height, v.vs.depth, 1.0);
    v.windowLow = v.vs.windowLow;
    v.windowHigh = v.vs.windowHigh;
    // Room for the XY pane with the depth panes to its right and below, in voxels and without a
    // gap; the pixel checks on this bitmap rely on that layout.
    v.bitmap = volrender::CreateDib24(v.vs.width + v.vs.depth, v.vs.height + v.vs.depth);
    return v;
}

// The floats go out as raw bytes in memory order, which numpy reads back as float32 without any
// text rounding, so the comparison can be exact.
std::string Values(const volrender::PaneValues& p) {
    return volrendertest::Raw(p.values.data(), p.values.size() * sizeof(float));
}

// Folds the volume along one axis per pane. Values outside the window are replaced by 0 for the
// maximum and 65535 for the minimum; a line with nothing inside the window gives 0 for both. The
// ZY result is transposed because its depth runs along the columns. Section indices count
// sub-sampled positions, so they are multiplied by the step to reach voxels. For float data the
// limits are rounded to float32 first, so that the comparison happens in the data's own precision.
const char* kProjectionModel = R"(
import sys, numpy as np
f, dtype, W, H, D, xs, zs, x0, x1, y0, y1, z0, z1, lo, hi, ours = sys.argv[1:]
W, H, D, xs, zs, x0, x1, y0, y1, z0, z1 = map(int, (W, H, D, xs, zs, x0, x1, y0, y1, z0, z1))
vol = np.fromfile(f, dtype=dtype).reshape(D, H, W)
lo, hi = np.array([float(lo), float(hi)]).astype(np.float32 if dtype == "float32" else np.float64)
sW, sH, sD = max(1, W // xs), max(1, H // xs), max(1, D // zs)
def fold(a, axis):
    a = a.astype(np.float64)
    inside = (a >= lo) & (a <= hi)
    mx = np.maximum(np.where(inside, a, 0).max(axis=axis), 0)
    mn = np.minimum(np.where(inside, a, 65535).min(axis=axis), 65535)
    return mx, np.where(inside.any(axis=axis), mn, 0)
depths = [d * zs for d in range(sD)]
rows, cols = [t * xs for t in range(sH)], [u * xs for u in range(sW)]
xy = vol[[(z0 + k) * zs for k in range(z1 - z0 + 1)]][:, rows][:, :, cols]
zy = vol[depths][:, rows][:, :, [(x0 + k) * xs for k in range(x1 - x0 + 1)]]
xz = vol[depths][:, [(y0 + k) * xs for k in range(y1 - y0 + 1)]][:, :, cols]
(xymx, xymn), (zymx, zymn), (xzmx, xzmn) = fold(xy, 0), fold(zy, 2), fold(xz, 1)
want = np.concatenate([a.astype(np.float32).ravel() for a in
    (xymx, xymn, zymx.T, zymn.T, xzmx, xzmn)])
got = np.fromfile(ours, dtype=np.float32)
print("ok" if got.shape == want.shape and np.array_equal(got, want) else
      "differ %d of %d" % (np.count_nonzero(got != want) if got.shape == want.shape else -1,
                           want.size))
)";

class Projections : public ::testing::Test {
protected:
    void SetUp() override { TARVINE_REQUIRE_PYTHON_MODULE("numpy"); }
    // One directory per test; the cases in a loop reuse the same file names and overwrite them.
    testsupport::TempDir dir_;
};

TEST_F(Projections, MatchNumpyReductionsWithWindowAndSection) {
    // The section holds trackbar positions from 0 to 255 in the order x low, x high, y low, y
    // high, z low, z high.
    struct Case {
        int type;
        const char* dtype;
        float xyZoom, zZoom;
        volrender::SectionTrackbars section;
        double low, high;
    };
    // The odd extents 23, 17 and 13 leave a remainder at steps 2 and 4, so the sub-sampled sizes
    // must round down: 23 at step 2 gives 11 columns. The limit 9000.5 falls between two integers,
    // and the window 70000 to 80000 lies above every 16-bit value, which tests the lines with no
    // voxel inside.
    const Case cases[] = {
        {MM_16_BIT_GREY, "uint16", 1.0f, 1.0f, volrender::kWholeSection, 0, 65535},
        {MM_16_BIT_GREY, "uint16", 0.5f, 0.5f, {30, 200, 10, 255, 60, 190}, 9000.5, 50000},
        {MM_8_BIT_GREY, "uint8", 2.0f, 0.25f, {0, 128, 100, 255, 0, 255}, 40, 200},
        {MM_8_BIT_GREY, "uint8", 0.5f, 1.0f, {10, 250, 0, 200, 30, 255}, 0, 255},
        {MM_12_BIT_GREY, "uint16", 1.0f, 1.0f, {20, 240, 20, 240, 20, 240}, 0, 4095},
        {MM_32_BIT_FLOAT, "float32", 1.0f, 0.5f, {0, 255, 50, 255, 0, 200}, 100.25, 700},
        {MM_16_BIT_GREY, "uint16", 1.0f, 1.0f, {0, 255, 0, 255, 0, 255}, 70000, 80000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dtype << " zoom " << c.xyZoom << "/" << c.zZoom
                                        << " window " << c.low << ".." << c.high);
        MemoryVolume volume(c.type, 23, 17, 13);
        volume.fillRandom(7);
        const std::string data = (dir_ / "vol").string();
        testsupport::writeFile(data,
                               volrendertest::Raw(volume.bytes().data(), volume.bytes().size()));
        volrender::OrthoViewer v = Viewer(volume, c.xyZoom, c.zZoom);
        v.windowLow = c.low;
        v.windowHigh = c.high;
        // Turns the trackbars into the index bounds x0 to z1, which the projections read, so it
        // has to come before them.
        volrender::UpdatePaneGeometry(v.geo, c.section);
        v.geo.paneZ = 13; // the section's clamp reads the pixel extents only
        for (auto pane : {volrender::kPaneXY, volrender::kPaneZY, volrender::kPaneXZ})
            volrender::GenerateProjection(v, pane);
        // Maximum then minimum for XY, ZY and XZ: this order must match the concatenation at the
        // end of the numpy model.
        std::string ours;
        for (auto pane : {volrender::kPaneXY, volrender::kPaneZY, volrender::kPaneXZ})
            ours += Values(v.maxima[pane]) + Values(v.minima[pane]);
        const std::string oursFile = (dir_ / "ours").string();
        testsupport::writeFile(oursFile, ours);
        const auto g = v.geo;
        // The steps and section bounds are handed over from v.geo, so this test checks the
        // reductions and takes the bounds as given; the snap test further down derives them
        // independently. The argument order is the one the script unpacks.
        const auto r = testsupport::runPython(
            kProjectionModel,
            {data, c.dtype, "23", "17", "13", std::to_string(g.xyStep), std::to_string(g.zStep),
             std::to_string(g.x0), std::to_string(g.x1), std::to_string(g.y0), std::to_string(g.y1),
             std::to_string(g.z0), std::to_string(g.z1), std::to_string(c.low),
             std::to_string(c.high), oursFile});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "ok\n");
    }
}

// A projection and a slice snapshot count depth samples differently. With 11 planes at step 2 the
// projection has 11 / 2 = 5, rounded down, while the snapshot takes planes 0, 2, 4, 6, 8 and 10,
// which makes 6. Depth is the row count in XZ and the column count in ZY.
TEST(OrthoViews, DepthSamplesAtHalfZoom) {
    MemoryVolume volume(MM_8_BIT_GREY, 8, 6, 11);
    volrender::OrthoViewer v = Viewer(volume, 1.0f, 0.5f);
    volrender::UpdatePaneGeometry(v.geo, volrender::kWholeSection);
    volrender::GenerateProjection(v, volrender::kPaneXZ);
    EXPECT_EQ(v.maxima[volrender::kPaneXZ].rows, 5);
    volrender::SampleSnapViews(v, volrender::kPaneXZ);
    EXPECT_EQ(v.snapshots[volrender::kPaneXZ].rows, 6);
    volrender::SampleSnapViews(v, volrender::kPaneZY);
    EXPECT_EQ(v.snapshots[volrender::kPaneZY].columns, 6);
}

TEST(OrthoViews, SliceUpdateStopsAtAnAbortAndKeepsTheCursor) {
    MemoryVolume volume(MM_8_BIT_GREY, 40, 30, 10);
    volume.fillRandom(3);
    volrender::OrthoViewer v = Viewer(volume);
    std::int64_t now = 0;
    int pumps = 0;
    // A fake clock that moves on 2 ms at each reading, so the pumping interval depends on the
    // number of readings and not on the machine's speed.
    v.clock = [&] { return now += 2; };
    // The abort is raised from inside the pump, as a message handler would do while the update is
    // running.
    v.pump = [&] {
        if (++pumps == 2)
            volrender::NoteAbort();
    };
    std::string readout;
    v.readout = [&](const std::string& text) { readout = text; };
    // The cursor is deliberately outside the 40 x 30 x 10 volume: x 100 is kept at 39 and z -3 at
    // 0. An aborted update still returns 0; viewsComplete is what tells it from a finished one,
    // and updating must be cleared on this path too.
    EXPECT_EQ(volrender::UpdateSliceViews(v, 100, 5, -3), 0);
    EXPECT_EQ(pumps, 2); // pumped at most every 5 ms, stopped by the second
    EXPECT_FALSE(v.viewsComplete);
    EXPECT_EQ(v.cursor.x, 39);
    EXPECT_EQ(v.cursor.y, 5);
    EXPECT_EQ(v.cursor.z, 0);
    EXPECT_FALSE(v.updating);
    EXPECT_FALSE(readout.empty());

    v.pump = nullptr;
    // Without a pump nothing can raise a new abort, so completing also shows that the earlier one
    // does not linger into the next update.
    EXPECT_EQ(volrender::UpdateSliceViews(v, 1, 2, 3), 0);
    EXPECT_TRUE(v.viewsComplete);
    // Each bitmap pixel is its voxel through the identity map and LUT.
    volrender::OrthoChannelTables tables;
    // Rows from 30 on belong to the XZ pane and columns from 40 on to the ZY pane. The samples
    // take the first and last pixels of a pane and some between; 30 + 3 is depth 3 in XZ.
    for (int row : {0, 2, 29, 30 + 3, 30 + 9})
        for (int column : {0, 17, 39, 40, 49}) {
            // The corner below ZY and right of XZ belongs to no pane.
            if (row >= 30 && column >= 40)
                continue;
            // Rows are stepped by the stride and not by 3 * width, since rows of a 24-bit DIB are
            // padded to a multiple of four bytes.
            const std::uint8_t* px =
                v.bitmap.bits.data() + std::size_t(row) * std::size_t(v.bitmap.stride) + 3 * column;
            // Goes back from the pixel to its voxel with the cursor at (1, 2, 3): XY holds z at 3,
            // ZY holds x at 1 and XZ holds y at 2. Column 49 in row 0 is therefore voxel (1, 0,
            // 9).
            const int x = row >= 30 || column < 40 ? column : 1;
            const int y = row >= 30 ? 2 : row;
            const int z = row >= 30 ? row - 30 : (column < 40 ? 3 : column - 40);
            double sample = 0;
            volrender::FetchVoxel(v.vs, x, y, z, &sample);
            // The sample indexes the LUT directly, which is right only while the channel's map is
            // the identity.
            EXPECT_EQ(px[0], std::uint8_t(v.tables.channels[0].lut()[std::size_t(sample)].rgbBlue))
                << row << "," << column;
        }

    // A viewer with no volume reports 1 instead of drawing.
    volrender::OrthoViewer empty;
    EXPECT_EQ(volrender::UpdateSliceViews(empty, 0, 0, 0), 1);
}

class StoreViews : public testsupport::DiskStoreTest {
protected:
    // W x H x D 8-bit along "z", voxel (x, y, z) = x + 3y + 7z (mod 256).
    MM_IMAGE_HANDLE stack(int w, int h, int d, const char* name = "stack") {
        // The dimensions not used here get size 1, since a size of 0 would leave the image without
        // any pixels.
        MM_VECTOR sizes{};
        for (auto& s : sizes.Position)
            s = 1;
        sizes.Position[0] = std::uint32_t(w);
        sizes.Position[1] = std::uint32_t(h);
        sizes.Position[2] = std::uint32_t(d);
        const MM_IMAGE_HANDLE image = create(sizes, MM_8_BIT_GREY);
        MM_SetName(image, name);
        MM_SetDimName(image, 2, "z");
        // One leaf per plane, rows one after another without padding. The cast to a byte does the
        // wrap: voxel (99, 79, 12) is 99 + 237 + 84 = 420, stored as 164.
        for (int z = 0; z < d; ++z) {
            std::vector<std::uint8_t> plane(std::size_t(w) * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    plane[std::size_t(y) * w + x] = std::uint8_t(x + 3 * y + 7 * z);
            MM_VECTOR at{};
            at.Position[2] = std::uint32_t(z);
            // A non-fatal check, because the fatal gtest assertions can only be used in functions
            // that return void.
            EXPECT_EQ(MM_WriteBufferToLeaf(image, at, plane.data(), plane.size()), 1);
        }
        return image;
    }
};

// Follows the whole chain in the order it needs: dimension table, volume, viewer set-up, pane
// geometry, slices at the cursor, snapshots of the three panes, then the result image and its
// frame. The result is 100 + 4 + 20 wide and 80 + 4 + 20 high.
TEST_F(StoreViews, SnapMakesTheThreePanesIntoANewImage) {
    const MM_IMAGE_HANDLE image = stack(100, 80, 20);
    ASSERT_EQ(MM_WriteComment(image, "cells", 5), 1); // stored without a zero
    volrender::OrthoViewer v;
    volrender::BuildDimensionTable(v.context.table, image);
    ASSERT_EQ(volrender::LoadVolume(v.vs, v.context, image, -1), volrender::kLoaded);
    ASSERT_EQ(volrender::PrepareOrthoVolume(v), 0);
    volrender::UpdatePaneGeometry(v.geo, v.section);
    ASSERT_EQ(volrender::UpdateSliceViews(v, 30, 40, 12), 0);
    for (auto pane : {volrender::kPaneXY, volrender::kPaneZY, volrender::kPaneXZ})
        volrender::SampleSnapViews(v, pane);
    // Creates the result image; its pixels are filled by WriteResultFrame on the next line.
    ASSERT_EQ(volrender::SnapOrthoView(v, 1, "_snap"), 0);
    ASSERT_EQ(volrender::WriteResultFrame(v, 0), 0);
    const MM_IMAGE_HANDLE result = v.result;
    EXPECT_EQ(MM_GetWidth(result), 124u);
    EXPECT_EQ(MM_GetSize(result, 1), 104u);
    EXPECT_EQ(MM_GetSize(result, 2), 1u);
    char name[256] = {};
    MM_GetName(result, name);
    EXPECT_NE(std::string(name).find("stack_snap"), std::string::npos) << name;
    ASSERT_EQ(MM_GetCommentSize(result), 6u); // the text and its zero
    char comment[8] = {};
    MM_ReadCommentExt(result, comment, sizeof comment);
    EXPECT_STREQ(comment, "cells");
    // The result has one byte per pixel and no row padding, so the leaf is exactly width times
    // height bytes and a pixel sits at row * 124 + column.
    const pixel::StoreLock leaf(MM_GetData(result, MM_VECTOR{}), 124 * 104);
    ASSERT_TRUE(leaf);
    const auto* out = leaf.as<const std::uint8_t>();
    const auto at = [&](int row, int column) { return int(out[row * 124 + column]); };
    // The stack's formula again, with the same wrap. At depth 19 in XZ, voxel (50, 40, 19) is 50 +
    // 120 + 133 = 303, which reads as 47.
    const auto voxel = [](int x, int y, int z) { return (x + 3 * y + 7 * z) & 0xFF; };
    EXPECT_EQ(at(5, 7), voxel(7, 5, 12));
    EXPECT_EQ(at(79, 99), voxel(99, 79, 12));
    EXPECT_EQ(at(6, 104 + 9), voxel(30, 6, 9));    // ZY: depth to the right
    EXPECT_EQ(at(84 + 19, 50), voxel(50, 40, 19)); // XZ: depth downwards
    // Rows 80 to 83 lie between XY and XZ.
    EXPECT_EQ(at(81, 3), 0);                       // the gap is left alone
}

// The "Snap" image rebuilt from the volume alone: display pixels reach the
// volume through the zooms, samples outside the window are 0, the ZY pane
// (depth to the right) and the XZ pane (depth downwards) sit 4 pixels from
// the XY pane, their depth pixels go back to depth samples through the
// aspect and the Z zoom, and nothing is written outside the section box,
// in the gaps or in the corner, which keep a new image's zeros. The box's
// pixel bounds come from its indices before these are kept below the
// sub-sampled sizes: the whole box reaches the last pixel of each pane.
const char* kSnapModel = R"(
import sys
from fractions import Fraction
import numpy as np
src, ours = sys.argv[1:3]
w, h, d, cx, cy, cz, zy_pane, xz_pane = map(int, sys.argv[3:11])
low, high, xy_zoom, z_zoom, aspect = map(float, sys.argv[11:16])
bars = list(map(int, sys.argv[16:22]))
vol = np.fromfile(src, dtype=np.uint8).reshape(d, h, w)
step = lambda zoom: 1 if zoom >= 1 else (2 if zoom >= 0.5 else 4)
xy_step, z_step = step(xy_zoom), step(z_zoom)
sw, sh, sd = max(1, w // xy_step), max(1, h // xy_step), max(1, d // z_step)
pane_x, pane_y = int(w * xy_zoom + 0.5), int(h * xy_zoom + 0.5)
pane_z = int(d * z_zoom * aspect + 0.5)
index = lambda pos, size: int(Fraction(pos, 255) * size + Fraction(1, 2))
x0, x1, y0, y1 = index(bars[0], sw), index(bars[1], sw), index(bars[2], sh), index(bars[3], sh)
z0, z1 = index(bars[4], sd), index(bars[5], sd)
xy_pixel = lambda i, pane: min(int(i * xy_zoom + 0.5) if xy_step == 1 else i, pane - 1)
z_pixel = lambda i: min(int(i * (z_zoom if z_step == 1 else 1) * aspect + 0.5), pane_z - 1)
xlo, xhi, ylo, yhi = xy_pixel(x0, pane_x), xy_pixel(x1, pane_x), xy_pixel(y0, pane_y), xy_pixel(y1, pane_y)
zlo, zhi = z_pixel(z0), z_pixel(z1)
snap = lambda a: np.where((a < low) | (a > high), 0, a).astype(np.uint16)
rows, cols = (np.arange(pane_y) / xy_zoom).astype(int), (np.arange(pane_x) / xy_zoom).astype(int)
depths = np.arange(0, d, z_step)
xy = snap(vol[cz][np.ix_(rows, cols)])
zy = snap(vol[depths][:, rows, cx].T)
xz = snap(vol[depths][:, cy][:, cols])
width = pane_x + (4 + pane_z if zy_pane else 0)
height = pane_y + (4 + pane_z if xz_pane else 0)
want = np.zeros((height, width), np.uint8)
r, q, dd = np.arange(ylo, yhi + 1), np.arange(xlo, xhi + 1), np.arange(zlo, zhi + 1)
s = aspect * z_zoom if z_zoom > 0.5001 else aspect
k = np.minimum((dd / s).astype(int), len(depths) - 1)
want[np.ix_(r, q)] = xy[np.ix_(r, q)] & 0xFF
if xz_pane:
    want[np.ix_(pane_y + 4 + dd, q)] = xz[np.ix_(k, q)] & 0xFF
if zy_pane:
    want[np.ix_(r, pane_x + 4 + dd)] = zy[np.ix_(r, k)] & 0xFF
got = np.fromfile(ours, dtype=np.uint8)
if got.size != want.size:
    print("size %d, numpy %dx%d" % (got.size, width, height))
else:
    got = got.reshape(height, width)
    bad = np.argwhere(got != want)
    print("ok" if len(bad) == 0 else "differ %d, first at row %d column %d: %d, numpy %d" %
          (len(bad), bad[0][0], bad[0][1], got[tuple(bad[0])], want[tuple(bad[0])]))
)";

TEST_F(StoreViews, SnapImageEqualsNumpysLayoutOfThePanes) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    const int w = 100, h = 80, d = 20;
    const MM_IMAGE_HANDLE image = stack(w, h, d);
    // The volume is read back from the store and not rebuilt from the formula, so numpy starts
    // from the same bytes the viewer loads. Planes are appended in z order, as the model's reshape
    // to depth, height, width expects.
    std::string volume;
    for (int z = 0; z < d; ++z) {
        MM_VECTOR at{};
        at.Position[2] = std::uint32_t(z);
        const pixel::StoreLock leaf(MM_GetData(image, at), std::size_t(w) * h);
        ASSERT_TRUE(leaf);
        volume += volrendertest::Raw(leaf.bytes(), std::size_t(w) * h);
    }
    testsupport::TempDir dir;
    const std::string source = (dir / "volume").string();
    testsupport::writeFile(source, volume);

    struct Case {
        float xyZoom, zZoom;
        volrender::SectionTrackbars section;
        double low, high;
        volrender::OrthoPoint cursor;
        bool zyPane, xzPane;
        // The expected result size, worked out by hand for each case and checked before the pixels
        // are compared.
        int width, height;
    };
    // Panes that are switched off take no space and no gap. The second case is 200 + 4 + 10 by 160
    // + 4 + 10; the third has no ZY pane, so it is 50 wide and 40 + 4 + 40 high; the last has no
    // XZ pane, so it is 25 + 4 + 5 wide and 20 high. The window 0 to 256 lets each 8-bit value
    // through. Cursors are in voxels, so {99, 79, 19} is the last voxel of the volume.
    const Case cases[] = {
        // At zoom 1 over the whole volume: 100 + 4 + 20 by 80 + 4 + 20.
        {1.0f, 1.0f, volrender::kWholeSection, 0, 256, {30, 40, 12}, true, true, 124, 104},
        {2.0f, 0.5f, {40, 200, 30, 230, 60, 190}, 20, 200, {70, 10, 15}, true, true, 214, 174},
        {0.5f, 2.0f, {10, 255, 0, 128, 100, 255}, 0, 256, {99, 79, 19}, false, true, 50, 84},
        {0.25f, 0.25f, volrender::kWholeSection, 50, 150, {3, 77, 1}, true, false, 34, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.xyZoom << "/" << c.zZoom << " window "
                                        << c.low << ".." << c.high);
        // A new viewer for each case, so that no zoom, window or buffer carries over from the case
        // before.
        volrender::OrthoViewer v;
        volrender::BuildDimensionTable(v.context.table, image);
        ASSERT_EQ(volrender::LoadVolume(v.vs, v.context, image, -1), volrender::kLoaded);
        ASSERT_EQ(volrender::PrepareOrthoVolume(v), 0);
        // The model is given an aspect of 1 as a fixed argument, so the loaded volume has to agree
        // with it.
        ASSERT_EQ(v.geo.aspect, 1.0); // no "z" spacing in the stamps
        v.geo.xyZoom = c.xyZoom;
        v.geo.zZoom = c.zZoom;
        // Steps and zooms go in together and before the sizing call, because the sub-sampled sizes
        // and the pane sizes are derived from them. At zoom 0.5 the step is 2, and at 0.25 it is
        // 4.
        v.geo.xyStep = volrender::StepForZoom(c.xyZoom);
        v.geo.zStep = volrender::StepForZoom(c.zZoom);
        volrender::SizeOrthoGeometry(v.geo, w, h, d, 1.0);
        v.geo.zyPane = c.zyPane;
        v.geo.xzPane = c.xzPane;
        v.section = c.section;
        v.windowLow = c.low;
        v.windowHigh = c.high;
        // Needs the final pane sizes, hence its place after the sizing. In the second case the x
        // bars 40 and 200 over 100 columns give the indices 16 and 78, which at zoom 2 are the
        // pixels 32 and 156.
        volrender::UpdatePaneGeometry(v.geo, v.section);
        ASSERT_EQ(volrender::UpdateSliceViews(v, c.cursor.x, c.cursor.y, c.cursor.z), 0);
        // The snapshots take the slices at the cursor, so the cursor has to be set by
        // UpdateSliceViews first.
        for (auto pane : {volrender::kPaneXY, volrender::kPaneZY, volrender::kPaneXZ})
            volrender::SampleSnapViews(v, pane);
        ASSERT_EQ(volrender::SnapOrthoView(v, 1, "_snap"), 0);
        ASSERT_EQ(volrender::WriteResultFrame(v, 0), 0);
        // Fatal on purpose: the lock below is sized from these expected numbers, so a result of
        // another size must not reach it.
        ASSERT_EQ(MM_GetWidth(v.result), std::uint32_t(c.width));
        ASSERT_EQ(MM_GetSize(v.result, 1), std::uint32_t(c.height));
        const std::size_t bytes = std::size_t(c.width) * std::size_t(c.height);
        const pixel::StoreLock leaf(MM_GetData(v.result, MM_VECTOR{}), bytes);
        ASSERT_TRUE(leaf);
        const std::string ours = (dir / "snap").string();
        testsupport::writeFile(ours, volrendertest::Raw(leaf.bytes(), bytes));
        // Seventeen significant digits bring a double back unchanged when Python parses it;
        // std::to_string would stop at six decimals.
        const auto number = [](double value) {
            std::ostringstream text;
            text.precision(17);
            text << value;
            return text.str();
        };
        // The order is the one the model unpacks: files, volume size, cursor, pane flags, window,
        // zooms, aspect. The six trackbars follow as the last arguments.
        std::vector<std::string> args{source,
                                      ours,
                                      std::to_string(w),
                                      std::to_string(h),
                                      std::to_string(d),
                                      std::to_string(c.cursor.x),
                                      std::to_string(c.cursor.y),
                                      std::to_string(c.cursor.z),
                                      std::to_string(int(c.zyPane)),
                                      std::to_string(int(c.xzPane)),
                                      number(c.low),
                                      number(c.high),
                                      number(c.xyZoom),
                                      number(c.zZoom),
                                      "1"};
        for (int bar : c.section)
            args.push_back(std::to_string(bar));
        const auto r = testsupport::runPython(kSnapModel, args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "ok\n");
    }
}

// A 12-bit image whose map holds only 1024 entries (10-bit data): values
// above them take the map's last entry, read inside the block.
TEST_F(StoreViews, TwelveBitSlicesWithAShortMap) {
    MM_VECTOR sizes{};
    for (auto& s : sizes.Position)
        s = 1;
    sizes.Position[0] = 16;
    sizes.Position[1] = 4;
    sizes.Position[2] = 2;
    const MM_IMAGE_HANDLE image = create(sizes, MM_12_BIT_GREY);
    MM_SetDimName(image, 2, "z");
    for (std::uint32_t z = 0; z < 2; ++z) {
        // 16 x 4 pixels, so index i is the pixel (i % 16, i / 16). The first 16 values stay below
        // 1024 and inside the map; pixel (15, 3) is far beyond it.
        std::vector<std::uint16_t> plane(64);
        for (std::size_t i = 0; i < plane.size(); ++i)
            plane[i] = std::uint16_t(i * 64 + z); // up to 4033
        MM_VECTOR at{};
        at.Position[2] = z;
        // The size is in bytes, two per sample.
        ASSERT_EQ(MM_WriteBufferToLeaf(image, at, plane.data(), plane.size() * 2), 1);
    }
    ASSERT_EQ(MM_SetChannelMap(image, MM_VECTOR{}, 1024), 1);
    const MM_HANDLE map = MM_GetChannelMap(image, MM_VECTOR{});
    ASSERT_EQ(MM_GetHandleSize(map), 1024u);
    auto* table = static_cast<std::uint8_t*>(MM_Lock(map, 0));
    // Dividing by 8 makes the last entry 127. A reader that clamped to white instead of repeating
    // the last entry would give 255 and be caught.
    for (int i = 0; i < 1024; ++i)
        table[i] = std::uint8_t(i / 8);
    // The map is written through the locked pointer, so it has to be unlocked as written before
    // the viewer loads the image.
    MM_Unlock(map, MM_UNLOCK_WRITTEN_NOW);
    MM_LUT lut{};
    // Blue repeats the index, so the blue byte in the bitmap is the map's output itself.
    for (int i = 0; i < 256; ++i)
        lut.Entry[i] = RGBQUAD{std::uint8_t(i), 0, 0, 0};
    ASSERT_EQ(MM_SetChannelLUT(image, MM_VECTOR{}, lut.Entry), 1);

    volrender::OrthoViewer v;
    volrender::BuildDimensionTable(v.context.table, image);
    ASSERT_EQ(volrender::LoadVolume(v.vs, v.context, image, -1), volrender::kLoaded);
    ASSERT_EQ(volrender::PrepareOrthoVolume(v), 0);
    // At z 1 the plane's values are i * 64 + 1, the + 1 in the sums below.
    ASSERT_EQ(volrender::UpdateSliceViews(v, 0, 0, 1), 0);
    const auto blue = [&](int x, int y) {
        return int(v.bitmap.bits[std::size_t(y) * std::size_t(v.bitmap.stride) + 3 * x]);
    };
    EXPECT_EQ(blue(3, 0), (3 * 64 + 1) / 8);
    EXPECT_EQ(blue(15, 0), (15 * 64 + 1) / 8);
    EXPECT_EQ(blue(15, 3), 1023 / 8); // 4033: past the map, its last entry
}

// At XY zoom 2 the projections are half the display's size: the result
// frame resamples them, staying inside each buffer up to the last column.
TEST_F(StoreViews, ProjectionFrameAtZoomTwoResamplesTheBuffers) {
    // At this size no voxel wraps: the largest is 49 + 117 + 35 = 201. The maximum along an axis
    // is therefore found at its far end, and the expected values can be written down directly.
    const MM_IMAGE_HANDLE image = stack(50, 40, 6);
    volrender::OrthoViewer v;
    volrender::BuildDimensionTable(v.context.table, image);
    ASSERT_EQ(volrender::LoadVolume(v.vs, v.context, image, -1), volrender::kLoaded);
    ASSERT_EQ(volrender::PrepareOrthoVolume(v), 0);
    v.geo.xyZoom = 2.0f;
    volrender::SizeOrthoGeometry(v.geo, 50, 40, 6, 1.0);
    volrender::UpdatePaneGeometry(v.geo, v.section);
    // Set before rendering and snapping. No slice snapshots are taken in this test; in this mode
    // the result's pixels are expected from the maxima.
    v.displayMode = volrender::kMaximumProjection;
    volrender::RenderProjectionViews(v);
    // The buffer keeps one column per voxel although the pane is 100 pixels wide, so the frame has
    // to halve its coordinates.
    ASSERT_EQ(v.maxima[volrender::kPaneXY].columns, 50);
    ASSERT_EQ(volrender::SnapOrthoView(v, 1, "_snap"), 0);
    ASSERT_EQ(volrender::WriteResultFrame(v, 0), 0);
    const int width = 100 + 4 + 6;
    ASSERT_EQ(MM_GetWidth(v.result), std::uint32_t(width));
    // 84 rows cover the XY pane and the gap below it, which is enough for the rows read here; the
    // XZ pane further down is not looked at.
    const pixel::StoreLock leaf(MM_GetData(v.result, MM_VECTOR{}), std::size_t(width) * 84);
    ASSERT_TRUE(leaf);
    const auto* out = leaf.as<const std::uint8_t>();
    const auto at = [&](int row, int column) { return int(out[row * width + column]); };
    // Pixel (31, 21) halves to voxel (15, 10), rounded down, and the 35 is 7 * 5 from the last
    // plane. The next check takes column 98 and row 79, which reach the last voxel column 49 and
    // row 39.
    EXPECT_EQ(at(21, 31), 15 + 3 * 10 + 35); // the maximum over z at (15, 10)
    EXPECT_EQ(at(79, 98), 49 + 3 * 39 + 35);
    // Depth is not enlarged, since the Z zoom is still 1: two columns into the ZY pane is z 2,
    // which adds 14.
    EXPECT_EQ(at(21, 104 + 2), 49 + 3 * 10 + 14); // the maximum over x at y 10, z 2
}

TEST_F(StoreViews, BestZSliceIsTheFirstLargestVariance) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    MM_VECTOR sizes{};
    for (auto& s : sizes.Position)
        s = 1;
    sizes.Position[0] = 64;
    sizes.Position[1] = 48;
    // Here the depth is the fourth dimension and is named with a capital "Z", with a single-sized
    // third dimension before it; the other images in these tests have it third, as "z".
    sizes.Position[3] = 6;
    const MM_IMAGE_HANDLE image = create(sizes, MM_16_BIT_GREY);
    MM_SetDimName(image, 3, "Z");
    // Planes 2 and 3 alike: the first of them is the answer.
    const int spreads[] = {10, 3000, 20000, 20000, 400, 5};
    std::string all;
    for (int z = 0; z < 6; ++z) {
        std::vector<std::uint16_t> plane(64 * 48);
        // The remainder keeps the values between 1000 and 1000 + spread, at most 21000, so they
        // fit 16 bits. The plane number is not part of the formula, which makes planes with equal
        // spreads identical and their variances tie exactly.
        for (std::size_t i = 0; i < plane.size(); ++i)
            plane[i] = std::uint16_t(1000 + (i * 7919) % std::size_t(spreads[z] + 1));
        MM_VECTOR at{};
        at.Position[3] = std::uint32_t(z);
        MM_WriteBufferToLeaf(image, at, plane.data(), plane.size() * 2);
        all += volrendertest::Raw(plane.data(), plane.size() * 2);
    }
    testsupport::TempDir dir;
    const std::string file = (dir / "planes").string();
    testsupport::writeFile(file, all);
    // argmax returns the first index among equals, the same tie rule that is asked of BestZSlice.
    const auto r = testsupport::runPython(R"(
import sys, numpy as np
v = np.fromfile(sys.argv[1], dtype=np.uint16).reshape(6, -1).astype(np.float64).var(axis=1)
print(int(np.argmax(v)))
)",
                                          {file});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The newline is added because Python's print ends its output with one.
    EXPECT_EQ(std::to_string(volrender::BestZSlice(image, MM_VECTOR{})) + "\n", r.out);
    const double variance = volrender::PlaneVariance(image, MM_VECTOR{});
    EXPECT_GE(variance, 0.0);

    const MM_IMAGE_HANDLE flat = stack(8, 8, 1);
    EXPECT_EQ(volrender::BestZSlice(flat, MM_VECTOR{}), 0); // a "z" of one plane
    // With no dimension named for z there is nothing to search, and the answer is still slice 0.
    MM_SetDimName(flat, 2, "other");
    EXPECT_EQ(volrender::BestZSlice(flat, MM_VECTOR{}), 0);
}

} // namespace ortho_views_test
