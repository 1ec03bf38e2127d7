// The chart's traces against a numpy model: region, group, ratio and
// background means over the same masks, in float64, on random planes of
// every charted pixel type and on a real camera image.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "chart_engine.h"
#include "chart_fakes.h"
#include "imagestore/imagestore.h"
#include "pixel/pixel_types.h"
#include "platform/region.h"
#include "testsupport/disk_store.h"
#include "testsupport/testsupport.h"

namespace {

using charttest::FakeOptions;
using charttest::RegionList;

// The model: the same options in float64 over masks the test hands over.
constexpr const char* kModel = R"PY(
import sys, json
import numpy as np
cfg = json.loads(sys.stdin.read())
w, h, t = cfg['w'], cfg['h'], cfg['type']
dt = {3: 'u1', 4: '<u2', 5: '<u2', 9: '<f4', 8: 'u1', 12: 'u1', 11: 'u1', 13: 'u1'}[t]
def values(path):
    raw = np.fromfile(path, dtype=dt)
    if t in (3, 5, 9):
        return raw.reshape(h, w).astype(np.float64)
    if t == 4:
        return (raw & 0x0FFF).reshape(h, w).astype(np.float64)
    n = 3 if t in (8, 12) else 4
    p = raw.reshape(h, w, n).astype(np.float64)
    if t in (8, 11):
        b, g, r = p[..., 0], p[..., 1], p[..., 2]
    else:
        r, g, b = p[..., 0], p[..., 1], p[..., 2]
    return 0.299 * r + 0.587 * g + 0.114 * b
planes = [values(p) for p in cfg['planes']]
masks = [np.fromfile(m, dtype='u1').reshape(h, w).astype(bool) for m in cfg['masks']]
regions = cfg['regions']
corr, grouped = cfg['correction'], cfg['grouped']
c = len(planes)
whole = np.ones((h, w), bool)
def level(v):
    if not corr:
        return 0.0
    red = [i for i, r in enumerate(regions) if r['colour'] == 255]
    if not red:
        return 0.0
    m = masks[red[0]].copy()
    for i in red[1:]:
        m ^= masks[i]
    return float(v[m].mean()) if m.any() else 0.0
def mean(v, m, B):
    x = v[m]
    if corr:
        x = x[x >= B]
    return float(np.where(x > B, x - B, 0.0).mean()) if x.size else 0.0
def ratio(vn, vd, m, bn, bd):
    n, d = vn[m], vd[m]
    if corr:
        keep = (d >= bd) & (n >= bn)
        n, d = n[keep], d[keep]
    if n.size == 0:
        return 0.0
    an = np.where(n > bn, n - bn, 0.0)
    ad = np.where(d > bd, d - bd, 0.0)
    return float(np.where(ad > 0, an / np.where(ad > 0, ad, 1.0), 0.0).mean())
colours = sorted(str(r['colour']) for r in regions if not (corr and r['colour'] == 255))
if grouped:
    colours = sorted(set(colours))
out = {}
def traces(b, measure):
    if not colours:
        out[b] = measure(whole)
    elif grouped:
        for j, text in enumerate(colours):
            idx = [i for i, r in enumerate(regions) if r['colour'] == int(text)]
            m = masks[idx[0]].copy()
            for i in idx[1:]:
                m ^= masks[i]
            out[b + 2 * c * (j + 1)] = measure(m)
    else:
        for i, r in enumerate(regions):
            if not (corr and r['colour'] == 255):
                out[b + 2 * c * (r['uid'] + 1)] = measure(masks[i])
for k in range(c):
    B = level(planes[k])
    traces(k, lambda m: mean(planes[k], m, B))
for r, (n, d) in enumerate(cfg['ratios']):
    if r < c:
        bn, bd = level(planes[n]), level(planes[d])
        traces(c + r, lambda m: ratio(planes[n], planes[d], m, bn, bd))
for number, value in sorted(out.items()):
    print(number, repr(value))
)PY";

// A region as a test describes it, before addShapes turns it into a handle. A rectangle or ellipse
// uses points[0] and points[1] as opposite corners; a polygon uses the whole list. Points may lie
// outside the image, because masks are sampled only inside it.
struct Shape {
    enum Kind { Rect, Ellipse, Polygon } kind;
    std::vector<POINT> points; // two corners, or the polygon
    // Red sits in the low byte, so 0x0000FF is red and equals the 255 by which the model picks out
    // background regions.
    std::uint32_t colour;
    // Without grouping the model numbers a trace base + 2 * channels * (uid + 1), so uids must
    // differ within a test or two traces would share a number.
    int uid;
};

