// The ratio operations against the float64 numpy model of
// ratio_reference.py: random 8, 12 and 16-bit, float and colour sources
// (zeros, negatives, NaN and infinities among the floats) through Diadic,
// ND and Self, and two frames of a real camera stack, all bit for bit. (Self
// adds a colour source into its mean as its luminance in double, not as the
// float copy that the ratio pass divides.)
#include "engine/ratio_engine.h"

#include "export_fixture.h"
#include "nd_sizes.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace quotient {
namespace {

// Collects sources and results as raw pixel files in the test's directory and has the Python model
// compare them in one run. Random writes the sources and lists them through Record, Keep writes a
// result and the operation that made it, and Judge saves both lists and starts the script. Judge
// therefore has to come last: a result kept after it, or a test without it, is not compared with
// the model.
class RatioNumpy : public exporttest::ExportTest {
protected:
    // A width x height image with the sizes of dimensions 2 and 3, random
    // pixels of the type, recorded for the model.
    MM_IMAGE_HANDLE Random(const std::string& name, std::int32_t type, std::uint32_t w,
                           std::uint32_t h, std::uint32_t s2, std::uint32_t s3 = 1) {
        const MM_IMAGE_HANDLE image = Sized(type, w, h, s2, s3);
        std::string all;
        // Dimension 2 runs fastest, the same plane order in which Keep stores the results.
        for (std::uint32_t i3 = 0; i3 < s3; ++i3)
            for (std::uint32_t i2 = 0; i2 < s2; ++i2) {
                const std::string plane = RandomPlane(type, std::size_t(w) * h);
                MM_VECTOR at{};
                at.Position[2] = i2;
                at.Position[3] = i3;
                EXPECT_EQ(
                    MM_WriteBufferToLeaf(image, at, plane.data(), std::uint32_t(plane.size())), 1);
                all += plane;
            }
        Record(name, image, type, all);
        return image;
    }
    MM_IMAGE_HANDLE Sized(std::int32_t type, std::uint32_t w, std::uint32_t h, std::uint32_t s2,
                          std::uint32_t s3) {
        return create(NdSizes(w, h, s2, s3), type);
    }
    void Record(const std::string& name, MM_IMAGE_HANDLE image, std::int32_t type,
                const std::string& pixels) {
        testsupport::writeFile(dir_.path() / (name + ".bin"), pixels);
        // One line per image: name, type, width, height and the sizes of dimensions 2 and 3. The
        // sizes are read back from the store, so the model sees what was really created.
        images_ << name << " " << type << " " << MM_GetWidth(image) << " " << MM_GetHeight(image)
                << " " << MM_GetSize(image, 2) << " " << MM_GetSize(image, 3) << "\n";
    }
    std::string RandomPlane(std::int32_t type, std::size_t count) {
        std::string bytes;
        std::uniform_int_distribution<int> pick(0, 9);
        for (std::size_t i = 0; i < count; ++i) {
            // Drawn once per pixel. In the integer and colour types a 0 forces the pixel to zero,
            // so about one pixel in ten is a zero divisor; a colour pixel then has all three
            // channels at 0.
            const int k = pick(random_);
            switch (type) {
            case MM_32_BIT_FLOAT: {
                // Half of the draws, k from 0 to 4, pick one of these; the other half take a
                // uniform value that can be negative as well.
                const float odd[] = {0.0f, -0.0f, NAN, INFINITY, -2.5f};
                const float v =
                    k < 5 ? odd[k]
                          : std::uniform_real_distribution<float>(-1000.0f, 70000.0f)(random_);
                bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
                break;
            }
            case MM_12_BIT_GREY:
            case MM_16_BIT_GREY: {
                // Exclusive bounds: the remainder reaches 4095 for 12 bits and 65535 for 16 bits,
                // the full range of the type.
                const unsigned top = type == MM_12_BIT_GREY ? 4096 : 65536;
                const auto v = std::uint16_t(k == 0 ? 0 : random_() % top);
                bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
                break;
            }
            default:
                // Three bytes per colour pixel, one for the remaining types that come here.
                for (int c = 0; c < (type == MM_24_BIT_COLOUR ? 3 : 1); ++c)
                    bytes.push_back(char(k == 0 ? 0 : random_() % 256));
            }
        }
        return bytes;
    }
    // Keeps the result's planes for the model, in storage order.
    void Keep(MM_IMAGE_HANDLE result, const std::string& line) {
        // A failed assertion leaves this helper but not the calling test, so a missing result is
        // reported, gets no line in the list, and the next pairs still run.
        ASSERT_NE(result, 0u) << line;
        ASSERT_EQ(MM_GetImageType(result), MM_32_BIT_FLOAT);
        const std::string name = "result" + std::to_string(results_++);
        // Four bytes per pixel, which the type check above has made sure of.
        const std::size_t bytes = std::size_t(MM_GetWidth(result)) * MM_GetHeight(result) * 4;
        std::string all;
        for (std::uint32_t i3 = 0; i3 < MM_GetSize(result, 3); ++i3)
            for (std::uint32_t i2 = 0; i2 < MM_GetSize(result, 2); ++i2) {
                std::string plane(bytes, '\0');
                MM_VECTOR at{};
                at.Position[2] = i2;
                at.Position[3] = i3;
                ASSERT_EQ(MM_ReadBufferFromLeaf(result, at, plane.data(), std::uint32_t(bytes)), 1);
                all += plane;
            }
        testsupport::writeFile(dir_.path() / (name + ".bin"), all);
        // The result's file name comes first, then the operation with its source names and
        // numbers, from which the model works out the expected pixels.
        ratios_ << name << " " << line << "\n";
        // The pixels are on file by now, so the result need not take up the store while the other
        // pairs run.
        Delete(result);
    }
    // Stamps plane p of the dimension with step * p, at each position of the other one. The
    // dimension must be 2 or 3, since 5 - dimension names the other: 5 - 2 = 3 and 5 - 3 = 2.
    void StampAlong(MM_IMAGE_HANDLE image, int dimension, double step) {
        for (std::uint32_t p = 0; p < MM_GetSize(image, dimension); ++p)
            for (std::uint32_t q = 0; q < MM_GetSize(image, 5 - dimension); ++q) {
                MM_VECTOR at{};
                at.Position[dimension] = p;
                at.Position[5 - dimension] = q;
                MM_STAMP stamp{};
                MM_SetStampPosition(&stamp, dimension, step * p);
                ASSERT_EQ(MM_SetStamp(image, &stamp, at), 1);
            }
    }
    void Judge() {
        testsupport::writeFile(dir_.path() / "images.txt", images_.str());
        testsupport::writeFile(dir_.path() / "ratios.txt", ratios_.str());
        const std::string script =
            testsupport::readFile(TARVINE_SOURCE_DIR "/quotient/tests/ratio_reference.py");
        // The script gets the directory as its argument and gives its verdict as the exit code;
        // its output is shown when that is not 0.
        const auto judged = testsupport::runPython(script, {dir_.path().string()});
        EXPECT_EQ(judged.exitCode, 0) << judged.out << judged.err;
    }

