// ReadVQF over files of the camera-file library's writer: one image per
// present source, binning, cycle-time stamps, the error texts of every code
// reached by fault injection, the size checks, aborts and the one box.
#include "file_progress.h"
#include "imgio/imgio.h"
#include "imgio/imgio_open.h"
#include "open_types.h"
#include "vqf_reader.h"

#include "platform/msgbox_script.h"
#include "testsupport/disk_store.h"
#include "tonecompat/tonecompat.h"
#include "vqffileio/vqf_writer.h"
#include "vqffileio/vqffileio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vqfreadertest {

namespace fs = std::filesystem;
using vqffileio::vqfCountingSource;
using vqffileio::VqfFileSpec;

// The count is a function-local static returned by reference, so a test resets it by plain
// assignment. It outlives a test and a read, so it must be set to 0 before each read whose queries
// are counted.
int& vqfAbortCalls() {
    static int calls = 0;
    return calls;
}
// At 0 no call aborts, because the count is raised before the comparison and so starts at 1.
int& vqfAbortAtCall() {
    static int at = 0;
    return at;
}
// Counts first and compares second: with the mark at 4, calls 1 to 3 answer 0, call 4 answers 1
// and later calls answer 0 again.
int32_t vqfAbortAnswer() {
    return ++vqfAbortCalls() == vqfAbortAtCall() ? 1 : 0;
}
// Answers 2, which is true as a condition but is not 1. A reader that tested for nonzero instead
// of for exactly 1 would abort on it.
int32_t vqfAbortNotExactlyOne() {
    ++vqfAbortCalls();
    return 2;
}

// Injected faults, progress counters and the abort function are set through free functions and not
// held by the fixture, so they would carry over between tests run in one process. The fixture
// clears them around every test, and the helpers check after each box-showing read that no file
// stays loaded.
class VqfReader : public testsupport::DiskStoreTest {
protected:
    void SetUp() override {
        DiskStoreTest::SetUp();
        VQFIO_TestClearFaults();
        imgio::ClearFileProgress();
    }
    // The abort function must be unregistered here, or a later test's reads would still call it
    // and could be stopped at the marked call.
    void TearDown() override {
        VQFIO_TestClearFaults();
        FM_RegisterProgressAbortFunction(nullptr);
        DiskStoreTest::TearDown();
    }

    // A failed write is reported without ending the test, as a helper with a return value cannot
    // use the ASSERT forms. The default name must keep the stem "run1", because named() builds the
    // expected image names from it. Writing twice under one name reuses the path.
    std::string write(const VqfFileSpec& recipe, const std::string& name = "run1.vqf") {
        const fs::path path = dir_.path() / name;
        EXPECT_TRUE(vqffileio::writeVqfFile(path.string(), recipe));
        return path.string();
    }

    // The directory part of the test's files, as image names begin.
    std::string named(const std::string& suffix) const {
        // For example, "_signal.VQF" gives the test directory followed by run1_signal.VQF.
        return (dir_.path() / ("run1" + suffix)).string();
    }

    // The two sources differ in every size, so a mix-up shows: the signal has 6 x 4 = 24 pixels in
    // 3 frames, the reference 5 x 2 = 10 pixels in 2 frames. Several tests rely on these numbers
    // and on the signal being read first. The cycle times are in seconds, so 0.1 becomes 100 ms
    // per frame.
    static VqfFileSpec signalAndReference() {
        VqfFileSpec recipe;
        recipe.sources.push_back(vqfCountingSource(VQFIO_SOURCE_SIGNAL, 6, 4, 3));
        recipe.sources.push_back(vqfCountingSource(VQFIO_SOURCE_REFERENCE, 5, 2, 2));
        recipe.properties.push_back(
            {VQFIO_SOURCE_SIGNAL, VQFIO_PROPERTY_DOUBLE, "TarvineCycleTime", "0.1"});
        recipe.properties.push_back(
            {VQFIO_SOURCE_REFERENCE, VQFIO_PROPERTY_DOUBLE, "TarvineCycleTime", "0.5"});
        return recipe;
    }

