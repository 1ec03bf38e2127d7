// Every result class, form, operator and mode on random planes and windows
// of real TIFF images (a microscope camera image among them), judged by a
// numpy reference (plane_ops_reference.py): integer results exactly, float
// results bit for bit; same-class integer plus and minus also by OpenCV's
// saturating arithmetic.
#include "pixelfamily/factory.h"

#include "store_session.h"
#include "testsupport/testsupport.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace pixelfamily;

namespace plane_ops_numpy_test {

// Windows of real images, cut by tifffile; colour as blue, green, red.
const char* const kRealWindows = R"PY(
import sys, numpy as np, tifffile
src, out, w, h = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
def window(a):
    y0, x0 = (a.shape[0] - h) // 2, (a.shape[1] - w) // 2
    return np.ascontiguousarray(a[y0:y0 + h, x0:x0 + w])
window(tifffile.imread(src + '/libtiff/minisblack-1c-8b.tiff')).astype(np.uint8).tofile(out + '/t8.bin')
window(tifffile.imread(src + '/scitif/18622000.tif')).astype(np.uint8).tofile(out + '/sci8.bin')
window(tifffile.imread(src + '/pillow/16bit.cropped.tif')).astype('<u2').tofile(out + '/t16.bin')
window(tifffile.imread(src + '/pillow/10ct_32bit_128.tiff')).astype('<f4').tofile(out + '/tf32.bin')
rgb = window(tifffile.imread(src + '/libtiff/rgb-3c-16b.tiff')) >> 8
np.ascontiguousarray(rgb[..., ::-1]).astype(np.uint8).tofile(out + '/trgb.bin')
)PY";

// Both sizes go to the window script as well as to create, so the cut files and the planes change
// size together when these are edited.
constexpr int kW = 61, kH = 7; // a vector of 8-bit lanes and a tail per row

// The fixture holds the directory through which the C++ side and the two Python scripts talk.
// images.txt names the planes and cases.txt the operations. The reference script is given nothing
// but this directory, so whatever it needs to know about a case has to be written there.
class PlaneOpsNumpyTest : public pixeltest::StoreSession {
protected:
    void SetUp() override {
        // The base set-up runs first, then the two lists are opened. They stay open while the test
        // appends to them.
        pixeltest::StoreSession::SetUp();
        dir_ = work_.path().string();
        images_.open(dir_ + "/images.txt");
        cases_.open(dir_ + "/cases.txt");
    }

    // Pixels with zeros and extremes; float planes also NaN, infinities,
    // -0 and values beyond 2^32.
    void Fill(TImage& img) {
        // Of the twelve draws, 0 to 7 select an odd value in a float plane. In grey and binary
        // planes 0 gives a zero pixel and 1 the class maximum, about one pixel in twelve for each.
        std::uniform_int_distribution<int> pick(0, 11);
        for (int y = 0; y < img.Height; ++y)
            for (int x = 0; x < img.Width; ++x) {
                const int k = pick(random_);
                double v;
                if (img.Type == MM_32_BIT_FLOAT) {
                    const double oddValues[] = {0.0,   std::nan(""), INFINITY, -INFINITY,
                                               -3.75, 1e12,         -0.0,     5e9};
                    v = k < 8 ? oddValues[k]
                              : std::uniform_real_distribution<double>(-70000, 70000)(random_);
                } else if (img.Type == MM_24_BIT_COLOUR) {
                    // A colour pixel is written as one packed number, so a single draw sets its
                    // three channels.
                    v = double(std::uniform_int_distribution<int>(0, 0xFFFFFF)(random_));
                } else if (k == 0) {
                    v = 0;
                } else if (k == 1) {
                    v = img.MaxValue;
                } else {
                    v = std::uniform_int_distribution<int>(0, int(img.MaxValue))(random_);
                }
                // The stream is placed again for each pixel, so the fill does not depend on how it
                // moves from the end of one row to the next.
                img.LocatePixelStream(x, y);
                img << v;
            }
    }
    // The file holds the plane's raw bytes, LineSize times Height of them. The stream is a
    // temporary, so the file is closed and complete by the end of the statement.
    void Save(TImage& img, const std::string& name) {
        std::ofstream(dir_ + "/" + name + ".bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(img.DataStart), img.LineSize * img.Height);
        List(img, name);
    }
    // Adds a plane to images.txt without writing its pixels. This serves planes whose file the
    // window script has already made, and result names such as "r" plus the type, whose pixels are
    // stored under other names.
    void List(TImage& img, const std::string& name) {
        images_ << name << " " << img.Type << " " << img.Width << " " << img.Height << "\n";
    }

    testsupport::TempDir work_;
    std::string dir_;
    std::ofstream images_;
    std::ofstream cases_;
    // The fixed seed makes runs with the same standard library produce the same planes, so a
    // failing case number can be found again.
    std::mt19937 random_{41};
};

// The work goes in three stages: a script cuts the real windows, the C++ side runs the operations
// and saves the outcomes, then one reference run judges them together. Python is thus started
// twice rather than once per case.
TEST_F(PlaneOpsNumpyTest, EveryClassFormOperatorAndModeEqualsNumpy) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    TARVINE_REQUIRE_PYTHON_MODULE("cv2");
    // The argument order must match the script's sys.argv[1] to sys.argv[4]: source directory,
    // output directory, width, height.
    auto cut = testsupport::runPython(kRealWindows, {testsupport::testData("tiff").string(), dir_,
                                                     std::to_string(kW), std::to_string(kH)});
    ASSERT_EQ(cut.exitCode, 0) << cut.err;

