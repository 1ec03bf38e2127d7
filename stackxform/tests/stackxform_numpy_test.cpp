// Every ND operation on every pixel type the library handles, on random
// stacks with extra leaf dimensions and on real microscope stacks, judged
// bit for bit by the numpy model of the operations (nd_reference.py): the
// planes, the result's sizes and type, and the stamps of its planes.
#include "stack_fixture.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <random>

namespace stacktest {

// tofile writes the bare samples, last axis fastest and without a header, so a file holds plane
// after plane and row after row. The shapes are not passed on: RealStacksEqualTheModel has to
// create its images with the same sizes and sample types.
const char* const kRealStacks = R"PY(
import sys, numpy as np, tifffile
data, out = sys.argv[1], sys.argv[2]
spe = np.stack([np.load(f'{data}/spe/pims/spestack_test_frame{i}.npy') for i in (0, 1)])
spe.astype(np.uint16).tofile(out + '/spe.raw')
fluo = tifffile.imread(f'{data}/tiff/scitif/fluo-3ch-8bit-composite.tif')
fluo.astype(np.uint8).tofile(out + '/fluo.raw')
print(spe.shape, fluo.shape)
)PY";

// RandomSource or List describes a source in sources.txt, Case runs an operation and adds a line
// to cases.txt, and Judge hands the folder with both lists and the binary files to Python. Sources
// and cases have to come before Judge, which can run once per test because it closes both lists.
class StackxformNumpy : public StackTest {
protected:
    // The model judges the arithmetic, not where the leaves live: a store
    // without folder spares the hundreds of results written here the disk's
    // write-back. The other stackxform programs run on a disk store.
    StackxformNumpy() : StackTest(false, false) {}

    // A source with random pixels, listed for the model.
    MM_IMAGE_HANDLE RandomSource(const std::string& name, std::int32_t type,
                                 const MM_VECTOR& sizes) {
        const MM_IMAGE_HANDLE image = MakeND(sizes, type);
        EXPECT_NE(image, 0u);
        // The product runs over all ten dimensions, so those not in use must count as size 1 and
        // not 0.
        std::size_t pixels = 1;
        for (int d = 0; d < 10; ++d)
            pixels *= sizes.Position[d];
        std::string bytes;
        // One draw per pixel decides its kind. For floats 7 in 20 are special values, 3 in 20 lie
        // within 0.002 of zero and the other half spreads over plus or minus 1e5, so even stacks
        // of a few planes meet NaN, infinities and values beyond the extremes' start values.
        std::uniform_int_distribution<int> pick(0, 19);
        for (std::size_t i = 0; i < pixels; ++i) {
            const int k = pick(random_);
            if (type == MM_32_BIT_FLOAT) {
                const float odd[] = {0.0f, NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 3e7f + 1.0f};
                const float v = k < 7 ? odd[k]
                                : k < 10
                                    ? std::uniform_real_distribution<float>(-2e-3f, 2e-3f)(random_)
                                    : std::uniform_real_distribution<float>(-1e5f, 1e5f)(random_);
                bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
            } else if (type == MM_16_BIT_GREY || type == MM_12_BIT_GREY) {
                const unsigned top = type == MM_12_BIT_GREY ? 4096 : 65536;
                // `top` is one more than the largest value, so top - 1 is full scale: 4095 or
                // 65535. Zero and full scale come up for at least 1 pixel in 20 each, which
                // exercises ties and start values.
                const auto v = std::uint16_t(k == 0 ? 0 : k == 1 ? top - 1 : random_() % top);
                bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
            } else {
                // k was drawn once for the pixel, so a colour pixel with k = 1 gets 255 in all
                // three channels, while the other draws differ by channel.
                const int channels = type == MM_24_BIT_COLOUR ? 3 : 1;
                for (int c = 0; c < channels; ++c) {
                    // A binary pixel is normally 0 or 1, but 1 in 20 takes any byte, so the model
                    // also has to agree on binary values above 1.
                    const unsigned v = type == MM_8_BIT_BINARY
                                           ? (k == 0 ? random_() % 256 : random_() % 2)
                                       : k == 1 ? 255
                                                : random_() % 256;
                    bytes.push_back(char(v));
                }
            }
        }
        // The model gets the very bytes that were written, not a copy read back, so a fault in
        // storing them would show up as a mismatch as well.
        WriteAll(image, bytes);
        List(name, image, bytes);
        return image;
    }
    // The stamps have to be set before StampsOf saves them, and the calibration before the first
    // Case, because the encodings depend on both.
    void List(const std::string& name, MM_IMAGE_HANDLE image, const std::string& bytes) {
        StampAll(image);
        testsupport::writeFile(dir_ + "/src_" + name + ".bin", bytes);
        testsupport::writeFile(dir_ + "/src_" + name + "_stamps.bin", StampsOf(image));
        // Calibrations the encodings turn positions into, one per leaf
        // dimension.
        sources_ << name << " " << MM_GetImageType(image) << " " << SizesText(image);
        // Each dimension gets its own pair, 0.5 and 8 for dimension 2 but 0.75 and 7 for dimension
        // 3, so using the wrong dimension's calibration changes the result. These quarters print
        // exactly with the stream's default six digits, so the model works with the same numbers.
        for (int d = 2; d < 10; ++d) {
            EXPECT_EQ(MM_SetResolution(image, d, 0.25 * d), 1);
            EXPECT_EQ(MM_SetOrigin(image, d, 10.0 - d), 1);
            sources_ << " " << 0.25 * d << " " << 10.0 - d;
        }
        sources_ << "\n";
    }
    // Always ten numbers with single blanks between them, so the fields after them keep their
    // place in the line.
    static std::string SizesText(MM_IMAGE_HANDLE image) {
        std::string text;
        for (int d = 0; d < 10; ++d)
            text.append(d ? " " : "").append(std::to_string(MM_GetSize(image, d)));
        return text;
    }