    // Reads with every box recorded; the progress counters are clear after.
    MM_IMAGE_HANDLE read(const std::string& path) {
        // Goes through the entry that shows the box. Tests that need the collected texts without a
        // box call readVqfFile instead.
        const MM_IMAGE_HANDLE image = imgio::ReadVQF(path.c_str());
        EXPECT_EQ(imgio::fileProgress().FileCount, 0);
        // Only the returned code is checked: the read must leave no file loaded in the library,
        // whether it succeeded or failed.
        int32_t loaded = 1;
        EXPECT_EQ(VQFIO_IsLoaded(&loaded), VQFIO_FILE_NOT_LOADED);
        return image;
    }

    // Reads the two-dimensional leaf at position j of the third dimension. The buffer takes its
    // length from the image, so comparing the result with written() checks the pixel count as well
    // as the values.
    static std::vector<float> frame(MM_IMAGE_HANDLE image, uint32_t j) {
        std::vector<float> values(MM_GetLeafSize(image) / sizeof(float));
        MM_VECTOR at{};
        at.Position[2] = j;
        EXPECT_EQ(MM_ReadBufferFromLeaf(image, at, values.data(),
                                        uint32_t(values.size() * sizeof(float))),
                  1);
        return values;
    }
    // The frames of a source lie one after another in its pixels. Frame 1 of the 24-pixel signal
    // is therefore the range from 24 up to, but not including, 48.
    static std::vector<float> written(const vqffileio::VqfSourceSpec& s, uint32_t j) {
        return {s.pixels.begin() + j * s.framePixels, s.pixels.begin() + (j + 1) * s.framePixels};
    }
    // The time of a frame is kept in element 0 of SpatialPosition, in milliseconds. The other
    // seven elements must stay zero, which is checked on every call.
    static double stamp(MM_IMAGE_HANDLE image, uint32_t j) {
        MM_STAMP s{};
        MM_VECTOR at{};
        at.Position[2] = j;
        EXPECT_EQ(MM_GetStamp(image, &s, at), 1);
        for (int d = 1; d < 8; ++d)
            EXPECT_EQ(s.SpatialPosition[d], 0.0);
        return s.SpatialPosition[0];
    }
    // Takes the getter as a parameter, so dimension names and units are fetched through the same
    // code. The zeroed buffer reads as an empty string if the getter writes nothing.
    static std::string text(MM_IMAGE_HANDLE image, char* (*get)(MM_IMAGE_HANDLE, int32_t, char*),
                            int32_t d) {
        char out[256] = {};
        get(image, d, out);
        return out;
    }
    static std::string nameOf(MM_IMAGE_HANDLE image) {
        char out[260] = {};
        MM_GetName(image, out);
        return out;
    }

    // Records the boxes shown during one test. The list grows over several reads, so the size
    // checked after a second read includes the box of the first.
    platform::MessageBoxScript script_;
};