// Runs the same image, options and regions through the chart engine and through kModel, then
// compares the last point of each series by series number. A test fills regions_ and
// options_.ratios first and then calls expectModel, which sets channels, grouping and correction
// and hands the model its input as files in dir_. Both members keep their contents between calls
// within one test.
class ChartMeans : public testsupport::DiskStoreTest {
protected:
    void SetUp() override {
        DiskStoreTest::SetUp();
        TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    }
    void TearDown() override {
        // These are the raw handles that addShapes created and stored.
        for (const auto& r : regions_.regions)
            platform::DeleteRegion(r.region);
        DiskStoreTest::TearDown();
    }

    // Appends to regions_, so a second call would add to the shapes of the first. Each handle is
    // stored once it is known to be nonzero, which lets TearDown find it. A failed assertion
    // leaves only this method: the remaining shapes are missing and the calling test goes on.
    void addShapes(const std::vector<Shape>& shapes) {
        for (const Shape& s : shapes) {
            HRGN h = 0;
            if (s.kind == Shape::Rect)
                h = CreateRectRgn(s.points[0].x, s.points[0].y, s.points[1].x, s.points[1].y);
            else if (s.kind == Shape::Ellipse)
                h = CreateEllipticRgn(s.points[0].x, s.points[0].y, s.points[1].x, s.points[1].y);
            else
                h = CreatePolygonRgn(s.points.data(), int(s.points.size()), ALTERNATE);
            ASSERT_NE(h, 0u);
            chart::ChartRegion r;
            r.storedColour = s.colour;
            r.drawColour = s.colour;
            r.region = h;
            r.className = "Cell";
            r.label = std::to_string(s.uid);
            r.uniqueId = s.uid;
            regions_.regions.push_back(r);
        }
    }

    // The model's traces for the image as it stands.
    std::map<int, double> model(MM_IMAGE_HANDLE image, int channels, bool grouped,
                                bool correction) {
        const int w = int(MM_GetWidth(image));
        const int h = int(MM_GetHeight(image));
        std::ostringstream cfg;
        cfg << "{\"w\": " << w << ", \"h\": " << h << ", \"type\": " << MM_GetImageType(image)
            << ", \"correction\": " << (correction ? "true" : "false")
            << ", \"grouped\": " << (grouped ? "true" : "false") << ", \"planes\": [";
        for (int c = 0; c < channels; ++c) {
            MM_VECTOR at{};
            at.Position[2] = std::uint32_t(c);
            std::string bytes(MM_GetLeafSize(image), '\0');
            EXPECT_EQ(MM_ReadBufferFromLeaf(image, at, bytes.data(), std::uint32_t(bytes.size())),
                      1);
            const auto path = dir_ / ("plane" + std::to_string(c) + ".bin");
            // The buffer has the size of the whole leaf, but the model reshapes the file to
            // exactly h by w pixels and would fail on surplus bytes, so only the pixel bytes are
            // written.
            testsupport::writeFile(
                path,
                bytes.substr(0, std::size_t(w) * h * pixel::PixelBytes(MM_GetImageType(image))));
            cfg << (c ? ", " : "") << '"' << path.string() << '"';
        }
        cfg << "], \"masks\": [";
        for (std::size_t i = 0; i < regions_.regions.size(); ++i) {
            const auto pixels = platform::RegionOf(regions_.regions[i].region);
            std::string mask(std::size_t(w) * h, '\0');
            // One byte per pixel, row by row, over the image area only. Parts of a region beyond
            // the edges are thereby cut off, as for a polygon corner at x -10.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    mask[std::size_t(y) * w + x] = pixels->contains(x, y) ? 1 : 0;
            const auto path = dir_ / ("mask" + std::to_string(i) + ".bin");
            testsupport::writeFile(path, mask);
            cfg << (i ? ", " : "") << '"' << path.string() << '"';
        }
        cfg << "], \"regions\": [";
        // Same order as the mask files, because the model pairs masks[i] with regions[i].
        for (std::size_t i = 0; i < regions_.regions.size(); ++i)
            cfg << (i ? ", " : "") << "{\"colour\": " << regions_.regions[i].storedColour
                << ", \"uid\": " << regions_.regions[i].uniqueId << "}";
        cfg << "], \"ratios\": [";
        // Only the two channel indices are passed; the model does not see the first field of an
        // entry. It numbers ratio r as base channels + r and skips it when r is not below the
        // channel count.
        for (std::size_t r = 0; r < options_.ratios.size(); ++r)
            cfg << (r ? ", " : "") << "[" << options_.ratios[r].numerator << ", "
                << options_.ratios[r].denominator << "]";
        cfg << "]}";
        const auto result = testsupport::runPython(kModel, {}, cfg.str());
        // A non-fatal check, since ASSERT macros cannot be used in a function that returns a
        // value. If the script prints nothing, the map stays empty and expectModel stops there.
        EXPECT_EQ(result.exitCode, 0) << result.err;
        std::map<int, double> out;
        std::istringstream lines(result.out);
        int number;
        double value;
        // The model prints values with repr, whose digits read back as the same double, so the
        // text form costs no precision.
        while (lines >> number >> value)
            out[number] = value;
        return out;
    }