    // Runs one operation and keeps its result for the model.
    void Case(MM_IMAGE_HANDLE source, const std::string& name, const std::string& op,
              const std::string& suffix, const char* mode, int dim, int range) {
        const std::string text = suffix.empty() ? op : op + "." + suffix;
        const MM_IMAGE_HANDLE result = Process(source, dim, text, range, mode);
        ASSERT_NE(result, 0u) << text << " " << mode << " " << name << " dim " << dim << " range "
                              << range;
        // The number is taken only after the operation has succeeded. id_ therefore equals the
        // number of lines in cases.txt, which Judge relies on.
        const std::string id = std::to_string(id_++);
        Keep(result, id);
        // The search is case sensitive, so callers must spell "Encoding" this way even though the
        // library accepts other cases. Otherwise the green and red results would be neither judged
        // nor deleted.
        if (MM_GetImageType(source) == MM_24_BIT_COLOUR && op.find("Encoding") != op.npos) {
            // The green and red results, found by their names.
            char name[256] = {};
            MM_GetName(result, name);
            std::string base(name);
            // The channel is the end of the name, and cutting off "Blue" leaves the part that the
            // three results share.
            ASSERT_EQ(base.substr(base.size() - 4), "Blue") << base;
            base.resize(base.size() - 4);
            for (const char* channel : {"Green", "Red"}) {
                const MM_IMAGE_HANDLE other = MM_NameToHandle((base + channel).c_str());
                ASSERT_NE(other, 0u) << base + channel;
                // The files of case 12 become res_12g and res_12r beside the blue res_12.
                Keep(other, id + char(std::tolower(channel[0])));
                // Deleted at once, so that a later case looking for the same name cannot meet this
                // one.
                Delete(other);
            }
        }
        // An empty suffix is written as "-", as the fields are separated by blanks and an empty
        // one would vanish.
        cases_ << id << " " << op << " " << mode << " " << (suffix.empty() ? "-" : suffix) << " "
               << dim << " " << range << " " << name << " " << MM_GetImageType(result) << " "
               << SizesText(result) << "\n";
        Delete(result);
    }