TEST_F(VqfReader, EachPresentSourceBecomesAnImageAndTheLastIsReturned) {
    // A float image with only the default header supplies the mapping limits to compare against.
    // It is deleted before the read.
    const MM_IMAGE_HANDLE plain = create(2, 2, MM_32_BIT_FLOAT);
    ASSERT_NE(plain, 0u);
    MM_CopyDefHeader(plain);
    const std::pair defaultMap(MM_GetMapMin(plain), MM_GetMapMax(plain));
    MM_DeleteImage(plain);

    const VqfFileSpec recipe = signalAndReference();
    const MM_IMAGE_HANDLE reference = read(write(recipe));
    ASSERT_NE(reference, 0u);
    EXPECT_TRUE(script_.Shown().empty());
    EXPECT_EQ(nameOf(reference), named("_reference.VQF"));
    // The read returns only the last source's image, so the signal's image has to be found by its
    // name.
    const MM_IMAGE_HANDLE signal = MM_NameToHandle(named("_signal.VQF").c_str());
    ASSERT_NE(signal, 0u);

    for (const auto& [image, src] :
         {std::pair{signal, recipe.sources[0]}, {reference, recipe.sources[1]}}) {
        EXPECT_EQ(MM_GetImageType(image), MM_32_BIT_FLOAT);
        // lastColumn and lastRow are inclusive indices, hence the added one: a signal 6 pixels
        // wide has lastColumn 5. Without binning this is also the image width.
        EXPECT_EQ(MM_GetSize(image, 0), src.lastColumn + 1);
        EXPECT_EQ(MM_GetSize(image, 1), src.lastRow + 1);
        EXPECT_EQ(MM_GetSize(image, 2), src.frames);
        for (int d = 3; d < 10; ++d)
            EXPECT_EQ(MM_GetSize(image, d), 1u);
        const char* names[3] = {"x", "y", "Time"};
        const char* units[3] = {"um", "um", "ms"};
        for (int d = 0; d < 3; ++d) {
            EXPECT_EQ(text(image, MM_GetDimName, d), names[d]);
            EXPECT_EQ(text(image, MM_GetUnits, d), units[d]);
            EXPECT_DOUBLE_EQ(MM_GetResolution(image, d), 1.0);
            EXPECT_DOUBLE_EQ(MM_GetOrigin(image, d), 0.0);
        }
        RGBQUAD lut[256];
        ASSERT_NE(MM_GetLUT(image, lut), nullptr);
        // Both ends and one entry between them stand for the whole grey ramp.
        for (int i : {0, 77, 255}) {
            EXPECT_EQ(lut[i].rgbBlue, i);
            EXPECT_EQ(lut[i].rgbGreen, i);
            EXPECT_EQ(lut[i].rgbRed, i);
        }
        // Compares every frame, so a frame stored at another position or taken from the other
        // source would show.
        for (uint32_t j = 0; j < src.frames; ++j)
            EXPECT_EQ(frame(image, j), written(src, j)) << j;
        // The display mapping was set from frame 0: later frames hold 1000
        // and more.
        EXPECT_NE(std::pair(MM_GetMapMin(image), MM_GetMapMax(image)), defaultMap);
        EXPECT_LE(MM_GetMapMin(image), MM_GetMapMax(image));
        EXPECT_LT(MM_GetMapMax(image), 1000.0);
    }
    // Reading the file again makes images of unique names.
    const MM_IMAGE_HANDLE again = read(write(recipe));
    ASSERT_NE(again, 0u);
    // The images of the first read still exist and hold the plain names, so the second reference
    // image has to be named differently.
    EXPECT_NE(nameOf(again), named("_reference.VQF"));
}

TEST_F(VqfReader, BinningDividesTheSensorAreaAndSetsTheResolution) {
    VqfFileSpec recipe;
    recipe.sources.push_back(vqfCountingSource(VQFIO_SOURCE_BACKGROUND, 256, 256, 2, 2));
    // Makes sure that the source really covers 512 sensor columns: (511 + 1) / 2 = 256 image
    // columns. Without this the sizes below would prove nothing about the division.
    ASSERT_EQ(recipe.sources[0].lastColumn, 511u);
    const MM_IMAGE_HANDLE image = read(write(recipe));
    ASSERT_NE(image, 0u);
    EXPECT_EQ(nameOf(image), named("_background.VQF"));
    EXPECT_EQ(MM_GetSize(image, 0), 256u);
    EXPECT_EQ(MM_GetSize(image, 1), 256u);
    // One image pixel spans two sensor pixels, so x and y get the binning factor as resolution,
    // while the time axis keeps 1.0.
    EXPECT_DOUBLE_EQ(MM_GetResolution(image, 0), 2.0);
    EXPECT_DOUBLE_EQ(MM_GetResolution(image, 1), 2.0);
    EXPECT_DOUBLE_EQ(MM_GetResolution(image, 2), 1.0);
    EXPECT_EQ(frame(image, 1), written(recipe.sources[0], 1));
}