    // Plots the first time point and compares every trace with the model.
    void expectModel(MM_IMAGE_HANDLE image, int channels, bool grouped, bool correction) {
        SCOPED_TRACE(testing::Message() << "type " << MM_GetImageType(image) << " grouped "
                                        << grouped << " correction " << correction);
        options_.channels = channels;
        options_.group = grouped;
        options_.background = correction;
        // A new engine for each call, so no points from an earlier combination of options can
        // enter the comparison.
        chart::OnLineChartEngine engine(options_);
        engine.SetRegionSource(&regions_);
        engine.UpdateChart(image, MM_VECTOR{}, false, 0);
        const auto expected = model(image, channels, grouped, correction);
        ASSERT_FALSE(expected.empty());
        // Event series and series without points have no counterpart in the model and are left
        // out.
        std::map<int, double> got;
        for (const auto& s : engine.series().all())
            if (!s->isEvent() && !s->empty())
                got[s->number()] = s->points().back().y;
        // Equal sizes together with the lookup of each expected number below mean that an extra
        // trace fails as surely as a missing one.
        ASSERT_EQ(got.size(), expected.size());
        for (const auto& [number, value] : expected) {
            ASSERT_TRUE(got.count(number)) << "series " << number;
            // The tolerance is relative above 1 and absolute below it: 2e-6 for a mean of 2000,
            // 1e-9 for a ratio of 0.5.
            EXPECT_NEAR(got[number], value, 1e-9 * std::max(1.0, std::fabs(value)))
                << "series " << number;
        }
    }

    MM_IMAGE_HANDLE randomImage(std::int32_t type, int w, int h, int channels, unsigned seed) {
        const MM_IMAGE_HANDLE image =
            create(std::uint32_t(w), std::uint32_t(h), type, std::uint32_t(channels));
        EXPECT_NE(image, 0u);
        // With several planes, dimension 2 is declared the channel dimension, so that the planes
        // count as channels of one time point.
        if (channels > 1) {
            EXPECT_NE(MM_SetChannelDim(image, 2), 0);
        }
        std::mt19937 random(seed);
        const std::size_t bytes = std::size_t(w) * h * pixel::PixelBytes(type);
        for (int c = 0; c < channels; ++c) {
            std::string plane(bytes, '\0');
            // Random bytes could form NaN or infinity as floats, so values are drawn from a range
            // instead. It reaches below 0, which gives ratios denominators that the model turns
            // into 0.
            if (type == MM_32_BIT_FLOAT) {
                std::uniform_real_distribution<float> value(-50.0f, 4000.0f);
                for (std::size_t i = 0; i < bytes; i += 4) {
                    const float v = value(random);
                    std::memcpy(&plane[i], &v, 4);
                }
            } else {
                // Any byte pattern is a valid integer pixel. For 12-bit images this also fills the
                // top four bits, which the model masks away: 0xABCD counts as 0x0BCD.
                for (char& b : plane)
                    b = char(random() & 0xFF);
            }
            MM_VECTOR at{};
            at.Position[2] = std::uint32_t(c);
            EXPECT_EQ(MM_WriteBufferToLeaf(image, at, plane.data(), std::uint32_t(plane.size())),
                      1);
        }
        return image;
    }

    FakeOptions options_;
    RegionList regions_;
};

// Shapes for a 97 by 61 image, several reaching past its edges. The two green ones overlap, as do
// the two red ones; the model combines masks of one colour by exclusive or, so pixels covered
// twice drop out of the group or background. The uids have gaps and differ from the list
// positions, so numbering by position would be noticed.
const std::vector<Shape> kShapes = {
    {Shape::Ellipse, {{5, 4}, {40, 30}}, 0x00FF00, 0},
    {Shape::Polygon, {{-10, 20}, {60, -5}, {110, 50}, {30, 70}}, 0x00FF00, 5},
    {Shape::Rect, {{50, 10}, {90, 55}}, 0xFF0000, 2},
    {Shape::Rect, {{60, 30}, {97, 61}}, 0x0000FF, 3},
    {Shape::Ellipse, {{70, 40}, {120, 80}}, 0x0000FF, 7},
};