    // The map owns the operand images and the operations below borrow raw pointers from it.
    // Looking up a name that is not in operandRows would insert an empty pointer and pass null on,
    // so the name lists further down may use just these names.
    std::map<std::string, std::unique_ptr<TImage>> operands;
    const struct {
        const char* name;
        ImageType type;
        int w, h;
        // True for the planes whose bytes come from the window script instead of Fill.
        bool real;
    } operandRows[] = {
        {"bin", MM_8_BIT_BINARY, kW, kH, false},  {"g8", MM_8_BIT_GREY, kW, kH, false},
        {"g12", MM_12_BIT_GREY, kW, kH, false},   {"g16", MM_16_BIT_GREY, kW, kH, false},
        {"f32", MM_32_BIT_FLOAT, kW, kH, false},  {"rgb", MM_24_BIT_COLOUR, kW, kH, false},
        {"g16n", MM_16_BIT_GREY, 30, 4, false},   {"t8", MM_8_BIT_GREY, kW, kH, true},
        {"t16", MM_16_BIT_GREY, kW, kH, true},    {"tf32", MM_32_BIT_FLOAT, kW, kH, true},
        {"trgb", MM_24_BIT_COLOUR, kW, kH, true}, {"sci8", MM_8_BIT_GREY, kW, kH, true}};
    for (const auto& row : operandRows) {
        auto img = CreatePolymorphicImage(create(row.w, row.h, 1, row.type));
        ASSERT_TRUE(img);
        if (row.real) {
            const std::string bytes = testsupport::readFile(dir_ + "/" + row.name + ".bin");
            // The script writes rows without padding, so this check also proves that the plane has
            // none before the bytes are copied in one piece. For trgb that is 61 x 3 x 7 = 1281
            // bytes.
            ASSERT_EQ(bytes.size(), std::size_t(img->LineSize * img->Height)) << row.name;
            std::memcpy(img->DataStart, bytes.data(), bytes.size());
            List(*img, row.name);
        } else {
            Fill(*img);
            Save(*img, row.name);
        }
        operands[row.name] = std::move(img);
    }
    // Operands of the result's own class take the fast loops.
    const std::map<ImageType, std::vector<std::string>> sameClass = {
        {MM_8_BIT_BINARY, {"bin"}},          {MM_8_BIT_GREY, {"g8", "t8", "sci8"}},
        {MM_12_BIT_GREY, {"g12"}},           {MM_16_BIT_GREY, {"g16", "t16"}},
        {MM_24_BIT_COLOUR, {"rgb", "trgb"}}, {MM_32_BIT_FLOAT, {"f32", "tf32"}}};
    // g16n, at 30 x 4, is the one operand smaller than the 61 x 7 results, so its cases cover just
    // a part of the plane.
    const std::vector<std::string> firsts = {"bin",  "g8", "g12", "g16",  "f32",  "rgb",
                                             "g16n", "t8", "t16", "tf32", "trgb", "sci8"};
    const char* arithNames[] = {"add", "sub", "mul", "div"};
    const char* logicNames[] = {"and", "or", "xor"};
    const float constants[] = {0.5f,  -2.0f, 3.7f, 1000.25f, -7.5f,
                               1e10f, 0.0f,  NAN,  INFINITY, -INFINITY};
    using Arith = int (TImage::*)(TImage*);
    using Arith2 = int (TImage::*)(TImage*, TImage*);
    using ArithC = int (TImage::*)(float);
    using ArithSC = int (TImage::*)(TImage*, float);
    // The declared pointer types pick the overload for each form. The order must follow
    // arithNames, because one index selects both the function that runs and the name the reference
    // reads.
    const Arith arith[] = {&TImage::Add, &TImage::Subtract, &TImage::Multiply, &TImage::Divide};
    const Arith2 arith2[] = {&TImage::Add, &TImage::Subtract, &TImage::Multiply, &TImage::Divide};
    const ArithC arithC[] = {&TImage::Add, &TImage::Subtract, &TImage::Multiply, &TImage::Divide};
    const ArithSC arithSC[] = {&TImage::Add, &TImage::Subtract, &TImage::Multiply, &TImage::Divide};
    using Logic = int (TImage::*)(TImage*);
    using Logic2 = int (TImage::*)(TImage*, TImage*);
    using LogicC = int (TImage::*)(unsigned);
    using LogicSC = int (TImage::*)(TImage*, unsigned);
    const Logic logic[] = {&TImage::AND, &TImage::OR, &TImage::XOR};
    const Logic2 logic2[] = {&TImage::AND, &TImage::OR, &TImage::XOR};
    const LogicC logicC[] = {&TImage::AND, &TImage::OR, &TImage::XOR};
    const LogicSC logicSC[] = {&TImage::AND, &TImage::OR, &TImage::XOR};