TEST_F(VqfReader, FramesAreStampedFromTheSignalSourcesCycleTime) {
    // Each case varies the property's declared type, its text or the source that owns it. A step
    // of 0 means that the frames get no time.
    struct Case {
        const char* what;
        int32_t type;
        const char* value;
        uint32_t propertySource;
        double step; // ms per frame
    };
    // The single-precision row computes its expectation from 0.1f, because that value widened to
    // double is slightly more than 0.1 and the comparison below is exact. In the leading-blank row
    // the number is read up to the "s": 0.025 s gives 25 ms.
    const std::vector<Case> cases = {
        {"double", VQFIO_PROPERTY_DOUBLE, "0.1", VQFIO_SOURCE_SIGNAL, 100.0},
        {"single", VQFIO_PROPERTY_FLOAT, "0.1", VQFIO_SOURCE_SIGNAL, double(0.1f) * 1000.0},
        {"text type", VQFIO_PROPERTY_TEXT, "0.1", VQFIO_SOURCE_SIGNAL, 0.0},
        {"leading blank", VQFIO_PROPERTY_DOUBLE, " 2.5e-2s", VQFIO_SOURCE_SIGNAL, 25.0},
        {"no number", VQFIO_PROPERTY_DOUBLE, "fast", VQFIO_SOURCE_SIGNAL, 0.0},
        // The type is asked of the source read, so a reference-only
        // property gives the signal source no stamps.
        {"reference only", VQFIO_PROPERTY_DOUBLE, "0.1", VQFIO_SOURCE_REFERENCE, 0.0},
    };
    for (const Case& c : cases) {
        VqfFileSpec recipe;
        recipe.sources.push_back(vqfCountingSource(VQFIO_SOURCE_SIGNAL, 3, 2, 3));
        recipe.properties.push_back({c.propertySource, c.type, "TarvineCycleTime", c.value});
        const MM_IMAGE_HANDLE image = read(write(recipe, std::string("c_") + c.what + ".vqf"));
        ASSERT_NE(image, 0u) << c.what;
        // Frame j is stamped with j times the step, counted from 0: a step of 25 gives 0, 25 and
        // 50. EXPECT_EQ compares the doubles without tolerance, so the expected value must be
        // formed by the same arithmetic.
        for (uint32_t j = 0; j < 3; ++j)
            EXPECT_EQ(stamp(image, j), c.step * j) << c.what << " " << j;
    }
    EXPECT_TRUE(script_.Shown().empty());

    // Every source takes the signal source's value, under its own type.
    VqfFileSpec recipe;
    // The signal has a single frame and the live source three, so the stamps checked below can
    // only belong to the live image.
    recipe.sources.push_back(vqfCountingSource(VQFIO_SOURCE_SIGNAL, 3, 2, 1));
    recipe.sources.push_back(vqfCountingSource(VQFIO_SOURCE_LIVE, 3, 2, 3));
    recipe.properties.push_back(
        {VQFIO_SOURCE_SIGNAL, VQFIO_PROPERTY_DOUBLE, "TarvineCycleTime", "0.2"});
    recipe.properties.push_back(
        {VQFIO_SOURCE_LIVE, VQFIO_PROPERTY_DOUBLE, "TarvineCycleTime", "9"});
    const MM_IMAGE_HANDLE live = read(write(recipe, "live.vqf"));
    ASSERT_NE(live, 0u);
    // Frame 2 gets 0.2 x 1000 x 2 = 400 ms. The live source's own value of 9 would give 18000.
    EXPECT_EQ(stamp(live, 2), 0.2 * 1000.0 * 2);
}