TEST_F(ChartMeans, EveryChartedTypeMatchesTheModel) {
    addShapes(kShapes);
    // With two channels the third ratio gets no trace. That leaves four traces per region or
    // colour: 5 * 4 = 20 plain, 3 * 4 = 12 with either grouping or correction, and 2 * 4 = 8 with
    // both.
    options_.ratios = {{true, 0, 1}, {true, 1, 0}, {true, 0, 1}};
    unsigned seed = 1;
    for (std::int32_t type :
         {MM_8_BIT_GREY, MM_12_BIT_GREY, MM_16_BIT_GREY, MM_32_BIT_FLOAT, MM_24_BIT_COLOUR,
          MM_24_BIT_REVCOLOUR, MM_32_BIT_COLOUR, MM_32_BIT_REVCOLOUR}) {
        // A row of 97 pixels at 3 bytes is 291 bytes, not a multiple of four, so treating rows as
        // padded would shift the pixels.
        const MM_IMAGE_HANDLE image = randomImage(type, 97, 61, 2, seed++);
        for (bool grouped : {false, true}) {
            for (bool correction : {false, true})
                expectModel(image, 2, grouped, correction);
        }
        MM_DeleteImage(image);
    }
}

// Without regions the model measures a mask of all ones and uses the bare base numbers: 0 and 1
// for the channels, 2 for the ratio.
TEST_F(ChartMeans, WholeImageTraceCountsEveryPixel) {
    options_.ratios = {{true, 1, 0}};
    const MM_IMAGE_HANDLE image = randomImage(MM_16_BIT_GREY, 33, 17, 2, 99);
    expectModel(image, 2, false, false);
    // Only red regions under correction: they are the background, and the
    // traces are of the whole image less it.
    addShapes({{Shape::Rect, {{0, 0}, {10, 8}}, 0x0000FF, 4}});
    // The numbers stay 0, 1 and 2. For a channel, pixels below the mean of the red rectangle are
    // dropped, not counted as 0, and the rest are averaged less that mean.
    expectModel(image, 2, false, true);
}

// A camera image of the shared samples, read by the model's own TIFF walk.
TEST_F(ChartMeans, CameraImageMatchesTheModel) {
    const auto tif = testsupport::testData("tiff/scitif/16923029b-after.tif");
    const auto raw = dir_ / "camera.bin";
    // The script accepts little-endian files only, joins the strips as they are stored and keeps
    // the first w * h samples as 16-bit values.
    const auto read = testsupport::runPython(R"PY(
import struct, sys
import numpy as np
data = open(sys.argv[1], 'rb').read()
assert data[:2] == b'II'
ifd = struct.unpack_from('<I', data, 4)[0]
tags = {}
for i in range(struct.unpack_from('<H', data, ifd)[0]):
    tag, kind, count, value = struct.unpack_from('<HHII', data, ifd + 2 + 12 * i)
    size = {3: 2, 4: 4}[kind] if kind in (3, 4) else 1
    if count * size <= 4:
        vals = list(struct.unpack_from('<' + ('H' if kind == 3 else 'I') * count, data, ifd + 10 + 12 * i))
    else:
        vals = list(struct.unpack_from('<' + ('H' if kind == 3 else 'I') * count, data, value))
    tags[tag] = vals
w, h = tags[256][0], tags[257][0]
strips = b''.join(data[o:o + n] for o, n in zip(tags[273], tags[279]))
np.frombuffer(strips, dtype='<u2', count=w * h).tofile(sys.argv[2])
print(w, h)
)PY",
                                             {tif.string(), raw.string()});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    std::istringstream size(read.out);
    int w = 0, h = 0;
    size >> w >> h;
    // The shapes below are placed for this size; the red rectangle ends exactly at x 696.
    ASSERT_EQ(w, 696);
    ASSERT_EQ(h, 520);
    const MM_IMAGE_HANDLE image = create(std::uint32_t(w), std::uint32_t(h), MM_16_BIT_GREY);
    const std::string plane = testsupport::readFile(raw);
    ASSERT_EQ(MM_WriteBufferToLeaf(image, MM_VECTOR{}, plane.data(), std::uint32_t(plane.size())),
              1);
    addShapes({{Shape::Ellipse, {{100, 80}, {400, 300}}, 0x00FF00, 1},
               {Shape::Polygon, {{300, 200}, {690, 250}, {500, 519}, {250, 450}}, 0x00FFFF, 2},
               {Shape::Rect, {{600, 0}, {696, 100}}, 0x0000FF, 3}});
    // Each colour occurs once, so grouping changes the numbers and not the means. With one channel
    // and no correction, uids 1, 2, 3 give 4, 6, 8, while the colours sorted as text (255, 65280,
    // 65535) give 2, 4, 6.
    for (bool grouped : {false, true}) {
        for (bool correction : {false, true})
            expectModel(image, 1, grouped, correction);
    }
}

} // namespace
