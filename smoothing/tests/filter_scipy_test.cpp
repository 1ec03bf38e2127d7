// Every filter from 8-, 12-, 16-bit, float and colour sources (random, and
// windows of microscope images) into every result class, judged by
// scipy.ndimage and, for the median, dilation and erosion of 8- and 16-bit
// planes, by OpenCV (filter_reference.py). Each plane is filtered on the
// pixel objects by the export's own step (the median of one integer class
// in its lanes, the result's filter pass otherwise).
#include "filter_plane.h"

#include "pixelfamily/factory.h"

#include "store_session.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace filtertest {

// Windows of real images, cut by tifffile.
const char* const kMicroscopeWindows = R"PY(
import sys, numpy as np, tifffile
src, out, w, h = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
def window(a):
    y0, x0 = (a.shape[0] - h) // 2, (a.shape[1] - w) // 2
    return np.ascontiguousarray(a[y0:y0 + h, x0:x0 + w])
window(tifffile.imread(src + '/scitif/18622000.tif')).astype(np.uint8).tofile(out + '/sci8.bin')
name = '/scitif/TSeries-04142017-1215-1341_Cycle00001_Ch1_000082.ome.tif'
window(tifffile.imread(src + name)).astype('<u2').tofile(out + '/sci16.bin')
)PY";

// Wider than a 64-lane vector of bytes, with a tail.
constexpr int kFilterW = 71, kFilterH = 13;