    // A constant seed, and gtest builds a new fixture for each test, so a run starts from the same
    // generator state. The pixels depend on the order of the Random calls: adding one in front
    // changes the images after it.
    std::mt19937 random_{20261215};
    std::ostringstream images_;
    std::ostringstream ratios_;
    int results_ = 0;
};

TEST_F(RatioNumpy, DiadicNdAndSelfEqualTheFloat64Model) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    // The sizes differ on purpose of coverage: 37 x 5, 30 x 6 and 33 x 7 pixels with 1, 2, 3 or 5
    // planes, so the pairs below also meet in unequal widths, heights and plane counts.
    const MM_IMAGE_HANDLE g8 = Random("g8", MM_8_BIT_GREY, 37, 5, 3);
    const MM_IMAGE_HANDLE g12 = Random("g12", MM_12_BIT_GREY, 30, 6, 1);
    const MM_IMAGE_HANDLE g16 = Random("g16", MM_16_BIT_GREY, 37, 5, 5);
    const MM_IMAGE_HANDLE f32 = Random("f32", MM_32_BIT_FLOAT, 37, 5, 3);
    const MM_IMAGE_HANDLE rgb = Random("rgb", MM_24_BIT_COLOUR, 33, 7, 2);
    // A second float image of the same size, so that zeros, NaN, infinities and negatives meet
    // different odd values in the divisor.
    const MM_IMAGE_HANDLE f32b = Random("f32b", MM_32_BIT_FLOAT, 37, 5, 3);
    const std::pair<MM_IMAGE_HANDLE, const char*> all[] = {
        {g8, "g8"}, {g12, "g12"}, {g16, "g16"}, {f32, "f32"}, {rgb, "rgb"}, {f32b, "f32b"}};
    // Six by six makes 36 ratios, including each image over itself and both orders of each pair.
    for (const auto& [num, numName] : all)
        for (const auto& [den, denName] : all)
            Keep(RatioDiadic(num, den), std::string("diadic ") + numName + " " + denName);