    void Keep(MM_IMAGE_HANDLE result, const std::string& id) {
        testsupport::writeFile(dir_ + "/res_" + id + ".bin", ReadAll(result));
        testsupport::writeFile(dir_ + "/res_" + id + "_stamps.bin", StampsOf(result));
    }

    // The operations in their forms on one source along one dimension.
    void AllOperations(MM_IMAGE_HANDLE source, const std::string& name, int dim) {
        // The ranges go below, up to and past S, and negative. The mixed spellings such as
        // "average" and "RUNNING" are deliberate input: Case fails on a zero handle, so they must
        // be accepted in any case. One call makes 55 cases.
        const int S = int(MM_GetSize(source, dim));
        for (const char* op : {"Sum", "average"}) {
            for (int range : {2, S + 3})
                Case(source, name, op, "", "Lumped", dim, range);
            for (int range : {2, -1})
                Case(source, name, op, "", "RUNNING", dim, range);
        }
        // A suffix that belongs to Differentiate is put on Sum here, and on the extremes further
        // down; it has to be accepted there too.
        Case(source, name, "SUM", "Signed.Inv", "Lumped", dim, 2);
        for (const char* suffix :
             {"", "Clipped", "Modulus", "Signed", "clipped.inv", "Modulus.Inv", "SIGNED.INV"})
            Case(source, name, "Differentiate", suffix, "Lumped", dim, 2);
        for (const char* suffix : {"", "Signed", "Clipped.Inv"})
            Case(source, name, "Differentiate", suffix, "Running", dim, 1);
        Case(source, name, "Differentiate", "Signed", "Running", dim, 2);
        Case(source, name, "Differentiate", "Clipped", "Lumped", dim, S);
        Case(source, name, "Differentiate", "Modulus", "Running", dim, -5);
        // The range 7 is larger than any S this is called with, and the mode changes with the
        // dimension, so both words are tried.
        Case(source, name, "DeInterlace", "", dim == 2 ? "Lumped" : "Running", dim, 7);
        for (const char* op : {"Brightest", "darkest", "BrightestEncoding", "DarkestEncoding"}) {
            for (int range : {1, 2, S, S + 3})
                Case(source, name, op, "", "Lumped", dim, range);
            for (int range : {2, 3, -1})
                Case(source, name, op, "", "Running", dim, range);
            Case(source, name, op, "Signed.Inv", "Lumped", dim, 2);
        }
    }

    // Closing comes first because it flushes the two lists; Python would otherwise read them cut
    // short.
    void Judge() {
        sources_.close();
        cases_.close();
        const std::string reference = testsupport::readFile(std::string(TARVINE_SOURCE_DIR) +
                                                            "/stackxform/tests/nd_reference.py");
        auto judged = testsupport::runPython(reference, {dir_});
        ASSERT_EQ(judged.exitCode, 0) << judged.err;
        // The count proves that the model saw all the cases, since an empty list would also have
        // no mismatches. The line end in the text keeps "cases 12" from matching "cases 123".
        EXPECT_NE(judged.out.find("cases " + std::to_string(id_) + "\n"), std::string::npos)
            << judged.out;
        EXPECT_NE(judged.out.find("mismatches 0\n"), std::string::npos) << judged.out;
    }

    // The order of these members matters: dir_ is built from work_ and the streams from dir_. On
    // the way out the streams are destroyed before the folder object.
    testsupport::TempDir work_;
    std::string dir_ = work_.path().string();
    std::ofstream sources_{dir_ + "/sources.txt"};
    std::ofstream cases_{dir_ + "/cases.txt"};
    // A fixed seed repeats the same draws in each run. The sources of a test share the generator,
    // so adding or moving one changes the pixels of those after it.
    std::mt19937 random_{61};
    int id_ = 0;
};

