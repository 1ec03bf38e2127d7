// Objects and measures against independent judges (OpenCV's and
// scikit-image's connected components, measures by numpy) on generated
// images of every pixel type and on a thresholded microscope image.
#include "measure_session.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

namespace cellmetrics::test {
namespace oracle_test {

// One output line of the judge. Extents are in pixels with both corners included, and area, crack
// and chord are uncalibrated; check applies the resolution.
struct OracleObject {
    double area;
    int x0, y0, x1, y1;
    double min, max, sum, mean;
    double crack;
    double chord;
};

// One plane and how it is measured, shared by the generator, the judge and the measuring call so
// that all three work from the same numbers. The defaults mean no calibration.
struct Setting {
    int32_t type;
    uint32_t width;
    uint32_t height;
    double background;
    char useBackground1;
    PSA_RECT rect;
    double gamma = 1;
    double gres = 1;
    double offset = 0;
    double xres = 1;
    double yres = 1;
    bool separated = true; // objects never touch: the crack count applies
};

// The 12-bit type gets a name of its own although it is stored in 16 bits, so that the judge can
// tell it from full 16-bit pixels and ignore the upper bits.
const char* DtypeOf(int32_t type) {
    switch (type) {
    case MM_8_BIT_GREY:
        return "u1";
    case MM_12_BIT_GREY:
        return "u2m12";
    case MM_16_BIT_GREY:
        return "u2";
    default:
        return "f4";
    }
}

class OracleTest : public MeasureSession {
protected:
    void SetUp() override {
        TARVINE_REQUIRE_PYTHON_MODULE("cv2");
        TARVINE_REQUIRE_PYTHON_MODULE("skimage.measure");
        MeasureSession::SetUp();
    }

