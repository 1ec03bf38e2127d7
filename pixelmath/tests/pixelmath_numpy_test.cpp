// Result planes of the AL_ exports, read back from the image store, judged
// by the numpy reference of the plane operations (plane_ops_reference.py):
// every result class and mode, constants, shifts, logic and NOT, and two
// images, from random planes and a window of a microscope image.
#include "pixelmath/pixelmath.h"

#include "export_fixture.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace exporttest {

// Runs the AL_ exports over many pairings of result type, mode, operator and operand and has a
// Python script compare the planes with numpy's. The operands are written both to the image store
// and to files in a temporary directory; Record saves each result there and adds a line to the
// case list. Both lists must be closed before the script starts, since it reads them from disk.
// The test passes only if the script reports as many cases as were recorded and no mismatches.
const char* const kMicroscopeWindow = R"PY(
import sys, numpy as np, tifffile
src, out, w, h = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
a = tifffile.imread(src + '/scitif/18622000.tif')
y0, x0 = (a.shape[0] - h) // 2, (a.shape[1] - w) // 2
np.ascontiguousarray(a[y0:y0 + h, x0:x0 + w]).astype(np.uint8).tofile(out + '/sci8.bin')
)PY";

// The operands share this size, so pairing two never crops one. 37 is no multiple of 4, 8 or 16,
// so rows leave a remainder for code that works in such blocks.
constexpr std::uint32_t kNumpyW = 37, kNumpyH = 5;

class PixelmathNumpy : public ExportTest {
protected:
    // Random pixels of the type, zeros and extremes among them; floats also
    // NaN, infinities and values beyond 2^32.
    MM_IMAGE_HANDLE RandomPlane(std::int32_t type, const std::string& name) {
        const MM_IMAGE_HANDLE image = Stack(kNumpyW, kNumpyH, 1, type);
        const std::size_t count = std::size_t(kNumpyW) * kNumpyH;
        std::uniform_int_distribution<int> pick(0, 9);
        std::string bytes;
        // k decides the kind of pixel: a float takes one of the six odd values for k = 0 to 5,
        // about 60 percent of the time, and a random value otherwise.
        for (std::size_t i = 0; i < count; ++i) {
            const int k = pick(random_);
            if (type == MM_32_BIT_FLOAT) {
                const float oddValues[] = {0.0f, NAN, INFINITY, -INFINITY, -3.75f, 5e9f};
                const float v =
                    k < 6 ? oddValues[k]
                          : std::uniform_real_distribution<float>(-70000.0f, 70000.0f)(random_);
                bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
            } else if (type == MM_16_BIT_GREY) {
                const auto v = std::uint16_t(k == 0 ? 0 : k == 1 ? 65535 : random_() % 65536);
                bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
            } else {
                const int channels = type == MM_24_BIT_COLOUR ? 3 : 1;
                const unsigned top = type == MM_8_BIT_BINARY ? 2 : 256;
                // With k = 0 all channels are zero; otherwise each channel draws its own value,
                // below 2 for binary images and below 256 for the rest.
                for (int c = 0; c < channels; ++c)
                    bytes.push_back(char(k == 0 ? 0 : random_() % top));
            }
        }
        // The same bytes go to the store and to the file, so the export and the reference start
        // from identical pixels.
        EXPECT_EQ(MM_WriteBufferToLeaf(image, Plane(0), bytes.data(), std::uint32_t(bytes.size())),
                  1);
        testsupport::writeFile(dir_ + "/" + name + ".bin", bytes);
        List(name, type, kNumpyW, kNumpyH);
        return image;
    }
    void List(const std::string& name, std::int32_t type, std::uint32_t w, std::uint32_t h) {
        images_ << name << " " << type << " " << w << " " << h << "\n";
    }
    // Keeps the result's plane for the reference and deletes the result.
    void Record(MM_IMAGE_HANDLE result, const std::string& kind, const std::string& form,
                const std::string& op, int mode, const std::string& a, const std::string& b,
                double num, unsigned n) {
        // A failed assertion leaves only this method, before id_ advances, so the later cases
        // still run and the numbering has no gap.
        ASSERT_NE(result, 0u) << kind << " " << op << " " << a;
        // The type is read from the result, not taken from the request, because Signed gives a
        // float image whatever was asked.
        const std::int32_t type = MM_GetImageType(result);
        const std::string self = "res" + std::to_string(id_);
        const std::uint32_t w = MM_GetWidth(result), h = MM_GetHeight(result);
        const std::size_t bytes = std::size_t(MM_GetLeafSize(result));
        std::string plane(bytes, '\0');
        ASSERT_EQ(MM_ReadBufferFromLeaf(result, Plane(0), plane.data(), std::uint32_t(bytes)), 1);
        // The leaf is read whole and then cut to the bytes the pixels use, 37 x 5 x 4 = 740 for
        // float. The third test relies on binary and 8-bit grey having type numbers no higher than
        // MM_8_BIT_GREY; types left over count as two bytes.
        const std::size_t used = std::size_t(w) * h *
                                 (type == MM_24_BIT_COLOUR  ? 3
                                  : type == MM_32_BIT_FLOAT ? 4
                                  : type <= MM_8_BIT_GREY   ? 1
                                                            : 2);
        plane.resize(used);
        testsupport::writeFile(dir_ + "/got_" + std::to_string(id_) + ".bin", plane);
        testsupport::writeFile(dir_ + "/" + self + "_base.bin", std::string(used, '\0'));
        List(self, type, w, h);
        List(self + "_base", type, w, h);
        char numText[32];
        std::snprintf(numText, sizeof numText, "%.9g", num);
        // The first case reads "0 arith srcconst add 0 res0 bin - 3.7 0". Fields are separated by
        // spaces, so a missing second operand is written as "-". id_ advances only here, after the
        // files have been named with it.
        cases_ << id_++ << " " << kind << " " << form << " " << op << " " << mode << " " << self
               << " " << a << " " << b << " " << numText << " " << n << "\n";
        Delete(result);
    }