// The sizes 5 and 3 are not multiples of 2, so lumped pairs leave a plane over. Six types with two
// dimensions of 55 cases and two single cases each make 672 cases.
TEST_F(StackxformNumpy, RandomStacksOfEveryTypeEqualTheModel) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    const struct {
        const char* name;
        std::int32_t type;
    } kinds[] = {{"bin", MM_8_BIT_BINARY}, {"g8", MM_8_BIT_GREY},     {"g12", MM_12_BIT_GREY},
                 {"g16", MM_16_BIT_GREY},  {"rgb", MM_24_BIT_COLOUR}, {"f32", MM_32_BIT_FLOAT}};
    for (const auto& kind : kinds) {
        const MM_IMAGE_HANDLE source = RandomSource(kind.name, kind.type, Sizes(7, 5, {5, 3, 2}));
        for (int dim : {2, 3})
            AllOperations(source, kind.name, dim);
        // Along a dimension of its own size 1 and past the ones in use.
        Case(source, kind.name, "Sum", "", "Running", 4, 1);
        Case(source, kind.name, "Differentiate", "", "Lumped", 6, 1);
    }
    Judge();
}

TEST_F(StackxformNumpy, LongStacksOfWidePlanesEqualTheModel) {
    // Runs of more planes than are locked at once, than one sweep takes and
    // than are on their way to the store at once, over planes of several
    // pieces of the fold.
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    const struct {
        const char* name;
        std::int32_t type;
    } kinds[] = {{"g16", MM_16_BIT_GREY}, {"rgb", MM_24_BIT_COLOUR}, {"f32", MM_32_BIT_FLOAT}};
    for (const auto& kind : kinds) {
        // Of 67 planes, groups of 20 fill three and leave 7 over, while a running range of 11
        // gives 57 result planes.
        const MM_IMAGE_HANDLE source = RandomSource(kind.name, kind.type, Sizes(301, 233, {67}));
        for (const char* op : {"Brightest", "Darkest"}) {
            for (int range : {67, 20})
                Case(source, kind.name, op, "", "Lumped", 2, range);
            Case(source, kind.name, op, "", "Running", 2, 11);
        }
        Case(source, kind.name, "Differentiate", "Modulus", "Running", 2, 1);
        Case(source, kind.name, "Differentiate", "Clipped.Inv", "Lumped", 2, 3);
    }
    Judge();
}

TEST_F(StackxformNumpy, RealStacksEqualTheModel) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    // The script leaves spe.raw and fluo.raw in dir_, so it has to finish well before the two
    // files are read below.
    auto cut = testsupport::runPython(kRealStacks, {TARVINE_TESTDATA_DIR, dir_});
    ASSERT_EQ(cut.exitCode, 0) << cut.err;
    // Two frames of 128 x 128 and, below, three channels of 421 x 421, which are the arrays the
    // script stacked. With only 2 or 3 planes, several ranges in AllOperations reach or pass the
    // end of the stack.
    const MM_IMAGE_HANDLE spe = MakeND(Sizes(128, 128, {2}), MM_16_BIT_GREY);
    const std::string speBytes = testsupport::readFile(dir_ + "/spe.raw");
    WriteAll(spe, speBytes);
    List("spe", spe, speBytes);
    const MM_IMAGE_HANDLE fluo = MakeND(Sizes(421, 421, {3}), MM_8_BIT_GREY);
    const std::string fluoBytes = testsupport::readFile(dir_ + "/fluo.raw");
    WriteAll(fluo, fluoBytes);
    List("fluo", fluo, fluoBytes);
    AllOperations(spe, "spe", 2);
    AllOperations(fluo, "fluo", 2);
    Judge();
}

} // namespace stacktest