TEST_F(VqfReader, NoSourcePresentShowsAnEmptyErrorBox) {
    VqfFileSpec recipe;
    // The source is described in the recipe but marked as not present, so the file can be read and
    // yet yields no image.
    auto absent = vqfCountingSource(VQFIO_SOURCE_SIGNAL, 2, 2, 1);
    absent.present = false;
    recipe.sources.push_back(absent);
    EXPECT_EQ(read(write(recipe)), 0u);
    const auto shown = script_.Shown();
    ASSERT_EQ(shown.size(), 1u);
    // A read without any image shows its box even though no text was collected.
    EXPECT_EQ(shown[0].text, "");
    EXPECT_EQ(shown[0].caption, "Error");
    EXPECT_EQ(shown[0].flags, MB_TASKMODAL | MB_ICONWARNING);
    // No image is left in the store at all, not merely none returned.
    EXPECT_EQ(MM_GetImageHandle(0), 0u);
}

// Each of the library's codes, made to come from one call, and what the
// read collects and returns.
TEST_F(VqfReader, EveryCodeOfTheLibraryAddsItsText) {
    // skip is the number of calls of that kind that pass before the fault strikes. imageResults
    // tells whether the outcome still carries an image handle.
    struct Case {
        int32_t call;
        uint32_t skip;
        int32_t code;
        const char* text;
        bool imageResults;
    };
    const std::vector<Case> cases = {
        {VQFIO_CALL_SET_FILE_ACCESS_MODE, 0, 22101, "Error: Parameter 1 Invalid\n", false},
        {VQFIO_CALL_READ_FROM_FILE, 0, 22102, "Error: Parameter 2 Invalid\n", false},
        {VQFIO_CALL_IS_LOADED, 0, 22103, "Error: Parameter 3 Invalid\n", false},
        {VQFIO_CALL_READ_FROM_FILE, 0, 22003, "Error: VQF Format Error\n", false},
        {VQFIO_CALL_IS_LOADED, 0, 22004, "Error: VQF File not loaded\n", false},
        {VQFIO_CALL_READ_FROM_FILE, 0, 22005, "Error: VQF File not found\n", false},
        // The image is made whatever closing the file says.
        {VQFIO_CALL_CLOSE_FILE, 0, 22006, "Error: VQF File Access Error\n", true},
        // Source-level calls: the read goes on with the values as they stand.
        {VQFIO_CALL_GET_PROPERTY_TYPE, 0, 22104, "Error: Parameter 4 Invalid\n", true},
        {VQFIO_CALL_GET_PROPERTY_VALUE, 0, 22105, "Error: Parameter 5 Invalid\n", true},
        {VQFIO_CALL_GET_FRAME, 0, 22106, "Error: Parameter 6 Invalid\n", true},
        {VQFIO_CALL_IS_DATA_SOURCE_PRESENT, 1, 22107, "Error: Parameter 7 Invalid\n", true},
        {VQFIO_CALL_IS_DATA_SOURCE_PRESENT, 2, 22108, "Error: Parameter 8 Invalid\n", true},
        {VQFIO_CALL_IS_DATA_SOURCE_PRESENT, 0, 22007, "Error: VQF Data Not Present\n", true},
        // A code without a text adds nothing.
        {VQFIO_CALL_READ_FROM_FILE, 0, 22999, "", false},
        // No sub-image in the first source: no image at all.
        {VQFIO_CALL_GET_NUMBER_SUB_IMAGES, 0, 22102, "Error: Parameter 2 Invalid\n", false},
        // No frames: no image can be made, and the read fails.
        {VQFIO_CALL_GET_NUMBER_FRAMES, 1, 22003, "Error: VQF Format Error\nMM create has failed!\n",
         false},
        {VQFIO_CALL_GET_SUB_IMAGE_INFO, 0, 22103,
         "Error: Parameter 3 Invalid\nError Calculating Image Size\n", false},
        {VQFIO_CALL_GET_FRAME_SIZE, 0, 22104,
         "Error: Parameter 4 Invalid\nError Calculating Image Size\n", false},
    };
    // One file serves all cases; only the injected fault changes between them.
    const std::string path = write(signalAndReference());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " in call " + std::to_string(c.call));
        // Images and faults of the preceding case are removed first, so that each case starts from
        // an empty store with exactly one fault set.
        MM_DeleteAllImages();
        VQFIO_TestClearFaults();
        ASSERT_EQ(VQFIO_TestFailCall(c.call, c.code, c.skip), VQFIO_SUCCESS);
        // This call shows no box itself: the single box counted at the end of the test comes from
        // the read() there, although many cases here fail.
        const imgio::VqfReadOutcome r = imgio::readVqfFile(path.c_str());
        EXPECT_EQ(r.errors, c.text);
        EXPECT_EQ(r.image != 0, c.imageResults);
        int32_t loaded = 1;
        // When closing was made to fail, the file is still loaded and the query succeeds. In all
        // other cases the read has closed it or never loaded it.
        EXPECT_EQ(VQFIO_IsLoaded(&loaded),
                  c.call == VQFIO_CALL_CLOSE_FILE ? VQFIO_SUCCESS : VQFIO_FILE_NOT_LOADED);
        VQFIO_TestClearFaults();
        // Closes the file that the failed close left loaded, after the faults are cleared so that
        // none can strike this call.
        VQFIO_CloseFile();
    }
    // The box collects the texts of a failed read.
    MM_DeleteAllImages();
    // Faults on different calls can be set together. The read asks for a close even after loading
    // has failed, so both texts are collected, in the order in which the calls failed.
    VQFIO_TestFailCall(VQFIO_CALL_READ_FROM_FILE, VQFIO_FILE_NOT_FOUND, 0);
    VQFIO_TestFailCall(VQFIO_CALL_CLOSE_FILE, VQFIO_FILE_ACCESS_ERROR, 0);
    EXPECT_EQ(read(path), 0u);
    ASSERT_EQ(script_.Shown().size(), 1u);
    EXPECT_EQ(script_.Shown()[0].text, "Error: VQF File not found\nError: VQF File Access Error\n");
}

