// mergeRGB and weightedMergeRGB: the worked values, the checks and their
// texts, channels without an image, background images and values, both
// modes, and random planes with the display maps tonecompat builds against
// numpy.
#include <random>

#include "liveops_fixture.h"
#include "tonecompat/tonecompat.h"

namespace liveops_test {

using pixel::Bgr24;

class Merge : public ImageOpTest {
protected:
    // T has to match type, and v holds the pixels row by row.
    template <class T>
    MM_IMAGE_HANDLE Plane(int32_t type, uint32_t width, uint32_t height, const std::vector<T>& v) {
        const MM_IMAGE_HANDLE image = create(width, height, type);
        fill(image, v);
        return image;
    }
    // Gives the image a display map of `size` entries, entry i = level(i).
    template <class F> void SetLevels(MM_IMAGE_HANDLE image, uint32_t size, F level) {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(MM_SetMap(image, size), 1);
        pixel::StoreLock map(MM_GetMap(image), 0, pixel::PlaneAccess::ReadWrite);
        ASSERT_TRUE(map);
        // The level is cut to a byte, so a function such as i / 4 starts again from 0 after entry
        // 1023.
        for (uint32_t i = 0; i < size; ++i)
            map.as<uint8_t>()[i] = uint8_t(level(i));
    }
    // Asks the object for its work image on each call, so it works both for an image given with
    // put_Image and for one the merge made itself.
    std::vector<Bgr24> Target() {
        ZQ_ImageHandle work = 0;
        op_->get_Image(&work);
        return ReadPlane<Bgr24>(work);
    }
};

TEST_F(Merge, EightBitPlanesGoStraightIntoTheChannels) {
    const MM_IMAGE_HANDLE r = Plane<uint8_t>(MM_8_BIT_GREY, 2, 1, {10, 11});
    const MM_IMAGE_HANDLE g = Plane<uint8_t>(MM_8_BIT_GREY, 2, 1, {20, 21});
    const MM_IMAGE_HANDLE b = Plane<uint8_t>(MM_8_BIT_GREY, 2, 1, {30, 31});
    // The red map is all 0. If 8-bit grey pixels were looked up in their map, red would come out 0
    // and not 10 and 11.
    SetLevels(r, 256, [](uint32_t) { return 0; });
    ASSERT_EQ(Apply("mergeRGB", {r, g, b}, {0, 0, 0}, {}), S_OK);
    // Bgr24 lists blue first, so the sources red 10, green 20, blue 30 appear as {30, 20, 10}.
    EXPECT_EQ(Target(), (std::vector<Bgr24>{{30, 20, 10}, {31, 21, 11}}));
    ZQ_ImageHandle work = 0;
    op_->get_Image(&work);
    char name[1024] = {};
    MM_GetName(work, name);
    EXPECT_STREQ(name, "tempMergeRGB");

    // A channel without an image is written 0, into a target holding other
    // colours, for every type.
    const MM_IMAGE_HANDLE deep = Plane<uint16_t>(MM_16_BIT_GREY, 2, 1, {1000, 5});
    SetLevels(deep, 65536, [](uint32_t i) { return i == 1000 ? 40 : 1; });
    for (auto [red, blue, expected] :
         {std::tuple{r, MM_IMAGE_HANDLE(0), std::vector<Bgr24>{{0, 0, 10}, {0, 0, 11}}},
          std::tuple{MM_IMAGE_HANDLE(0), deep, std::vector<Bgr24>{{40, 0, 0}, {1, 0, 0}}}}) {
        // A new target full of 7s for each round: a channel that was skipped rather than written 0
        // would still show 7.
        const MM_IMAGE_HANDLE target = Plane<Bgr24>(MM_24_BIT_COLOUR, 2, 1, {{7, 7, 7}, {7, 7, 7}});
        ASSERT_EQ(op_->put_Image(target), S_OK);
        ASSERT_EQ(Apply("mergeRGB", {red, 0, blue}, {0, 0, 0}, {}), S_OK);
        EXPECT_EQ(ReadPlane<Bgr24>(target), expected);
    }
}

TEST_F(Merge, DeepSourcesGiveTheirDisplayLevels) {
    const MM_IMAGE_HANDLE deep = Plane<uint16_t>(MM_16_BIT_GREY, 2, 1, {1000, 7});
    // Only the level matters, not the pixel's high or low byte: 1000 gives 40 by the special case,
    // and 7 gives 7.
    SetLevels(deep, 65536, [](uint32_t i) { return i == 1000 ? 40 : i & 255; });
    // 12-bit: 5000 is looked up at 4095; a 10-bit map stops at its last entry.
    const MM_IMAGE_HANDLE twelve = Plane<uint16_t>(MM_12_BIT_GREY, 2, 1, {5000, 3});
    SetLevels(twelve, 4096, [](uint32_t i) { return i == 4095 ? 99 : i; });
    const MM_IMAGE_HANDLE ten = Plane<uint16_t>(MM_12_BIT_GREY, 2, 1, {5000, 1000});
    // 5000 is held at the map's last entry, 1023 >> 2 = 255, and 1000 >> 2 = 250.
    SetLevels(ten, 1024, [](uint32_t i) { return i >> 2; });
    ASSERT_EQ(Apply("mergeRGB", {deep, 0, 0}, {0, 0, 0}, {}), S_OK);
    EXPECT_EQ(Target(), (std::vector<Bgr24>{{0, 0, 40}, {0, 0, 7}}));
    // Takes the work image away, so the next merge makes a new one instead of writing over the
    // first result.
    ASSERT_EQ(op_->put_Image(0), S_OK);
    ASSERT_EQ(Apply("mergeRGB", {twelve, ten, twelve}, {0, 0, 0}, {}), S_OK);
    EXPECT_EQ(Target(), (std::vector<Bgr24>{{99, 255, 99}, {3, 250, 3}}));
}

// The sources are checked for being valid, then for a supported type, matching size and type, the
// plane index and last the display map. Several images break more than one rule, so the expected
// text also fixes the order: narrow has no map either, yet the size is what gets reported.
TEST_F(Merge, MergeRgbChecksItsSourcesInOrder) {
    const MM_IMAGE_HANDLE a = Plane<uint16_t>(MM_16_BIT_GREY, 2, 2, {1, 2, 3, 4});
    SetLevels(a, 65536, [](uint32_t) { return 1; });
    const MM_IMAGE_HANDLE noMap = Plane<uint16_t>(MM_16_BIT_GREY, 2, 2, {1, 2, 3, 4});
    const MM_IMAGE_HANDLE narrow = Plane<uint16_t>(MM_16_BIT_GREY, 1, 2, {1, 2});
    const MM_IMAGE_HANDLE grey8 = Plane<uint8_t>(MM_8_BIT_GREY, 2, 2, {1, 2, 3, 4});
    const MM_IMAGE_HANDLE colour = create(2, 2, MM_24_BIT_COLOUR);
    // Unlike 8-bit grey, a binary image without a display map is refused by mergeRGB.
    const MM_IMAGE_HANDLE binary = Plane<uint8_t>(MM_8_BIT_BINARY, 2, 2, {1, 2, 3, 4});
    const std::string p = "TImageOpImpl::ApplyMergeRgb() ";
    // Images and indices stand in the order red, green, blue. A 0 image is skipped, so a later
    // channel can be the first one checked, but three 0s are refused.
    struct Case {
        std::vector<MM_IMAGE_HANDLE> images;
        std::vector<LONG> indices;
        std::string trace;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, p + "invalid source image\n"},
        {{0, a + 999, a}, {0, 0, 0}, p + "invalid source image\n"},
        {{colour, 0, 0}, {0, 0, 0}, p + "unsupported source image\n"},
        {{a, narrow, a}, {0, 0, 0}, p + "incompatible green source image\n"},
        {{a, a, grey8}, {0, 0, 0}, p + "incompatible blue source image\n"},
        {{a, a, a}, {0, 0, 1}, p + "Invalid blue image index 1\n"},
        {{0, a, noMap}, {0, 0, 0}, p + "MM_GetMap blue failed\n"},
        {{binary, 0, 0}, {0, 0, 0}, p + "MM_GetMap red failed\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Apply("mergeRGB", c.images, c.indices, {}), E_INVALIDARG) << c.trace;
        EXPECT_EQ(LastTrace(), c.trace);
    }
    // After eight refused calls the object must still have no work image.
    ZQ_ImageHandle work = 0;
    op_->get_Image(&work);
    EXPECT_EQ(work, 0u) << "every check comes before the work image";
}

TEST_F(Merge, WeightedMergeAccumulatesWithSaturation) {
    const MM_IMAGE_HANDLE image = Plane<uint8_t>(MM_8_BIT_GREY, 3, 1, {100, 101, 0});
    // Entry i is i, so levels equal pixels and the sums below can be read directly.
    // weightedMergeRGB needs a map even for 8-bit grey.
    SetLevels(image, 256, [](uint32_t i) { return i; });
    // The first number is the mode, 0 to add and 1 to replace; then come the weights for red,
    // green and blue.
    const std::vector<double> parameters = {0, 1.0, 0.5, 0.0};
    ASSERT_EQ(Apply("weightedMergeRGB", {image}, {0}, parameters), S_OK);
    ZQ_ImageHandle work = 0;
    op_->get_Image(&work);
    char name[1024] = {};
    MM_GetName(work, name);
    EXPECT_STREQ(name, "tempWeightedMergeRgb");
    // Halves round up: 101 * 0.5 = 50.5 becomes 51. The weight 0 leaves blue at 0.
    EXPECT_EQ(Target(), (std::vector<Bgr24>{{0, 50, 100}, {0, 51, 101}, {0, 0, 0}}));
    ASSERT_EQ(Apply("weightedMergeRGB", {image}, {0}, parameters), S_OK);
    // The second call adds to the same work image: green 50 + 50, red 100 + 100.
    EXPECT_EQ(Target()[0], (Bgr24{0, 100, 200}));
    ASSERT_EQ(Apply("weightedMergeRGB", {image}, {0}, parameters), S_OK);
    // Red would be 300 and stops at 255, while green goes on to 150.
    EXPECT_EQ(Target()[0], (Bgr24{0, 150, 255}));

    // A background value 20 on a pixel 15 reads the level of 0, which
    // leaves the target alone; a negative weight takes away down to 0.
    const MM_IMAGE_HANDLE low = Plane<uint8_t>(MM_8_BIT_GREY, 3, 1, {15, 120, 200});
    SetLevels(low, 256, [](uint32_t i) { return i; });
    // With one image, a fifth parameter is the background value. The pixel 120 has level 100: red
    // 255 - 100 = 155, blue 0 + 100, and green stays 153. The pixel 200 has level 180, and red 0 -
    // 180 is held at 0.
    ASSERT_EQ(Apply("weightedMergeRGB", {low}, {0}, {0, -1.0, 0.0, 1.0, 20}), S_OK);
    EXPECT_EQ(Target(), (std::vector<Bgr24>{{0, 150, 255}, {100, 153, 155}, {180, 0, 0}}));
}

TEST_F(Merge, ReplaceModeTakesTheColourWhereTheLevelIsNotZero) {
    const MM_IMAGE_HANDLE first = Plane<uint8_t>(MM_8_BIT_GREY, 3, 1, {10, 10, 10});
    const MM_IMAGE_HANDLE second = Plane<uint8_t>(MM_8_BIT_GREY, 3, 1, {0, 200, 100});
    for (MM_IMAGE_HANDLE i : {first, second})
        SetLevels(i, 256, [](uint32_t v) { return v; });
    // Mode 1 with three weights for each image, applied in turn. Where the second image is 0 the
    // first one's 10s stay. Its 200 gives red 100, green 600 held at 255 and blue -400 held at 0.
    ASSERT_EQ(
        Apply("weightedMergeRGB", {first, second}, {0, 0}, {1, 1.0, 1.0, 1.0, 0.5, 3.0, -2.0}),
        S_OK);
    // Weights outside 0 .. 1 stay inside the byte.
    EXPECT_EQ(Target(), (std::vector<Bgr24>{{10, 10, 10}, {0, 255, 100}, {0, 255, 50}}));
}

// The number of parameters decides what a second image means. Four parameters hold one set of
// weights, so the second image is the background; seven hold two sets, so both images are merged.
TEST_F(Merge, WeightedMergeChecksAndStopsAtTheFirstFailure) {
    const MM_IMAGE_HANDLE image = Plane<uint16_t>(MM_16_BIT_GREY, 2, 1, {300, 400});
    SetLevels(image, 65536, [](uint32_t i) { return i / 4; });
    // The background image gets no display map, because only its raw pixels are subtracted.
    const MM_IMAGE_HANDLE back = Plane<uint16_t>(MM_16_BIT_GREY, 2, 1, {100, 500});
    const MM_IMAGE_HANDLE backNarrow = Plane<uint16_t>(MM_16_BIT_GREY, 1, 1, {100});
    const MM_IMAGE_HANDLE back8 = Plane<uint8_t>(MM_8_BIT_GREY, 2, 1, {100, 100});
    const MM_IMAGE_HANDLE noMap = Plane<uint8_t>(MM_8_BIT_GREY, 2, 1, {1, 1});
    const std::string p = "TImageOpImpl::ApplyWeightedMergeRgb() ";
    const std::vector<double> w = {0, 1, 1, 1};
    EXPECT_EQ(Apply("weightedMergeRGB", {noMap}, {0}, w), E_INVALIDARG);
    EXPECT_EQ(LastTrace(), p + "MM_GetMap failed\n");
    EXPECT_EQ(Apply("weightedMergeRGB", {image}, {3}, w), E_INVALIDARG);
    EXPECT_EQ(LastTrace(), p + "Invalid image index 3\n");
    // One is too narrow, one has another pixel type and one handle names no image; all three give
    // the same text.
    for (MM_IMAGE_HANDLE b : {backNarrow, back8, image + 999}) {
        EXPECT_EQ(Apply("weightedMergeRGB", {image, b}, {0, 0}, w), E_INVALIDARG);
        EXPECT_EQ(LastTrace(), p + "incompatible background source image\n");
    }
    EXPECT_EQ(Apply("weightedMergeRGB", {image, back}, {0, 2}, w), E_INVALIDARG);
    EXPECT_EQ(LastTrace(), p + "Invalid background image index 2\n");

    // The background image's pixels are taken off before the map: 300 - 100
    // reads entry 200; 400 - 500 reads entry 0 and leaves the pixel.
    ASSERT_EQ(Apply("weightedMergeRGB", {image, back}, {0, 0}, w), S_OK);
    // Entry 200 holds 200 / 4 = 50. The second pixel reads level 0 and keeps the black of a new
    // work image.
    EXPECT_EQ(Target(), (std::vector<Bgr24>{{50, 50, 50}, {0, 0, 0}}));

    // The first image is merged, the second fails: the first's colour stays.
    ASSERT_EQ(op_->put_Image(0), S_OK);
    EXPECT_EQ(Apply("weightedMergeRGB", {image, noMap}, {0, 0}, {0, 1, 0, 0, 1, 1, 1}),
              E_INVALIDARG);
    // Work done before a failure is not undone. Only red has a weight for the first image: 300 / 4
    // = 75 and 400 / 4 = 100.
    EXPECT_EQ(Target(), (std::vector<Bgr24>{{0, 0, 75}, {0, 0, 100}}));
}

// Random 40 x 30 planes with their display maps; the region (3, 2)-(35, 27) goes
// into a new work image, which numpy computes from the same bytes.
struct MergeCase {
    // dtype is numpy's name for the pixel type and must describe the same bytes. high is the
    // largest random pixel, and mapSize the number of map entries, which the model also uses to
    // split its input.
    int32_t type;
    const char* dtype;
    double high;
    uint32_t mapSize;
};

class MergeVsNumpy : public Merge, public ::testing::WithParamInterface<MergeCase> {};

// Repeats both merges in numpy. Standard input holds the three planes and then the three maps, and
// the slice [2:27, 3:35] cuts out the region. Levels are looked up with the index held to the
// type's maximum and to the map's last entry. The weighted form adds image by image, rounding and
// limiting each sum to a byte, and skips level 0. The arguments are read by position, so their
// order must agree with the call in the test.
const char kMergeModel[] = R"(
import sys, numpy as np
dtype, top, mapsize, op = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
lo, hi = float(sys.argv[5]), float(sys.argv[6])
data = sys.stdin.buffer.read()
size = 40 * 30 * np.dtype(dtype).itemsize
planes = [np.frombuffer(data, dtype=dtype, count=1200, offset=k * size).reshape(30, 40)[2:27, 3:35]
          for k in range(3)]
maps = [np.frombuffer(data, dtype=np.uint8, count=mapsize, offset=3 * size + k * mapsize)
        for k in range(3)]
def levels(a, m, background=0.0):
    x = a.astype(np.float64) - background
    if dtype == 'float32':
        rng = hi - lo if hi - lo > 0 else 1.0
        with np.errstate(invalid='ignore'):
            i = np.where(~(x > lo), 0, np.where(x >= hi, 65535, np.trunc((x - lo) / rng * 65535)))
    else:
        i = np.where(~(x > 0), 0, np.trunc(np.minimum(x, top)))
    return m[np.minimum(i.astype(np.int64), len(m) - 1)]
if op == 'merge':
    raw = dtype == 'uint8'
    ch = [p.astype(np.uint8) if raw else levels(p, m) for p, m in zip(planes, maps)]
    out = np.stack([ch[2], ch[1], ch[0]], axis=-1)
else:
    weights = [(1.0, 0.5, 0.25), (0.0, 0.75, 1.5), (0.4, 0.4, 0.4)]
    backgrounds = [0.0, float(sys.argv[7]), 0.0]
    t = np.zeros((25, 32, 3))
    for p, m, w, b in zip(planes, maps, weights, backgrounds):
        v = levels(p, m, b).astype(np.float64)
        for c, wc in zip((2, 1, 0), w):
            x = t[..., c] + v * wc + 0.5
            x = np.where(x >= 255, 255, np.where(x > 0, np.trunc(x), 0))
            t[..., c] = np.where(v != 0, x, t[..., c])
    out = t.astype(np.uint8)
sys.stdout.write(out.tobytes().hex())
)";