    // The judge's objects of each plane (raw pixels with their setting).
    std::vector<std::vector<OracleObject>>
    judge(const std::vector<std::pair<std::string, Setting>>& planes) {
        // 17 significant digits bring a double back exactly when it is read again; the stream
        // default of 6 would hand the judge slightly different settings.
        auto text = [](double v) {
            std::ostringstream o;
            o.precision(17);
            o << v;
            return o.str();
        };
        std::ostringstream jobs;
        for (std::size_t i = 0; i < planes.size(); ++i) {
            const Setting& s = planes[i].second;
            const std::filesystem::path path = dir_ / ("plane" + std::to_string(i) + ".raw");
            testsupport::writeFile(path, planes[i].first);
            // The order of these fields is the contract with the script. It gets only the ratio
            // yres / xres, so its lengths are in units of the x resolution and are scaled
            // afterwards.
            jobs << path.string() << ' ' << s.width << ' ' << s.height << ' ' << DtypeOf(s.type)
                 << ' ' << text(s.background) << ' ' << s.rect.left << ' ' << s.rect.top << ' '
                 << s.rect.right << ' ' << s.rect.bottom << ' ' << text(s.gamma) << ' '
                 << text(s.gres) << ' ' << text(s.offset) << ' ' << text(s.yres / s.xres) << '\n';
        }
        const std::filesystem::path jobFile = dir_ / "jobs.txt";
        testsupport::writeFile(jobFile, jobs.str());
        const std::string script =
            std::string(TARVINE_SOURCE_DIR) + "/cellmetrics/tests/particle_oracle.py";
        testsupport::CommandResult r =
            testsupport::run({testsupport::python(), script, jobFile.string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::vector<OracleObject>> objects;
        std::istringstream lines(r.out);
        std::string line;
        while (std::getline(lines, line)) {
            // A header line opens a new plane even if no object follows, which keeps the results
            // at the same index as the planes. It also has to come before any object line, because
            // back() needs an entry.
            if (line.rfind("job ", 0) == 0) {
                objects.emplace_back();
                continue;
            }
            std::istringstream fields(line);
            OracleObject o;
            fields >> o.area >> o.x0 >> o.y0 >> o.x1 >> o.y1 >> o.min >> o.max >> o.sum >> o.mean >>
                o.crack >> o.chord;
            objects.back().push_back(o);
        }
        // EXPECT is used because ASSERT cannot leave a function that returns a value, so callers
        // check the size before they index the result.
        EXPECT_EQ(objects.size(), planes.size());
        return objects;
    }

    // Measures the image and compares every object with the judge's.
    void check(MM_IMAGE_HANDLE image, const std::vector<OracleObject>& expected, const Setting& s,
               const std::string& where) {
        MM_SetGamma(image, s.gamma);
        MM_SetGres(image, s.gres);
        MM_SetOffset(image, s.offset);
        MM_SetXres(image, s.xres);
        MM_SetYres(image, s.yres);
        // Starts at a value that is not success, so the check below cannot pass by default.
        int32_t rc = -1;
        // The level goes into the background argument that the flag selects and -1 into the other,
        // so reading the wrong one would compare pixels against -1 and give different objects.
        std::vector<CellCopy> cells =
            measure(image, &rc, s.rect, s.useBackground1, s.useBackground1 ? s.background : -1,
                    s.useBackground1 ? -1 : s.background);
        ASSERT_EQ(rc, 0) << where;
        // Cells of a plane come newest first, so both sides are paired by first pixel, row before
        // column. First pixels are distinct, which makes the order unambiguous.
        std::sort(cells.begin(), cells.end(), [](const CellCopy& a, const CellCopy& b) {
            return std::pair(a.firstPixel.Position[1], a.firstPixel.Position[0]) <
                   std::pair(b.firstPixel.Position[1], b.firstPixel.Position[0]);
        });
        ASSERT_EQ(cells.size(), expected.size()) << where;
        // Without this, a plane with no objects on either side would pass with nothing compared.
        ASSERT_FALSE(expected.empty()) << where;
        const double area = s.xres * s.yres;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const CellCopy& c = cells[i];
            const OracleObject& e = expected[i];
            const std::string at = where + " object " + std::to_string(i);
            // The judge counts pixels, so the count is scaled by the area of one pixel. A mismatch
            // ends the check here, since the two objects are then probably not the same one.
            ASSERT_DOUBLE_EQ(c.area(), e.area * area) << at;
            EXPECT_EQ(int(c.topLeft.Position[0]), e.x0) << at;
            EXPECT_EQ(int(c.topLeft.Position[1]), e.y0) << at;
            EXPECT_EQ(int(c.bottomRight.Position[0]), e.x1) << at;
            EXPECT_EQ(int(c.bottomRight.Position[1]), e.y1) << at;
            // Both corners belong to the object, hence the + 1: columns 4 to 6 are 3 wide.
            const double w = e.x1 - e.x0 + 1;
            const double h = e.y1 - e.y0 + 1;
            EXPECT_DOUBLE_EQ(c.values[2], w * s.xres) << at;
            EXPECT_DOUBLE_EQ(c.values[3], h * s.yres) << at;
            // Extremes are picked from the calibrated greys and not added up, so they must agree
            // to the last bit.
            EXPECT_EQ(c.values[7], e.min) << at;
            EXPECT_EQ(c.values[8], e.max) << at;
            // The judge may add in another order, so rounding is allowed for: a relative part for
            // large sums and a small fixed part for sums near 0.
            EXPECT_NEAR(c.values[10], e.sum, 1e-9 * std::abs(e.sum) + 1e-9) << at;
            EXPECT_NEAR(c.values[9], e.mean, 1e-9 * std::abs(e.mean) + 1e-9) << at;
            if (s.separated) {
                // The crack count is weighted by the shape of the bounding box and then cut to a
                // whole number. With w = 3, h = 2, yres / xres = 2 and 10 cracks it is (4 + 3) / 5
                // * 10 = 14. Square pixels give a factor of 1, and the result is at least 1.
                double p = std::trunc((s.yres * h / s.xres + w) / (w + h) * e.crack);
                EXPECT_DOUBLE_EQ(c.perimeter(), std::max(p, 1.0) * s.xres) << at;
                EXPECT_DOUBLE_EQ(c.values[4], e.chord * s.xres) << at;
            }
            // Stops at the first object that differs, as later ones would mostly repeat the same
            // fault.
            if (::testing::Test::HasFailure())
                return;
        }
    }
};

// A plane of random discs and ellipses (rotated ones among them) on a
// background; objects keep two pixels apart when `separated`.
template <class Pixel>
std::vector<Pixel> Shapes(std::mt19937& rng, const Setting& s, double objectLow, double objectHigh,
                          int count) {
    std::vector<Pixel> pixels(std::size_t(s.width) * s.height, Pixel(s.background));
    std::vector<uint8_t> taken(pixels.size(), 0);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int n = 0; n < count; ++n) {
        const double cx = unit(rng) * s.width;
        const double cy = unit(rng) * s.height;
        // Half-axes run from 1 to 10 pixels, and about four shapes in ten are discs because both
        // are then equal.
        const double a = 1 + unit(rng) * 9;
        const double b = unit(rng) < 0.4 ? a : 1 + unit(rng) * 9;
        // Half a turn covers all orientations, as an ellipse looks the same after 180 degrees.
        const double angle = unit(rng) * 3.14159;
        const double ca = std::cos(angle);
        const double sa = std::sin(angle);
        std::vector<std::size_t> inside;
        bool clash = false;
        // The window of 11 pixels to each side holds the longest half-axis of 10 with room for
        // rounding. Pixels outside the plane are skipped, so shapes cut by the border occur too.
        for (int y = int(cy - 11); y <= int(cy + 11); ++y) {
            for (int x = int(cx - 11); x <= int(cx + 11); ++x) {
                if (x < 0 || y < 0 || x >= int(s.width) || y >= int(s.height))
                    continue;
                // Turns the offset from the centre into the ellipse's own axes, where the plain
                // inside test applies.
                const double u = (x - cx) * ca + (y - cy) * sa;
                const double v = -(x - cx) * sa + (y - cy) * ca;
                if ((u * u) / (a * a) + (v * v) / (b * b) > 1)
                    continue;
                const std::size_t at = std::size_t(y) * s.width + std::size_t(x);
                inside.push_back(at);
                if (s.separated) {
                    // A taken pixel up to two columns or rows away rejects the shape: with column
                    // 10 taken, column 12 clashes and column 13 does not.
                    for (int dy = -2; dy <= 2; ++dy)
                        for (int dx = -2; dx <= 2; ++dx) {
                            const int nx = x + dx, ny = y + dy;
                            if (nx >= 0 && ny >= 0 && nx < int(s.width) && ny < int(s.height) &&
                                taken[std::size_t(ny) * s.width + std::size_t(nx)])
                                clash = true;
                        }
                }
            }
        }
        // A clashing shape is dropped, not moved, so count is the number of attempts and the plane
        // may hold fewer shapes. Pixels are marked as taken only after the whole shape has passed,
        // so it cannot clash with itself.
        if (clash)
            continue;
        for (std::size_t at : inside) {
            taken[at] = 1;
            Pixel v;
            // A grey equal to the background would punch a hole into the object, so it is drawn
            // again. The range must contain some other value, or the loop would not end.
            do {
                v = Pixel(objectLow + unit(rng) * (objectHigh - objectLow));
            } while (double(v) == s.background);
            pixels[at] = v;
        }
    }
    return pixels;
}

template <class Pixel> std::string Raw(const std::vector<Pixel>& pixels) {
    // Copies the pixels byte for byte as they lie in memory, so the judge reads the same data that
    // is written to the image.
    return std::string(reinterpret_cast<const char*>(pixels.data()), pixels.size() * sizeof(Pixel));
}

TEST_F(OracleTest, GeneratedPlanesOfEveryTypeAndBackground) {
    std::mt19937 rng(43);
    const PSA_RECT whole{0, 0, 0, 0};
    // Fields left out at the end of a row keep the defaults of Setting. Among the rows are widths
    // that are not multiples of 16, a rectangle starting left of the plane, backgrounds at either
    // end of the grey range, and pixels that are not square.
    const std::vector<Setting> settings = {
        {MM_8_BIT_GREY, 160, 120, 0, 0, whole},
        {MM_8_BIT_GREY, 160, 120, 255, 1, whole, 1, 0.5, 3},
        {MM_8_BIT_GREY, 170, 100, 0, 0, {20, 10, 120, 80}, 2, 1, 0, 0.5, 0.5},
        {MM_8_BIT_GREY, 150, 110, 0, 0, whole, 1, 1, 0, 1, 2},
        {MM_8_BIT_GREY, 160, 120, 0, 0, whole, 1, 1, 0, 1, 1, false},
        {MM_12_BIT_GREY, 144, 100, 0, 0, whole, 1, 2, -10},
        {MM_12_BIT_GREY, 144, 100, 4095, 1, {-3, 20, 90, 70}},
        {MM_16_BIT_GREY, 160, 100, 0, 0, whole, 1.5, 1, 0},
        {MM_16_BIT_GREY, 160, 100, 1000, 1, whole, 1, 1, 0, 1, 1, false},
        {MM_32_BIT_FLOAT, 128, 96, 0, 0, whole, 2, 0.25, 1},
        {MM_32_BIT_FLOAT, 128, 96, 0.5, 1, {5, 5, 100, 90}, 1, 1, 0, 2, 2, false},
    };
    std::vector<std::pair<std::string, Setting>> planes;
    std::vector<MM_IMAGE_HANDLE> images;
    for (std::size_t i = 0; i < settings.size(); ++i) {
        const Setting& s = settings[i];
        // this-> is needed because the new variable is also called image and hides the method.
        MM_IMAGE_HANDLE image = this->image(s.width, s.height, s.type);
        std::string raw;
        // Where shapes may touch, twice as many are tried, so that many overlap and merge.
        const int count = s.separated ? 60 : 120;
        switch (s.type) {
        case MM_8_BIT_GREY: {
            // The upper limit is exclusive and the conversion cuts off the fraction, so 1 to 256
            // gives greys from 1 to 255.
            auto pixels = Shapes<uint8_t>(rng, s, 1, 256, count);
            write(image, pixels);
            raw = Raw(pixels);
            break;
        }
        case MM_12_BIT_GREY: {
            auto pixels = Shapes<uint16_t>(rng, s, 1, 4096, count);
            // Bits above the twelfth are not part of a 12-bit pixel.
            for (uint16_t& p : pixels)
                p = uint16_t(p | ((rng() & 7u) << 12));
            // The extra bits go to the image and to the judge alike, so both have to mask them: a
            // pixel of 1 may be stored as 1 + 5 * 4096 = 20481 and must still count as 1.
            write(image, pixels);
            raw = Raw(pixels);
            break;
        }
        case MM_16_BIT_GREY: {
            auto pixels = Shapes<uint16_t>(rng, s, 1, 65536, count);
            write(image, pixels);
            raw = Raw(pixels);
            break;
        }
        default: {
            auto pixels = Shapes<float>(rng, s, 0.001, 1000, count);
            write(image, pixels);
            raw = Raw(pixels);
            break;
        }
        }
        // Planes are collected first so that one run of the script judges them all.
        planes.emplace_back(raw, s);
        images.push_back(image);
    }
    const std::vector<std::vector<OracleObject>> expected = judge(planes);
    // The loop below indexes expected by setting, so a short answer from the judge has to stop the
    // test here.
    ASSERT_EQ(expected.size(), settings.size());
    for (std::size_t i = 0; i < settings.size(); ++i) {
        check(images[i], expected[i], settings[i], "setting " + std::to_string(i));
        if (HasFailure())
            return;
    }
}

TEST_F(OracleTest, ThresholdedMicroscopeImage) {
    // The camera image above its mean plus one standard deviation, the rest
    // set to 0.
    const std::string tif = testsupport::testData("tiff/scitif/18622000.tif").string();
    // The kept pixels retain their own greys, so the grey measures are tested on real values and
    // not only on a mask.
    testsupport::CommandResult r = testsupport::runPython(
        "import sys, numpy, tifffile\n"
        "a = tifffile.imread(sys.argv[1])\n"
        "t = a.mean() + a.std()\n"
        "sys.stdout.buffer.write(numpy.where(a > t, a, 0).astype(numpy.uint8).tobytes())\n",
        {tif});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Setting s{MM_8_BIT_GREY, 696, 520, 0, 0, {0, 0, 0, 0}};
    // Objects in a real image may lie close together, so perimeter and chord are left out of the
    // comparison.
    s.separated = false;
    // Confirms that the script wrote one byte per pixel for the size given above, before the bytes
    // are used as a plane.
    ASSERT_EQ(r.out.size(), std::size_t(s.width) * s.height);
    MM_IMAGE_HANDLE image = this->image(s.width, s.height, s.type);
    // The output arrives as char; converting to uint8_t restores bytes above 127 even where char
    // is signed.
    write(image, std::vector<uint8_t>(r.out.begin(), r.out.end()));
    const auto expected = judge({{r.out, s}});
    ASSERT_EQ(expected.size(), 1u);
    check(image, expected[0], s, "scitif 18622000");
}

} // namespace oracle_test
} // namespace cellmetrics::test