TEST_F(VqfReader, AFrameThatCannotBeReadKeepsItsInitialPixels) {
    const VqfFileSpec recipe = signalAndReference();
    const std::string path = write(recipe);
    // With one call skipped, frame 0 of the signal passes and frame 1 fails. The fault strikes
    // once, so frame 2 is read again as usual.
    VQFIO_TestFailCall(VQFIO_CALL_GET_FRAME, VQFIO_FILE_ACCESS_ERROR, 1);
    const imgio::VqfReadOutcome r = imgio::readVqfFile(path.c_str());
    ASSERT_NE(r.image, 0u);
    EXPECT_EQ(r.errors, "Error: VQF File Access Error\n");
    const MM_IMAGE_HANDLE signal = MM_NameToHandle(named("_signal.VQF").c_str());
    ASSERT_NE(signal, 0u);
    EXPECT_EQ(frame(signal, 0), written(recipe.sources[0], 0));
    // The lost frame keeps 6 x 4 = 24 zeros and is not filled from a neighbour.
    EXPECT_EQ(frame(signal, 1), std::vector<float>(24, 0.0f));
    EXPECT_EQ(frame(signal, 2), written(recipe.sources[0], 2));
    // Stamps follow the frame index and not the number of frames read: frame 2 is at 2 x 100 ms
    // despite the gap.
    EXPECT_EQ(stamp(signal, 2), 200.0);
}