    // Numbers the cases: it ties a got_ file to its line in cases.txt, and its final value is
    // compared with the count the reference reports.
    int id = 0;
    for (ImageType type : {MM_8_BIT_BINARY, MM_8_BIT_GREY, MM_12_BIT_GREY, MM_16_BIT_GREY,
                           MM_24_BIT_COLOUR, MM_32_BIT_FLOAT}) {
        auto self = CreatePolymorphicImage(create(kW, kH, 1, type));
        Fill(*self);
        const std::string thisName = "r" + std::to_string(type);
        // The starting pixels are saved under "_base", while the plain name is listed without a
        // file, since its outcomes go to the numbered got_ files.
        Save(*self, thisName + "_base");
        List(*self, thisName);
        std::vector<std::uint8_t> base(self->DataStart, self->DataStart + self->LineSize * kH);
        // These two classes throw on a NaN constant divisor. The grey and binary classes accept
        // it, so their NaN divisions stay among the cases.
        const bool nanThrows = type == MM_24_BIT_COLOUR || type == MM_32_BIT_FLOAT;
        // Both lists mix operands of other classes with those of the result's own. A name can
        // occur twice, as g16 does for a 16-bit result; its cases then simply run again under new
        // numbers.
        std::vector<std::string> seconds = {"bin", "g16", "f32", "rgb"};
        std::vector<std::string> sources = {"g16", "f32", "rgb"};
        for (const std::string& same : sameClass.at(type)) {
            seconds.push_back(same);
            sources.push_back(same);
        }

        auto run = [&](const std::string& kind, const std::string& form, const std::string& op,
                       int mode, const std::string& a, const std::string& b, float num, unsigned n,
                       const std::function<int(TImage&)>& action) {
            // Restoring the starting pixels makes a case independent of the ones before it, which
            // matters because the self and const forms use the result as an operand.
            std::memcpy(self->DataStart, base.data(), base.size());
            self->ResultType = ImageResultType(mode);
            // A failed assertion leaves just this lambda. The case is then neither saved nor
            // numbered, and the loops go on with the next one.
            ASSERT_EQ(action(*self), 1) << kind << form << op;
            std::ofstream(dir_ + "/got_" + std::to_string(id) + ".bin", std::ios::binary)
                .write(reinterpret_cast<const char*>(self->DataStart),
                       std::streamsize(base.size()));
            char numText[32];
            // Nine significant digits bring a float back exactly: 3.7f is written as 3.70000005.
            std::snprintf(numText, sizeof numText, "%.9g", double(num));
            // Unused operands are written as "-" so that a line keeps the same number of columns.
            // The number is raised here, after the got_ file has been named with it.
            cases_ << id++ << " " << kind << " " << form << " " << op << " " << mode << " "
                   << thisName << " " << a << " " << b << " " << numText << " " << n << "\n";
        };
        for (int mode = 0; mode < 3; ++mode) {
            for (int o = 0; o < 4; ++o) {
                for (float num : constants) {
                    // These divisions throw, and the exception would end the whole test. Infinite
                    // divisors do not, so they stay in.
                    if (o == 3 && (num == 0.0f || (nanThrows && std::isnan(num))))
                        continue;
                    run("arith", "const", arithNames[o], mode, "-", "-", num, 0,
                        [&](TImage& t) { return (t.*arithC[o])(num); });
                    for (const std::string& a : sources)
                        run("arith", "srcconst", arithNames[o], mode, a, "-", num, 0,
                            [&](TImage& t) { return (t.*arithSC[o])(operands[a].get(), num); });
                }
                for (const std::string& a : firsts) {
                    run("arith", "self", arithNames[o], mode, a, "-", 0, 0,
                        [&](TImage& t) { return (t.*arith[o])(operands[a].get()); });
                    for (const std::string& b : seconds)
                        run("arith", "two", arithNames[o], mode, a, b, 0, 0, [&](TImage& t) {
                            return (t.*arith2[o])(operands[a].get(), operands[b].get());
                        });
                }
            }
            // The counts reach 31, the last one valid for a 32-bit value in C++, and go on to 32
            // and 40, where the operation needs a rule of its own.
            for (const unsigned n : {0u, 1u, 3u, 9u, 31u, 32u, 40u}) {
                run("shift", "const", "left", mode, "-", "-", 0, n,
                    [&](TImage& t) { return t.LShift(n); });
                run("shift", "const", "right", mode, "-", "-", 0, n,
                    [&](TImage& t) { return t.RShift(n); });
                for (const std::string a : {"f32", "rgb"}) {
                    run("shift", "srcconst", "left", mode, a, "-", 0, n,
                        [&](TImage& t) { return t.LShift(operands[a].get(), n); });
                    run("shift", "srcconst", "right", mode, a, "-", 0, n,
                        [&](TImage& t) { return t.RShift(operands[a].get(), n); });
                }
            }
        }
        for (int o = 0; o < 3; ++o) {
            // 15 fits in the low byte, 0xF0F has bits above an 8-bit lane but within 12 bits, and
            // the last mask sets the full 32 bits.
            for (const unsigned num : {0u, 1u, 15u, 0xF0Fu, 0xFFFFFFFFu}) {
                run("logic", "const", logicNames[o], 0, "-", "-", 0, num,
                    [&](TImage& t) { return (t.*logicC[o])(num); });
                for (const std::string& a : sources)
                    run("logic", "srcconst", logicNames[o], 0, a, "-", 0, num,
                        [&](TImage& t) { return (t.*logicSC[o])(operands[a].get(), num); });
            }
            for (const std::string& a : firsts) {
                run("logic", "self", logicNames[o], 0, a, "-", 0, 0,
                    [&](TImage& t) { return (t.*logic[o])(operands[a].get()); });
                for (const std::string& b : seconds)
                    run("logic", "two", logicNames[o], 0, a, b, 0, 0, [&](TImage& t) {
                        return (t.*logic2[o])(operands[a].get(), operands[b].get());
                    });
            }
        }
        run("not", "const", "not", 0, "-", "-", 0, 0, [](TImage& t) { return t.NOT(); });
        for (const std::string& a : firsts)
            run("not", "srcconst", "not", 0, a, "-", 0, 0,
                [&](TImage& t) { return t.NOT(operands[a].get()); });
    }
    // Both lists must be closed before the reference starts, or lines still in the buffers would
    // be missing from what it reads.
    cases_.close();
    images_.close();
    const std::string reference = testsupport::readFile(std::string(TARVINE_SOURCE_DIR) +
                                                        "/pixelmath/tests/plane_ops_reference.py");
    auto result = testsupport::runPython(reference, {dir_});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Without this count, a reference that stopped early or found no cases could still report no
    // mismatches. The line break in the search keeps 12 from matching 123.
    EXPECT_NE(result.out.find("cases " + std::to_string(id) + "\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("mismatches 0\n"), std::string::npos) << result.out;
    // A count of zero here would mean that the OpenCV comparison never took place, so the line
    // must not appear.
    EXPECT_EQ(result.out.find("cv2 0\n"), std::string::npos) << result.out;
}

} // namespace plane_ops_numpy_test