TEST_P(MergeVsNumpy, BothMergesMatchNumpy) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    const MergeCase c = GetParam();
    // The seed depends on the case alone, so a failure repeats, and the two 12-bit cases get
    // different pixels.
    std::mt19937 random(uint32_t(c.type) * 13 + c.mapSize);
    std::string bytes;
    std::vector<MM_IMAGE_HANDLE> images;
    std::vector<std::vector<uint8_t>> maps(3);
    // Turns the run-time type into the pixel type P. The constexpr test keeps pixel types that are
    // not plain numbers, such as Bgr24, from being compiled with the random distributions.
    pixel::VisitPixelType(c.type, [&](auto tag) {
        using P = typename decltype(tag)::Pixel;
        if constexpr (std::is_arithmetic_v<P>) {
            for (int k = 0; k < 3; ++k) {
                std::vector<P> v(40 * 30);
                for (P& p : v) {
                    // Float pixels run from -50 to 1000 and so pass both ends of the range -10 to
                    // 900 set below.
                    if constexpr (std::is_floating_point_v<P>)
                        p = P(std::uniform_real_distribution<double>(-50, c.high)(random));
                    else
                        p = P(std::uniform_int_distribution<int64_t>(0, int64_t(c.high))(random));
                }
                // All planes must be in the input before the first map, since the model looks for
                // the maps after three whole planes.
                bytes.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(P));
                images.push_back(Plane<P>(c.type, 40, 30, v));
            }
        }
    });
    // Display maps as tonecompat builds them from each image's map range
    // (the float images' range is also their index range); a map shorter
    // than the type's, as images holding 10-bit data have, made by hand.
    const bool fullMap = c.mapSize == pixel::MapTableSize(c.type, false);
    for (int k = 0; k < 3; ++k) {
        const MM_IMAGE_HANDLE image = images[std::size_t(k)];
        std::vector<uint8_t>& map = maps[std::size_t(k)];
        if (c.type == MM_32_BIT_FLOAT) {
            // This range is also handed to the model as "-10" and "900"; change both together.
            ASSERT_EQ(MM_SetMapMin(image, -10.0), 1);
            ASSERT_EQ(MM_SetMapMax(image, 900.0), 1);
        } else if (fullMap) {
            // Each image gets its own range, from 0.05 to 0.9 of high for the first and 0.25 to
            // 0.5 for the third. The maps differ, so exchanged channels would show.
            ASSERT_EQ(MM_SetMapMin(image, c.high * (0.05 + 0.1 * k)), 1);
            ASSERT_EQ(MM_SetMapMax(image, c.high * (0.9 - 0.2 * k)), 1);
        }
        if (fullMap) {
            const pixel::StoreLock levels(MAP_InitialiseMap(image), 1);
            ASSERT_TRUE(levels);
            // The model cuts the maps apart by mapSize, so another size here would shift the ones
            // that follow.
            ASSERT_EQ(levels.size(), c.mapSize);
            map.assign(levels.as<const uint8_t>(), levels.as<const uint8_t>() + levels.size());
            EXPECT_EQ(map.front(), 0); // a ramp from black to white
            EXPECT_EQ(map.back(), 255);
        } else {
            map.resize(c.mapSize);
            // About one entry in seven is made 0 on purpose, because a level of 0 leaves the
            // target alone in the weighted merge.
            for (uint8_t& m : map)
                m = uint8_t(random() % 7 == 0 ? 0 : random());
            SetLevels(image, c.mapSize, [&](uint32_t i) { return map[i]; });
        }
        // The model reads the very bytes the image's map holds.
        bytes.append(map.begin(), map.end());
    }
    // A whole number for every case below, such as 4200 / 5 = 840, so it survives being passed to
    // the model as text.
    const double background = c.high / 5;
    // Right and bottom are not included: 35 - 3 = 32 columns and 27 - 2 = 25 rows, as in the
    // model's slice.
    const liveops::Rect region{3, 2, 35, 27};
    for (const char* op : {"merge", "weighted"}) {
        SCOPED_TRACE(op);
        // Without this the weighted round would add to the colours left by the merge.
        ASSERT_EQ(op_->put_Image(0), S_OK);
        if (std::string(op) == "merge") {
            ASSERT_EQ(Apply("mergeRGB", images, {0, 0, 0}, {}, region), S_OK);
        } else {
            // Each image with its own weights; the second less a value.
            ASSERT_EQ(Apply("weightedMergeRGB", {images[0]}, {0}, {0, 1.0, 0.5, 0.25, 0}, region),
                      S_OK);
            // The three calls add to one work image in the order of the model's list. The order
            // counts, because each sum is rounded and limited before the next call; weights and
            // background must match the model's.
            ASSERT_EQ(Apply("weightedMergeRGB", {images[1]}, {0}, {0, 0.0, 0.75, 1.5, background},
                            region),
                      S_OK);
            ASSERT_EQ(Apply("weightedMergeRGB", {images[2]}, {0}, {0, 0.4, 0.4, 0.4, 0}, region),
                      S_OK);
        }
        const auto model = testsupport::runPython(
            kMergeModel,
            {c.dtype, std::to_string(pixel::PixelMaximum(c.type)), std::to_string(c.mapSize), op,
             "-10", "900", std::to_string(background)},
            bytes);
        ASSERT_EQ(model.exitCode, 0) << model.err;
        const std::vector<Bgr24> out = Target();
        // The work image has the size of the region, not of the sources.
        ASSERT_EQ(out.size(), 32u * 25u);
        std::string hex;
        static const char digits[] = "0123456789abcdef";
        for (const Bgr24& p : out)
            for (uint8_t b : {p.blue, p.green, p.red}) {
                // Blue, green, red in lower-case hex, high digit first, is exactly what the model
                // prints, so the two texts can be compared whole.
                hex += digits[b >> 4];
                hex += digits[b & 15];
            }
        EXPECT_EQ(hex, model.out);
    }
}

// For the first 12-bit case high is 4200, above the type's 4095, so some pixels test the upper
// limit. In the second, pixels go up to 4095 but the map ends at entry 1023.
INSTANTIATE_TEST_SUITE_P(EveryType, MergeVsNumpy,
                         ::testing::Values(MergeCase{MM_8_BIT_GREY, "uint8", 255, 256},
                                           MergeCase{MM_8_BIT_BINARY, "uint8", 255, 256},
                                           MergeCase{MM_12_BIT_GREY, "uint16", 4200, 4096},
                                           // "10 Bit Data": a map shorter than the range.
                                           MergeCase{MM_12_BIT_GREY, "uint16", 4095, 1024},
                                           MergeCase{MM_16_BIT_GREY, "uint16", 65535, 65536},
                                           MergeCase{MM_32_BIT_FLOAT, "float32", 1000, 65536}));

} // namespace liveops_test