// Prepares source planes, filters each of them with every filter into every result class, and
// leaves the raw bytes with two text lists in a temporary directory for a Python script to judge.
// Fill makes the random sources and Save writes them, while the microscope windows are cut by a
// script first and loaded from its files. The C++ side compares no pixels itself: it checks the
// script's exit code and the counts it prints.
class FilterScipyTest : public pixeltest::StoreSession {
protected:
    // Float values run from -3000 to 70000, past both ends of the 16-bit range, so integer results
    // have to clamp. A colour pixel is one 24-bit number. About one integer grey pixel in ten is
    // set to the class's maximum, which random draws from 16 bits would seldom hit.
    void Fill(pixelfamily::TImage& img) {
        std::uniform_int_distribution<int> pick(0, 9);
        for (int y = 0; y < img.Height; ++y)
            for (int x = 0; x < img.Width; ++x) {
                double v;
                if (img.Type == MM_32_BIT_FLOAT)
                    v = std::uniform_real_distribution<double>(-3000, 70000)(random_);
                else if (img.Type == MM_24_BIT_COLOUR)
                    v = double(std::uniform_int_distribution<int>(0, 0xFFFFFF)(random_));
                else if (pick(random_) == 0)
                    v = img.MaxValue;
                else
                    v = std::uniform_int_distribution<int>(0, int(img.MaxValue))(random_);
                img.SetPixel(x, y, v);
            }
    }
    // Writes the plane as it lies in memory, LineSize bytes a row from DataStart, including any
    // bytes that pad a row.
    void Save(pixelfamily::TImage& img, const std::string& name) {
        std::ofstream(dir_ + "/" + name + ".bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(img.DataStart), img.LineSize * img.Height);
    }

    testsupport::TempDir work_;
    // Initialised from work_, so it must stay declared after it.
    std::string dir_ = work_.path().string();
    std::mt19937 random_{42};
};

TEST_F(FilterScipyTest, EveryFilterSourceAndResultClassEqualsScipy) {
    TARVINE_REQUIRE_PYTHON_MODULE("scipy");
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    TARVINE_REQUIRE_PYTHON_MODULE("cv2");
    auto cut = testsupport::runPython(kMicroscopeWindows,
                                      {testsupport::testData("tiff").string(), dir_,
                                       std::to_string(kFilterW), std::to_string(kFilterH)});
    ASSERT_EQ(cut.exitCode, 0) << cut.err;

    // real marks the rows loaded from a cut window; the others are filled at random. The name is
    // also the file name, shared with both scripts.
    const struct {
        const char* name;
        ImageType type;
        bool real;
    } sourceRows[] = {{"g8", MM_8_BIT_GREY, false},     {"g12", MM_12_BIT_GREY, false},
                      {"g16", MM_16_BIT_GREY, false},   {"f32", MM_32_BIT_FLOAT, false},
                      {"rgb", MM_24_BIT_COLOUR, false}, {"sci8", MM_8_BIT_GREY, true},
                      {"sci16", MM_16_BIT_GREY, true}};
    std::ofstream images(dir_ + "/images.txt");
    std::ofstream cases(dir_ + "/cases.txt");
    // The map goes through its sources by name, so case numbers follow that order (f32, g12, g16,
    // g8, ..) and not the table's.
    std::map<std::string, std::unique_ptr<pixelfamily::TImage>> sources;
    for (const auto& row : sourceRows) {
        auto img = pixelfamily::CreatePolymorphicImage(create(kFilterW, kFilterH, 1, row.type));
        ASSERT_TRUE(img);
        if (row.real) {
            const std::string bytes = testsupport::readFile(dir_ + "/" + row.name + ".bin");
            // Guards the copy below and shows that the rows have no padding, since the script
            // writes its pixels without gaps.
            ASSERT_EQ(bytes.size(), std::size_t(img->LineSize * img->Height)) << row.name;
            std::memcpy(img->DataStart, bytes.data(), bytes.size());
        } else {
            Fill(*img);
            Save(*img, row.name);
        }
        images << row.name << " " << row.type << " " << kFilterW << " " << kFilterH << "\n";
        sources[row.name] = std::move(img);
    }
    int id = 0;
    for (ImageType type : {MM_8_BIT_BINARY, MM_8_BIT_GREY, MM_12_BIT_GREY, MM_16_BIT_GREY,
                           MM_24_BIT_COLOUR, MM_32_BIT_FLOAT}) {
        // One result object serves all cases of its class, so each plane must be written out
        // before the next filter overwrites it.
        auto result = pixelfamily::CreatePolymorphicImage(create(kFilterW, kFilterH, 1, type));
        ASSERT_TRUE(result);
        for (const auto& [name, source] : sources) {
            for (int filter = 0; filter < 11; ++filter) {
                ASSERT_EQ(result->SetFilterType(filter), 1);
                ASSERT_EQ(smoothing::FilterPlane(*result, *source), 1);
                std::ofstream(dir_ + "/got_" + std::to_string(id) + ".bin", std::ios::binary)
                    .write(reinterpret_cast<const char*>(result->DataStart),
                           result->LineSize * result->Height);
                // The number goes up only after the result's file has been named with it, so list
                // and file agree.
                cases << id++ << " " << name << " " << filter << " " << type << "\n";
            }
        }
    }
    // Closed before the script starts, as buffered lines might otherwise not be in the files yet.
    images.close();
    cases.close();
    const std::string reference = testsupport::readFile(std::string(TARVINE_SOURCE_DIR) +
                                                        "/smoothing/tests/filter_reference.py");
    auto judged = testsupport::runPython(reference, {dir_});
    ASSERT_EQ(judged.exitCode, 0) << judged.err;
    // 6 classes, 7 sources and 11 filters make 462 cases. Without this count, a script that judged
    // too few could still report no mismatches.
    EXPECT_NE(judged.out.find("cases " + std::to_string(id) + "\n"), std::string::npos)
        << judged.out;
    EXPECT_NE(judged.out.find("mismatches 0\n"), std::string::npos) << judged.out;
    // Median, dilation and erosion on the four 8- and 16-bit grey sources (g8, g16, sci8, sci16)
    // make 3 * 4 = 12.
    EXPECT_NE(judged.out.find("cv2 12\n"), std::string::npos) << judged.out;
}

} // namespace filtertest
