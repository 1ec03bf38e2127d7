// Princeton SPE files: real samples against numpy reads of their frames at
// offset 4100 (and pims' own frames), synthetic files of every data type,
// the names, the percentages, and hostile headers with their codes.
#include "camera_test_support.h"
#include "last_error.h"
#include "open_types.h"
#include "spe_file.h"

#include "imgio/imgio.h"
#include "platform/msgbox_script.h"

#include "testsupport/disk_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace spetest {

namespace fs = std::filesystem;
using cameratest::allPlanes;
using cameratest::expectedPlanes;
using cameratest::makeFixture;

// The fixture clears the last error before a test, so that a code checked later comes from the
// test's own reads and not from an earlier test.
class SpeFiles : public testsupport::DiskStoreTest {
protected:
    void SetUp() override {
        DiskStoreTest::SetUp();
        imgio::resetLastError();
    }

    // numpy's frames of the file at 4100, each turned upside down, as bytes.
    std::string numpyFrames(const fs::path& file, const char* dtype, uint32_t w, uint32_t h,
                            uint32_t frames) {
        // The same scratch file is overwritten by a later call, which is fine because its bytes
        // are returned before then. Reversing the middle axis turns the rows of a frame over and
        // leaves the order of the frames alone. A file too short for w x h x frames makes reshape
        // fail, and so gives a bad exit code.
        const fs::path out = dir_ / "numpy.bin";
        const auto r = testsupport::runPython(
            "import numpy as np, sys\n"
            "w, h, n = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])\n"
            "d = np.fromfile(sys.argv[1], dtype=sys.argv[2], offset=4100, count=w*h*n)\n"
            "open(sys.argv[6], 'wb').write(d.reshape(n, h, w)[:, ::-1, :].tobytes())\n",
            {file.string(), dtype, std::to_string(w), std::to_string(h), std::to_string(frames),
             out.string()});
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a string cannot do.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return testsupport::readFile(out);
    }
};