    // ND and Self along dimension 2 or 3 of images with both.
    const MM_IMAGE_HANDLE nd16 = Random("nd16", MM_16_BIT_GREY, 9, 4, 3, 4);
    const MM_IMAGE_HANDLE ndf = Random("ndf", MM_32_BIT_FLOAT, 9, 4, 4, 2);
    const MM_IMAGE_HANDLE ndc = Random("ndc", MM_24_BIT_COLOUR, 9, 4, 2, 3);
    StampAlong(nd16, 3, 0.5);
    StampAlong(ndf, 2, 1.5);
    StampAlong(ndc, 3, 2.0);
    // The engine is given stamp positions, the model plane numbers: with a step of 0.5, positions
    // 1.5 and 0.5 are planes 3 and 1. The steps and their multiples used here are exact in binary,
    // so a position equals its stamp to the bit.
    Keep(RatioND(nd16, 3, 1.5, 0.5), "nd nd16 3 3 1");
    Keep(RatioND(nd16, 3, 0.0, 1.0), "nd nd16 3 0 2");
    Keep(RatioND(ndf, 2, 4.5, 3.0), "nd ndf 2 3 2");
    Keep(RatioND(ndc, 3, 2.0, 4.0), "nd ndc 3 1 2");
    // Self takes frame numbers in both, so the arguments and the text agree without conversion.
    Keep(RatioSelf(nd16, 3, 0, 1), "self nd16 3 0 1");
    Keep(RatioSelf(ndf, 2, 1, 3), "self ndf 2 1 3");
    Keep(RatioSelf(ndc, 3, 0, 2), "self ndc 3 0 2");
    Keep(RatioSelf(g16, 2, 0, 1), "self g16 2 0 1");
    Keep(RatioSelf(f32, 2, 0, 2), "self f32 2 0 2");
    Judge();
}

TEST_F(RatioNumpy, TwoFramesOfACameraStackEqualTheModel) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    // Writes each frame as raw little-endian 16-bit pixels and prints its shape, rows before
    // columns as numpy orders them.
    const char* const convert = R"PY(
import sys, numpy as np
src, out = sys.argv[1], sys.argv[2]
for i in (0, 1):
    np.load(src + '/spestack_test_frame%d.npy' % i).astype('<u2').tofile(out + '/frame%d.bin' % i)
    print(*np.load(src + '/spestack_test_frame%d.npy' % i).shape)
)PY";
    const auto converted = testsupport::runPython(
        convert, {testsupport::testData("spe/pims").string(), dir_.path().string()});
    ASSERT_EQ(converted.exitCode, 0) << converted.err;
    std::istringstream shapes(converted.out);
    std::uint32_t h = 0, w = 0;
    // Height comes first, after numpy's order. The shape of frame 0 alone is read; the size check
    // in the loop holds both frames to it.
    shapes >> h >> w;
    ASSERT_GT(h * w, 0u);
    MM_IMAGE_HANDLE frames[2];
    for (int i = 0; i < 2; ++i) {
        const std::string name = "frame" + std::to_string(i);
        const std::string pixels = testsupport::readFile(dir_.path() / (name + ".bin"));
        ASSERT_EQ(pixels.size(), std::size_t(w) * h * 2);
        frames[i] = Sized(MM_16_BIT_GREY, w, h, 1, 1);
        ASSERT_EQ(MM_WriteBufferToLeaf(frames[i], MM_VECTOR{}, pixels.data(),
                                       std::uint32_t(pixels.size())),
                  1);
        // Listed by hand in the field order of Record, because the pixel file that the model reads
        // is already there.
        images_ << name << " 5 " << w << " " << h << " 1 1\n";
    }
    // Both orders, so that each frame serves once as the divisor.
    Keep(RatioDiadic(frames[0], frames[1]), "diadic frame0 frame1");
    Keep(RatioDiadic(frames[1], frames[0]), "diadic frame1 frame0");
    Judge();
}

} // namespace
} // namespace quotient