TEST_F(VqfReader, FrameSizeOtherThanTheSubImageStopsTheRead) {
    // signalStays is true where the reference is the bad source, since the signal has been read
    // completely by then.
    struct Case {
        const char* what;
        uint32_t source; // the source given the bad size
        uint32_t lastColumn, lastRow, bin, framePixels;
        bool signalStays;
    };
    // The first row compares 6 x 4 = 24 with 23, the second 5 x 2 = 10 with 11. In the last row
    // the column count 0xFFFFFFFF + 1 wraps to 0 and equals the frame size of 0, as does the
    // binned area in the row before. Equality alone is therefore not enough: an empty image must
    // be refused too.
    const std::vector<Case> cases = {
        {"signal one pixel short", VQFIO_SOURCE_SIGNAL, 5, 3, 1, 23, false},
        {"reference one pixel over", VQFIO_SOURCE_REFERENCE, 4, 1, 1, 11, true},
        // 65536 x 65537 wraps to 65536 in 32 bits.
        {"product wraps", VQFIO_SOURCE_SIGNAL, 65535, 65536, 1, 65536, false},
        // One sensor pixel under 2 x 2 binning is no pixel.
        {"binned to nothing", VQFIO_SOURCE_SIGNAL, 0, 0, 2, 0, false},
        {"rectangle inverted", VQFIO_SOURCE_REFERENCE, 0xFFFFFFFFu, 0, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MM_DeleteAllImages();
        VqfFileSpec recipe = signalAndReference();
        // A sound third source shows that the read stops at the bad one instead of skipping it.
        recipe.sources.push_back(vqfCountingSource(VQFIO_SOURCE_LIVE, 2, 2, 1));
        auto& bad = recipe.sources[c.source == VQFIO_SOURCE_SIGNAL ? 0 : 1];
        bad.lastColumn = c.lastColumn;
        bad.lastRow = c.lastRow;
        bad.binHorizontal = bad.binVertical = c.bin;
        bad.framePixels = c.framePixels;
        // Fits the frame count to the pixels the source already holds, so the changed frame size
        // does not ask for more than there are. A frame size of 0 gets no frames, which also
        // avoids a division by zero.
        bad.frames = c.framePixels ? uint32_t(bad.pixels.size() / c.framePixels) : 0;
        const imgio::VqfReadOutcome r = imgio::readVqfFile(write(recipe).c_str());
        EXPECT_EQ(r.errors, "Error Calculating Image Size\n");
        const MM_IMAGE_HANDLE signal = MM_NameToHandle(named("_signal.VQF").c_str());
        // The outcome carries the last image completed before the bad source, or 0 if that source
        // came first.
        EXPECT_EQ(r.image, c.signalStays ? signal : 0u);
        EXPECT_EQ(signal != 0, c.signalStays);
        // Nothing of the bad source and no later source is read.
        EXPECT_EQ(MM_NameToHandle(named("_reference.VQF").c_str()), 0u);
        EXPECT_EQ(MM_NameToHandle(named("_live.VQF").c_str()), 0u);
    }
}

TEST_F(VqfReader, NoSubImageEndsTheReadWithThePreviousSource) {
    VqfFileSpec recipe = signalAndReference();
    // Only the second source has no sub-image, so one finished image exists when the read ends.
    recipe.sources[1].subImages = 0;
    recipe.sources.push_back(vqfCountingSource(VQFIO_SOURCE_LIVE, 2, 2, 1));
    const imgio::VqfReadOutcome r = imgio::readVqfFile(write(recipe).c_str());
    // Running out of sub-images ends the read quietly, unlike a size mismatch, which adds a text.
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.image, MM_NameToHandle(named("_signal.VQF").c_str()));
    EXPECT_NE(r.image, 0u);
    EXPECT_EQ(MM_NameToHandle(named("_live.VQF").c_str()), 0u);
}

TEST_F(VqfReader, AbortInTheSecondSourceDeletesOnlyItsImage) {
    const std::string path = write(signalAndReference());
    // The query is asked after each frame read: three of the signal, then
    // the reference's first. Only an answer of exactly 1 aborts.
    vqfAbortCalls() = 0;
    // Three signal frames and the first reference frame make four queries, so the abort falls
    // inside the second source.
    vqfAbortAtCall() = 4;
    FM_RegisterProgressAbortFunction(vqfAbortAnswer);
    // An aborted read returns 0 even though the signal's finished image stays in the store, as
    // checked below.
    EXPECT_EQ(read(path), 0u);
    EXPECT_EQ(vqfAbortCalls(), 4);
    ASSERT_EQ(script_.Shown().size(), 1u);
    EXPECT_EQ(script_.Shown()[0].text, "Reading aborted!\n");
    const MM_IMAGE_HANDLE signal = MM_NameToHandle(named("_signal.VQF").c_str());
    EXPECT_NE(signal, 0u);
    EXPECT_EQ(MM_NameToHandle(named("_reference.VQF").c_str()), 0u);

    // Any other answer reads on.
    vqfAbortCalls() = 0;
    FM_RegisterProgressAbortFunction(vqfAbortNotExactlyOne);
    EXPECT_NE(read(path), 0u);
    // All 3 + 2 frames were asked about, so the read ran to its end. The box count stays at the
    // one from the aborted read.
    EXPECT_EQ(vqfAbortCalls(), 5);
    EXPECT_EQ(script_.Shown().size(), 1u);
}