    testsupport::TempDir work_;
    // Members are initialised in the order of declaration: the directory must exist before its
    // path is taken, and the path before the two lists are opened in it.
    std::string dir_ = work_.path().string();
    std::ofstream images_{dir_ + "/images.txt"};
    std::ofstream cases_{dir_ + "/cases.txt"};
    std::mt19937 random_{43};
    int id_ = 0;
};

TEST_F(PixelmathNumpy, ResultPlanesEqualTheNumpyReference) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    TARVINE_REQUIRE_PYTHON_MODULE("cv2");
    // The script cuts a window of the operands' size from the middle of the image and writes it as
    // raw bytes, which are loaded into sci8 below.
    auto cut = testsupport::runPython(kMicroscopeWindow,
                                      {testsupport::testData("tiff").string(), dir_,
                                       std::to_string(kNumpyW), std::to_string(kNumpyH)});
    ASSERT_EQ(cut.exitCode, 0) << cut.err;
    const MM_IMAGE_HANDLE sci8 = Stack(kNumpyW, kNumpyH, 1, MM_8_BIT_GREY);
    const std::string window = testsupport::readFile(dir_ + "/sci8.bin");
    Write(sci8, 0, std::vector<char>(window.begin(), window.end()));
    List("sci8", MM_8_BIT_GREY, kNumpyW, kNumpyH);
    struct Operand {
        const char* name;
        MM_IMAGE_HANDLE image;
    };
    // Elements of a braced list are evaluated from left to right, so reordering the random planes
    // changes their pixels even with the fixed seed.
    const Operand operands[] = {
        {"bin", RandomPlane(MM_8_BIT_BINARY, "bin")},  {"g8", RandomPlane(MM_8_BIT_GREY, "g8")},
        {"g16", RandomPlane(MM_16_BIT_GREY, "g16")},   {"f32", RandomPlane(MM_32_BIT_FLOAT, "f32")},
        {"rgb", RandomPlane(MM_24_BIT_COLOUR, "rgb")}, {"sci8", sci8}};
    // Must equal the number of operands, since the indexes below are taken modulo this value.
    constexpr int kOperands = 6;
    MM_NDROI first = Planes(0, 0);
    const char* const arithmetic[] = {"Add", "Subtract", "Multiply", "Divide"};
    const char* const arithmeticNames[] = {"add", "sub", "mul", "div"};
    const char* const logic[] = {"AND", "OR", "XOR"};
    const char* const logicNames[] = {"and", "or", "xor"};
    const char* const modes[] = {"Clipped", "Modulus", "Signed"};
    const double constants[] = {3.7, -2.0, 1000.25, 0.3};
    int turn = 0;
    for (std::int32_t type : {MM_8_BIT_BINARY, MM_8_BIT_GREY, MM_12_BIT_GREY, MM_16_BIT_GREY,
                              MM_24_BIT_COLOUR, MM_32_BIT_FLOAT}) {
        for (int mode = 0; mode < 3; ++mode) {
            for (int o = 0; o < 4; ++o) {
                const Operand& a = operands[turn % kOperands];
                // The partner moves on by one after each round of six: turn 0 pairs bin with g8,
                // turn 6 pairs bin with g16, and turn 30 pairs bin with itself.
                const Operand& b = operands[(turn + 1 + turn / kOperands) % kOperands];
                const double num = constants[turn % 4];
                ++turn;
                const std::string text = std::string(arithmetic[o]) + "." + modes[mode];
                Record(AL_ImageMaths(a.image, text.c_str(), num, type, &first, ""), "arith",
                       "srcconst", arithmeticNames[o], mode, a.name, "-", num, 0);
                Record(AL_ImageImageMaths(a.image, &first, b.image, &first, text.c_str(), type, ""),
                       "arith", "two", arithmeticNames[o], mode, a.name, b.name, 0, 0);
            }
            // This extra turn after four operators also shifts the constants: Add gets 3.7 in the
            // first mode and -2.0 in the next.
            const Operand& s = operands[turn++ % kOperands];
            // 3 keeps part of the bits, while 40 is beyond 32 and shifts all of them out.
            for (unsigned n : {3u, 40u}) {
                const std::string left = std::string("LShift.") + modes[mode];
                Record(AL_ImageMaths(s.image, left.c_str(), n, type, &first, ""), "shift",
                       "srcconst", "left", mode, s.name, "-", 0, n);
                const std::string right = std::string("RShift.") + modes[mode];
                Record(AL_ImageMaths(s.image, right.c_str(), n, type, &first, ""), "shift",
                       "srcconst", "right", mode, s.name, "-", 0, n);
            }
        }
        // These texts have no mode suffix, so they put Clipped back in force after the Signed
        // round and are recorded as mode 0. AL_NotImage below takes no text and relies on that, so
        // it must stay after this loop.
        for (int o = 0; o < 3; ++o) {
            const Operand& a = operands[turn % kOperands];
            const Operand& b = operands[(turn + 2) % kOperands];
            ++turn;
            for (unsigned n : {15u, 0xF0Fu}) {
                Record(AL_ImageMaths(a.image, logic[o], double(n), type, &first, ""), "logic",
                       "srcconst", logicNames[o], 0, a.name, "-", 0, n);
            }
            Record(AL_ImageImageMaths(a.image, &first, b.image, &first, logic[o], type, ""),
                   "logic", "two", logicNames[o], 0, a.name, b.name, 0, 0);
        }
        const Operand& s = operands[turn++ % kOperands];
        Record(AL_NotImage(s.image, type, &first, ""), "not", "srcconst", "not", 0, s.name, "-", 0,
               0);
    }
    // Closing writes out what the streams still buffer; otherwise the script could read lists that
    // are cut short.
    images_.close();
    cases_.close();
    const std::string reference = testsupport::readFile(std::string(TARVINE_SOURCE_DIR) +
                                                        "/pixelmath/tests/plane_ops_reference.py");
    auto judged = testsupport::runPython(reference, {dir_});
    ASSERT_EQ(judged.exitCode, 0) << judged.err;
    // Each type gives 36 arithmetic and shift cases, 9 logic cases and one NOT, so six types make
    // 276. Checking the count keeps a script that judged fewer cases from passing with no
    // mismatches.
    EXPECT_NE(judged.out.find("cases " + std::to_string(id_) + "\n"), std::string::npos)
        << judged.out;
    EXPECT_NE(judged.out.find("mismatches 0\n"), std::string::npos) << judged.out;
}

} // namespace exporttest