TEST_F(SpeFiles, PimsFramesAreTheStoredOracleUpsideDown) {
    const fs::path file = testsupport::testData("spe/pims/spestack_test.spe");
    // Five frames of 128 x 128 pixels at two bytes each are 163840 bytes, so the file must be
    // 167940 bytes long. Any other length would mean the offset or the shape used below is wrong.
    EXPECT_EQ(fs::file_size(file), 4100u + 5 * 128 * 128 * 2)
        << "the pixels start at 4100, the header's real size";
    const MM_IMAGE_HANDLE image = imgio::ReadPI(file.c_str());
    ASSERT_NE(image, 0u);
    EXPECT_EQ(MM_GetImageType(image), MM_16_BIT_GREY);
    EXPECT_EQ(MM_GetWidth(image), 128u);
    EXPECT_EQ(MM_GetHeight(image), 128u);
    const fs::path out = dir_ / "oracle.bin";
    // Stored arrays are compared for the first two frames. Each is flipped, since the image holds
    // its rows bottom up, and converted to little-endian 16 bits so that the comparison is byte
    // for byte whatever type the array was saved with.
    for (uint32_t frame = 0; frame < 2; ++frame) {
        const auto r = testsupport::runPython(
            "import numpy as np, sys\n"
            "open(sys.argv[2], 'wb').write(np.flipud(np.load(sys.argv[1])).astype('<u2')"
            ".tobytes())\n",
            {testsupport::testData("spe/pims/spestack_test_frame" + std::to_string(frame) + ".npy")
                 .string(),
             out.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(cameratest::planeBytes(image, frame), testsupport::readFile(out))
            << "frame " << frame;
    }
    // All five frames, this time against numpy's reading of the SPE file itself, which also covers
    // the three with no stored array compared above.
    EXPECT_EQ(allPlanes(image, 5), numpyFrames(file, "<u2", 128, 128, 5));
    EXPECT_EQ(imgio::lastErrorCode(), 0);
}

TEST_F(SpeFiles, OtherSamplesEqualNumpyAt4100) {
    // The shapes differ on purpose: a stack of two frames, a float spectrum a single row high, and
    // a region of 705 x 638, where exchanging width and height would show.
    const struct {
        const char* file;
        int32_t type;
        const char* dtype;
        uint32_t w, h, frames;
    } samples[] = {
        {"spe/sdt-python/test_000_.SPE", MM_16_BIT_GREY, "<u2", 32, 32, 2},
        {"spe/spe2py/one_dimensional_spectrum.spe", MM_32_BIT_FLOAT, "<f4", 1024, 1, 1},
        {"spe/spe2py/small_roi.spe", MM_16_BIT_GREY, "<u2", 705, 638, 1},
    };
    for (const auto& s : samples) {
        SCOPED_TRACE(s.file);
        const fs::path file = testsupport::testData(s.file);
        const MM_IMAGE_HANDLE image = imgio::ReadPI(file.c_str());
        ASSERT_NE(image, 0u);
        EXPECT_EQ(MM_GetImageType(image), s.type);
        EXPECT_EQ(MM_GetWidth(image), s.w);
        EXPECT_EQ(MM_GetHeight(image), s.h);
        // Dimension 2 counts the frames, and a file with a single frame reports 1 there.
        EXPECT_EQ(MM_GetSize(image, 2), s.frames);
        EXPECT_EQ(allPlanes(image, s.frames), numpyFrames(file, s.dtype, s.w, s.h, s.frames));
        char name[256];
        EXPECT_STREQ(MM_GetName(image, name), file.c_str());
        EXPECT_TRUE(cameratest::isGreyRampFrom(cameratest::lutOf(image), 0));
        MM_DeleteImage(image);
    }
}

TEST_F(SpeFiles, EveryDataTypeWithNamesAndPercentages) {
    // Static, so that the progress callbacks below can reach the lists without capturing anything.
    // Being static they also keep their contents from one data type to the next, which is why the
    // loop clears them.
    static std::vector<int> percents;
    static std::vector<std::string> texts;
    FM_RegisterProgressFunctions(
        [](const char* t, void*) -> int32_t {
            texts.emplace_back(t);
            return 0;
        },
        [](int16_t p, void*) -> int32_t {
            percents.push_back(p);
            return 0;
        });
    // Types 2 and 3 both become 16 bit grey, so the image type alone cannot tell them apart; the
    // comparison of the planes checks their pixels.
    const struct {
        int type;
        int32_t imageType;
    } types[] = {
        {0, MM_32_BIT_FLOAT}, {1, MM_32_BIT_GREY}, {2, MM_16_BIT_GREY}, {3, MM_16_BIT_GREY}};
    for (const auto& t : types) {
        SCOPED_TRACE(t.type);
        percents.clear();
        texts.clear();
        const fs::path file = dir_ / ("type" + std::to_string(t.type) + ".spe");
        makeFixture(file, R"({"format":"spe","width":9,"height":7,"frames":4,"type":)" +
                              std::to_string(t.type) +
                              R"(,"dim0":"Wavelength in nanometres","dim1":"y","grey":"Counts"})");
        const MM_IMAGE_HANDLE image = imgio::ReadPI(file.c_str());
        ASSERT_NE(image, 0u);
        EXPECT_EQ(MM_GetImageType(image), t.imageType);
        EXPECT_EQ(allPlanes(image, 4), expectedPlanes(file));
        // The whole sequence for four frames is fixed, with 20 reported twice and no closing 100.
        // A change in when the reader reports progress has to change this list too.
        EXPECT_EQ(percents, (std::vector<int>{0, 20, 20, 40, 60, 80}));
        EXPECT_EQ(texts, (std::vector<std::string>{"Reading PI file"}));
        char text[256];
        // The name written is "Wavelength in nanometres"; the first 15 characters end after the
        // first n of the last word. The shorter names come back whole.
        EXPECT_STREQ(MM_GetDimName(image, 0, text), "Wavelength in n") << "cut to 15";
        EXPECT_STREQ(MM_GetDimName(image, 1, text), "y");
        EXPECT_STREQ(MM_GetGname(image, text), "Counts");
        MM_DeleteImage(image);
    }
    // The callbacks stay registered across reads, so they are removed here to keep later tests
    // from reporting into these lists.
    FM_RegisterProgressFunctions(nullptr, nullptr);
}

// Planes go to the store on writer threads while the reader goes on; an
// image deleted while its planes are read fails the read with the lock
// code, leaves no image, and a second read in a row is whole.
TEST_F(SpeFiles, AnImageDeletedWhileReadFailsTheReadAndLeavesNoImage) {
    platform::MessageBoxScript boxes; // a deletion that meets a write in progress may warn
    const fs::path file = dir_ / "deleted.spe";
    makeFixture(file, R"({"format":"spe","width":64,"height":48,"frames":12,"type":3})");
    // The callback captures nothing, so the path and the flag it needs are static, and both are
    // set anew before the read.
    static std::string deletedPath;
    static bool deleted;
    deletedPath = file.string();
    deleted = false;
    // This runs inside ReadPI, before the read has returned a handle. The image is therefore
    // looked up by its file's path, under which the store already knows it. Waiting for 50 percent
    // places the deletion in the middle of the planes, and the flag keeps later reports from
    // trying again.
    FM_RegisterProgressFunctions(nullptr, [](int16_t p, void*) -> int32_t {
        if (p < 50 || deleted)
            return 0;
        const MM_IMAGE_HANDLE image = MM_NameToHandle(deletedPath.c_str());
        // A writer may hold the image for a moment: the deletion is retried.
        for (int attempt = 0; attempt < 2000 && !deleted; ++attempt) {
            deleted = MM_DeleteImage(image) == 1;
            if (!deleted)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The same answer as in the callbacks of the test above, whose reads complete, so the
        // failure expected below comes from the missing image and not from the callback.
        return 0;
    });
    imgio::resetLastError();
    EXPECT_EQ(imgio::ReadPI(file.c_str()), 0u);
    FM_RegisterProgressFunctions(nullptr, nullptr);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(imgio::lastErrorCode(), 0x706) << imgio::lastErrorText();
    // Looked up both by name and as the first image of the store, so that a leftover under another
    // name would be found too.
    EXPECT_EQ(MM_NameToHandle(file.c_str()), 0u);
    EXPECT_EQ(MM_GetImageHandle(0), 0u) << "no image is left";

    // Cleared again, so that the 0x706 of the failed read cannot be taken for a result of the
    // second one.
    imgio::resetLastError();
    const MM_IMAGE_HANDLE again = imgio::ReadPI(file.c_str());
    ASSERT_NE(again, 0u);
    EXPECT_EQ(imgio::lastErrorCode(), 0);
    EXPECT_EQ(allPlanes(again, 12), expectedPlanes(file));
    MM_DeleteImage(again);
}

TEST_F(SpeFiles, HostileFilesGiveTheirCodeAndNoImage) {
    platform::MessageBoxScript boxes; // the store's warnings about sizes it refuses
    // The fields shared by most rows, without braces; a row adds its own fields and closes the
    // object. One frame is 6 x 5 x 2 = 60 bytes and one row 12.
    const std::string plain = R"("format":"spe","width":6,"height":5,"type":3)";
    // The number after "cut" is the length left of the file. A cut at 4200 leaves 100 bytes, one
    // frame and 40 bytes of the next; 4112 leaves exactly one row, which is still enough to read.
    // At 4100 no pixel is left and the code is 0x702, as for a cut header or a zero dimension. An
    // unknown data type gives 0x704. 2^31 frames are written as the negative number they make in a
    // signed 32 bit field and give 0x702, while 2^31 - 1 stays positive and ends in 0x705.
    const struct {
        const char* what;
        std::string recipe;
        int32_t code; // 0: the image is read, zeros where the file ends
    } cases[] = {
        {"pixels cut", "{" + plain + R"(,"frames":3,"cut":4200})", 0},
        {"frames beyond the file", "{" + plain + R"(,"frames":4,"stored_frames":2})", 0},
        {"header only", "{" + plain + R"(,"frames":2,"cut":4100})", 0x702},
        {"first row only", "{" + plain + R"(,"frames":2,"cut":4112})", 0},
        {"header cut", "{" + plain + R"(,"frames":1,"cut":4099})", 0x702},
        {"empty", "{" + plain + R"(,"frames":1,"cut":0})", 0x702},
        {"data type 5", R"({"format":"spe","width":6,"height":5,"frames":1,"type":5})", 0x704},
        {"data type -1", R"({"format":"spe","width":6,"height":5,"frames":1,"type":-1})", 0x704},
        {"width 0", R"({"format":"spe","width":0,"height":5,"frames":1,"type":3})", 0x702},
        {"height 0", R"({"format":"spe","width":6,"height":0,"frames":1,"type":3})", 0x702},
        {"no frames", "{" + plain + R"(,"frames":0})", 0x702},
        {"2^31 frames", "{" + plain + R"(,"frames":-2147483648,"stored_frames":1})", 0x702},
        {"2^31 - 1 frames", "{" + plain + R"(,"frames":2147483647,"stored_frames":1})", 0x705},
        // 16 GiB declared by a file that holds no row of it: refused before
        // the store is asked.
        {"65535 x 65535 float",
         R"({"format":"spe","width":65535,"height":65535,"frames":1,"type":0,"stored_frames":0})",
         0x702},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        imgio::resetLastError();
        const fs::path file = dir_ / (std::string(c.what) + ".spe");
        makeFixture(file, c.recipe);
        const MM_IMAGE_HANDLE image = imgio::ReadPI(file.c_str());
        EXPECT_EQ(imgio::lastErrorCode(), c.code) << imgio::lastErrorText();
        if (c.code != 0) {
            EXPECT_EQ(image, 0u);
            // Beyond the handle 0, no partly built image may remain in the store under the file's
            // name.
            EXPECT_EQ(MM_NameToHandle(file.c_str()), 0u);
            continue;
        }
        ASSERT_NE(image, 0u);
        // The frame count comes from the image, and the planes are compared as whole strings, so
        // an image with fewer frames than expected would differ in length and fail.
        EXPECT_EQ(allPlanes(image, MM_GetSize(image, 2)), expectedPlanes(file));
        MM_DeleteImage(image);
    }
    imgio::resetLastError();
    // A file that does not exist has its own code, 0x701, apart from the 0x702 of a file that is
    // there but too short.
    const fs::path missing = dir_ / "missing.spe";
    EXPECT_EQ(imgio::ReadPI(missing.c_str()), 0u);
    EXPECT_EQ(imgio::lastErrorCode(), 0x701);
    imgio::resetLastError();
    makeFixture(dir_ / "five.spe", R"({"format":"spe","width":2,"height":2,"frames":1,"type":5})");
    // The handle is ignored, since the table above already covers this data type. What counts here
    // is the text: the function's name, a line break, and the file's name without its directory.
    imgio::ReadPI((dir_ / "five.spe").c_str());
    EXPECT_EQ(imgio::lastErrorText(), "ReadPI\nFile 'five.spe' is not a PI file");
}

TEST_F(SpeFiles, FilesReadInARowHoldOnlyTheirOwnFrames) {
    // Frames built in memory a read before used: the cut file's missing
    // bytes must read as zero, not as the whole file's pixels.
    const std::string shape = R"("format":"spe","width":64,"height":16,"frames":3,"type":3)";
    const fs::path whole = dir_ / "whole.spe";
    const fs::path cut = dir_ / "cut.spe";
    makeFixture(whole, "{" + shape + "}");
    // The pixels should take 64 x 16 x 2 x 3 = 6144 bytes, and the cut leaves 5000 - 4100 = 900,
    // less than half of the first frame. The rest of that frame and the two after it must be zero.
    makeFixture(cut, "{" + shape + R"(,"seed":9,"cut":5000})");
    // The order matters: the whole file goes first, so that its pixels are what a reused buffer
    // would still hold when the cut file is read. The first image is compared after both reads,
    // which also shows that the second left it alone.
    const MM_IMAGE_HANDLE first = imgio::ReadPI(whole.c_str());
    const MM_IMAGE_HANDLE second = imgio::ReadPI(cut.c_str());
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(allPlanes(first, 3), expectedPlanes(whole));
    EXPECT_EQ(allPlanes(second, 3), expectedPlanes(cut));
}

TEST_F(SpeFiles, TheOpenRoadsReadTheWholeFile) {
    // Compares the function pointer in the table's row itself, so the general opening calls below
    // are known to lead to ReadPI.
    EXPECT_EQ(imgio::openTypeRow(FM_OPEN_PI).whole, &imgio::ReadPI);
    const fs::path file = dir_ / "copy.spe";
    fs::copy_file(testsupport::testData("spe/sdt-python/test_000_.SPE"), file);
    FM_FILE_RECORD record{};
    // The record starts as zeros and the copy stops one short of the field, so the name stays
    // terminated even if the path were too long.
    std::strncpy(record.FileName, file.c_str(), sizeof record.FileName - 1);
    EXPECT_EQ(identify_file_format(&record), FM_OPEN_PI);
    const MM_IMAGE_HANDLE image = FM_ReadImage(&record);
    ASSERT_NE(image, 0u);
    EXPECT_EQ(MM_GetSize(image, 2), 2u);
    // Deleted before the second read, so that the slice call has to produce an image of its own.
    MM_DeleteImage(image);
    MM_VECTOR position{};
    // Asks for the plane at index 1, yet the image returned must hold both frames.
    position.Position[2] = 1;
    const MM_IMAGE_HANDLE whole = FM_ReadImageSlice(&record, &position);
    ASSERT_NE(whole, 0u) << "the slice road reads the whole file";
    EXPECT_EQ(MM_GetSize(whole, 2), 2u);
}

} // namespace spetest