TEST_F(VqfReader, SourceNamesAndTheDispatchRow) {
    struct Case {
        const char* path;
        uint32_t source;
        const char* name;
    };
    // Only the final .vqf is dropped, in either letter case: inner dots stay, and a path without
    // an extension is kept whole. The added ending is written with .VQF whatever the file used. An
    // empty path leaves just the suffix.
    const std::vector<Case> cases = {
        {"C:\\DATA\\RUN1.VQF", VQFIO_SOURCE_SIGNAL, "C:\\DATA\\RUN1_signal.VQF"},
        {"/d/run1.vqf", VQFIO_SOURCE_REFERENCE, "/d/run1_reference.VQF"},
        {"/d/a.b.vqf", VQFIO_SOURCE_BACKGROUND, "/d/a.b_background.VQF"},
        {"/d/run", VQFIO_SOURCE_LIVE, "/d/run_live.VQF"},
        {"", VQFIO_SOURCE_SOURCE, "_source.VQF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(imgio::MakeSourceImageName(c.path, c.source), c.name) << c.path;

    imgio::VqfErrorText errors;
    const std::string line = "Error: VQF Format Error\n"; // 24 characters
    // Offers 2400 characters, of which 85 lines, 2040 characters, are kept. An 86th line would
    // need 2064 and is left out whole.
    for (int i = 0; i < 100; ++i)
        errors.append(line);
    EXPECT_EQ(errors.text().size(), 85 * line.size());
    // A text is appended whole or not at all; one character holds the
    // terminator.
    errors.append("12345678");
    // 2040 + 8 = 2048 would leave no place for the terminator, so the text is refused and the
    // length stays.
    EXPECT_EQ(errors.text().size(), 85 * line.size());
    // 2040 + 7 = 2047 fills the text exactly. It also shows that a refused text does not keep a
    // later, shorter one out.
    errors.append("1234567");
    EXPECT_EQ(errors.text().size(), imgio::VqfErrorText::kCapacity - 1);

    // The row for this type has a reader for whole files only: no slice function, and no mark that
    // slices are served by reading the whole.
    EXPECT_EQ(imgio::openTypeRow(FM_OPEN_VQF).whole, &imgio::ReadVQF);
    EXPECT_EQ(imgio::openTypeRow(FM_OPEN_VQF).slice, nullptr);
    EXPECT_FALSE(imgio::openTypeRow(FM_OPEN_VQF).sliceReadsWhole);
}

TEST_F(VqfReader, TheOpenRoadReadsVqfFilesByTheirExtension) {
    const std::string path = write(signalAndReference(), "run1.vqf");
    // Everything but the file name is zero, so the reader has to be chosen from the name.
    FM_FILE_RECORD record{};
    // The strict comparison leaves room for the terminator, which the copy below includes through
    // its + 1.
    ASSERT_LT(path.size(), sizeof record.FileName);
    std::memcpy(record.FileName, path.c_str(), path.size() + 1);
    const MM_IMAGE_HANDLE image = FM_ReadImage(&record);
    ASSERT_NE(image, 0u);
    const std::string name = nameOf(image);
    // "_reference.VQF" has 14 characters. Only this ending is compared, so the check does not
    // depend on the directory part.
    EXPECT_EQ(name.substr(name.size() - 14), "_reference.VQF");
    EXPECT_TRUE(script_.Shown().empty());
}

} // namespace vqfreadertest
