// The stand-in camera-file library: its calls over files of its writer,
// the codes of each refusal, hostile containers, fault injection, and the
// container checked against an independent Python reader and writer.
#include "vqffileio/vqf_writer.h"
#include "vqffileio/vqffileio.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace vqffileiotest {

namespace fs = std::filesystem;
using vqffileio::VqfFileSpec;

// The library keeps its current file, access mode and pending faults between calls, outside any
// object. The fixture therefore resets that state around each test, and its helpers supply files
// in a temporary folder.
class VqfFileIo : public ::testing::Test {
protected:
    void SetUp() override {
        VQFIO_TestClearFaults();
        ASSERT_EQ(VQFIO_SetFileAccessMode(VQFIO_ACCESS_READ), VQFIO_SUCCESS);
    }
    void TearDown() override {
        // Faults go first, because a pending fault on the close call would make it return early
        // and leave the file current for the next test.
        VQFIO_TestClearFaults();
        VQFIO_CloseFile();
    }

    // A failed write is only recorded as an expectation and the path is still returned, so the
    // read that follows fails too. Writing the same name again replaces the file.
    std::string write(const VqfFileSpec& recipe, const std::string& name = "f.vqf") {
        const std::string path = (dir_.path() / name).string();
        EXPECT_TRUE(vqffileio::writeVqfFile(path, recipe));
        return path;
    }

    // Two present sources (one binned, with two sub-images), one absent,
    // and properties of two types.
    static VqfFileSpec sample() {
        // Encoded, this recipe takes 528 bytes: a 24-byte header, three 56-byte source records, 64
        // bytes of properties, then 240 bytes of signal frames from byte 256 and 32 bytes of live
        // frames from byte 496. Other tests patch and cut at offsets that rest on this layout, so
        // a change here moves them.
        VqfFileSpec recipe;
        recipe.sources.push_back(vqffileio::vqfCountingSource(VQFIO_SOURCE_SIGNAL, 5, 3, 4));
        vqffileio::VqfSourceSpec reference;
        reference.code = VQFIO_SOURCE_REFERENCE;
        reference.present = false;
        recipe.sources.push_back(reference);
        // Two by two binned pixels, two frames, binning 3: the last column and row are 2 * 3 - 1 =
        // 5, while a frame still holds 4 pixels.
        auto live = vqffileio::vqfCountingSource(VQFIO_SOURCE_LIVE, 2, 2, 2, 3);
        live.subImages = 2;
        recipe.sources.push_back(live);
        recipe.properties.push_back(
            {VQFIO_SOURCE_SIGNAL, VQFIO_PROPERTY_DOUBLE, "TarvineCycleTime", "0.125"});
        recipe.properties.push_back({VQFIO_SOURCE_LIVE, VQFIO_PROPERTY_TEXT, "Camera", "cam 7"});
        return recipe;
    }

    testsupport::TempDir dir_;
};

TEST_F(VqfFileIo, CallsGiveWhatTheWriterWrote) {
    const VqfFileSpec recipe = sample();
    ASSERT_EQ(VQFIO_ReadFromFile(write(recipe).c_str()), VQFIO_SUCCESS);
    int32_t flag = -1;
    EXPECT_EQ(VQFIO_IsLoaded(&flag), VQFIO_SUCCESS);
    EXPECT_EQ(flag, 1);

    // One entry for each of five consecutive source codes. The reference source has a record
    // marked absent and others have no record at all; both kinds must read as 0.
    const int32_t expectedPresent[5] = {1, 0, 0, 1, 0};
    for (uint32_t s = 0; s < 5; ++s) {
        EXPECT_EQ(VQFIO_IsDataSourcePresent(VQFIO_SOURCE_SIGNAL + s, &flag), VQFIO_SUCCESS);
        EXPECT_EQ(flag, expectedPresent[s]) << s;
    }
    uint32_t n = 0;
    // The first source has a record marked absent and the second has no record, yet both give the
    // same code.
    EXPECT_EQ(VQFIO_GetNumberFrames(VQFIO_SOURCE_REFERENCE, &n), VQFIO_DATA_NOT_PRESENT);
    EXPECT_EQ(VQFIO_GetNumberFrames(VQFIO_SOURCE_BACKGROUND, &n), VQFIO_DATA_NOT_PRESENT);

    // Index 1 is left out because that source is absent and its calls would be refused.
    for (const auto& src : {recipe.sources[0], recipe.sources[2]}) {
        ASSERT_EQ(VQFIO_GetNumberFrames(src.code, &n), VQFIO_SUCCESS);
        EXPECT_EQ(n, src.frames);
        ASSERT_EQ(VQFIO_GetNumberSubImages(src.code, &n), VQFIO_SUCCESS);
        EXPECT_EQ(n, src.subImages);
        uint32_t info[6] = {};
        // Asks for the last valid index, which is 1 for the live source. The file holds one
        // geometry per source, so the expected values come straight from the source's record.
        ASSERT_EQ(VQFIO_GetSubImageInfo(src.code, src.subImages - 1, &info[0], &info[1], &info[2],
                                        &info[3], &info[4], &info[5]),
                  VQFIO_SUCCESS);
        const uint32_t expected[6] = {src.firstColumn, src.firstRow,      src.lastColumn,
                                      src.lastRow,     src.binHorizontal, src.binVertical};
        EXPECT_EQ(std::vector<uint32_t>(info, info + 6),
                  std::vector<uint32_t>(expected, expected + 6));
        ASSERT_EQ(VQFIO_GetFrameSize(src.code, &n), VQFIO_SUCCESS);
        EXPECT_EQ(n, src.framePixels);
        // Frames in any order.
        std::vector<float> frame(n);
        // Counts down without letting the unsigned index wrap: the test sees j before the
        // decrement, so four frames are read as 3, 2, 1, 0.
        for (uint32_t j = src.frames; j-- > 0;) {
            ASSERT_EQ(VQFIO_GetFrame(src.code, j, frame.data(), n), VQFIO_SUCCESS);
            // Compares bytes, not rounded values. Frame j starts at pixel j * n, so the signal's
            // frame 3 starts at pixel 45.
            EXPECT_EQ(0, std::memcmp(frame.data(), src.pixels.data() + std::size_t{j} * n,
                                     n * sizeof(float)))
                << j;
        }
    }

    int32_t type = 0;
    char value[260];
    EXPECT_EQ(VQFIO_GetPropertyType(VQFIO_SOURCE_SIGNAL, "TarvineCycleTime", &type), VQFIO_SUCCESS);
    EXPECT_EQ(type, VQFIO_PROPERTY_DOUBLE);
    EXPECT_EQ(VQFIO_GetPropertyValue(VQFIO_SOURCE_SIGNAL, "TarvineCycleTime", value, sizeof value),
              VQFIO_SUCCESS);
    EXPECT_STREQ(value, "0.125");
    // Six bytes are exactly enough for the five characters and the terminating NUL.
    EXPECT_EQ(VQFIO_GetPropertyValue(VQFIO_SOURCE_LIVE, "Camera", value, 6), VQFIO_SUCCESS);
    EXPECT_STREQ(value, "cam 7");
    // Properties belong to their source and are named exactly.
    EXPECT_EQ(VQFIO_GetPropertyType(VQFIO_SOURCE_LIVE, "TarvineCycleTime", &type),
              VQFIO_DATA_NOT_PRESENT);
    EXPECT_EQ(VQFIO_GetPropertyType(VQFIO_SOURCE_SIGNAL, "tarvinecycletime", &type),
              VQFIO_DATA_NOT_PRESENT);

    EXPECT_EQ(VQFIO_CloseFile(), VQFIO_SUCCESS);
    // The flag is written even though the call returns an error code: it goes from 1 to 0 here.
    EXPECT_EQ(VQFIO_IsLoaded(&flag), VQFIO_FILE_NOT_LOADED);
    EXPECT_EQ(flag, 0);
    // Closing with no file current succeeds, which lets TearDown close without asking first.
    EXPECT_EQ(VQFIO_CloseFile(), VQFIO_SUCCESS);
}

// Runs two tables of calls, one before a file is current and one after. The number in a parameter
// code is the position of the refused argument, counted from 1.
TEST_F(VqfFileIo, EachRefusalHasItsCode) {
    const std::string path = write(sample());
    uint32_t n = 0, u[6];
    int32_t i = 0;
    // Fifteen floats hold exactly one 5 by 3 signal frame, so a count of 14 below is one too few.
    float frame[15];
    char text[8];
    struct Case {
        const char* what;
        // The lambdas capture the locals by reference and run only in the loops, so those locals
        // must outlive the tables.
        std::function<int32_t()> call;
        int32_t code;
    };
    // Calls that need a file, before one is current.
    const std::vector<Case> unloaded = {
        {"present", [&] { return VQFIO_IsDataSourcePresent(VQFIO_SOURCE_SIGNAL, &i); },
         VQFIO_FILE_NOT_LOADED},
        {"frames", [&] { return VQFIO_GetNumberFrames(VQFIO_SOURCE_SIGNAL, &n); },
         VQFIO_FILE_NOT_LOADED},
        {"frame", [&] { return VQFIO_GetFrame(VQFIO_SOURCE_SIGNAL, 0, frame, 15); },
         VQFIO_FILE_NOT_LOADED},
        {"type", [&] { return VQFIO_GetPropertyType(VQFIO_SOURCE_SIGNAL, "x", &i); },
         VQFIO_FILE_NOT_LOADED},
        {"no path", [&] { return VQFIO_ReadFromFile(nullptr); }, VQFIO_PARAMETER_1_INVALID},
        {"missing", [&] { return VQFIO_ReadFromFile((dir_.path() / "none.vqf").c_str()); },
         VQFIO_FILE_NOT_FOUND},
        {"folder", [&] { return VQFIO_ReadFromFile(dir_.path().c_str()); },
         VQFIO_FILE_ACCESS_ERROR},
        {"mode", [&] { return VQFIO_SetFileAccessMode(0x40000001); }, VQFIO_PARAMETER_1_INVALID},
    };
    // Must run before the read below, since these codes depend on no file being current. The reads
    // in this table all fail, so they do not change that.
    for (const Case& c : unloaded)
        EXPECT_EQ(c.call(), c.code) << c.what;

    ASSERT_EQ(VQFIO_ReadFromFile(path.c_str()), VQFIO_SUCCESS);
    const uint32_t sig = VQFIO_SOURCE_SIGNAL;
    // Each case spoils one argument and keeps the others valid, so the code can only come from
    // that argument. Sub-image 1 and frame 4 are each one past the last index, as the signal has
    // one sub-image and frames 0 to 3. The first column's pointer is the third argument and the
    // vertical binning's the eighth, hence their codes.
    const std::vector<Case> loaded = {
        {"source code", [&] { return VQFIO_IsDataSourcePresent(0x40000005, &i); },
         VQFIO_PARAMETER_1_INVALID},
        {"present out", [&] { return VQFIO_IsDataSourcePresent(sig, nullptr); },
         VQFIO_PARAMETER_2_INVALID},
        {"frames out", [&] { return VQFIO_GetNumberFrames(sig, nullptr); },
         VQFIO_PARAMETER_2_INVALID},
        {"sub-images out", [&] { return VQFIO_GetNumberSubImages(sig, nullptr); },
         VQFIO_PARAMETER_2_INVALID},
        {"sub-image index",
         [&] { return VQFIO_GetSubImageInfo(sig, 1, &u[0], &u[1], &u[2], &u[3], &u[4], &u[5]); },
         VQFIO_PARAMETER_2_INVALID},
        {"first column out",
         [&] { return VQFIO_GetSubImageInfo(sig, 0, nullptr, &u[1], &u[2], &u[3], &u[4], &u[5]); },
         VQFIO_PARAMETER_3_INVALID},
        {"vertical binning out",
         [&] { return VQFIO_GetSubImageInfo(sig, 0, &u[0], &u[1], &u[2], &u[3], &u[4], nullptr); },
         VQFIO_PARAMETER_8_INVALID},
        {"frame size out", [&] { return VQFIO_GetFrameSize(sig, nullptr); },
         VQFIO_PARAMETER_2_INVALID},
        {"frame index", [&] { return VQFIO_GetFrame(sig, 4, frame, 15); },
         VQFIO_PARAMETER_2_INVALID},
        {"frame buffer", [&] { return VQFIO_GetFrame(sig, 0, nullptr, 15); },
         VQFIO_PARAMETER_3_INVALID},
        {"frame pixels", [&] { return VQFIO_GetFrame(sig, 0, frame, 14); },
         VQFIO_PARAMETER_4_INVALID},
        {"absent frame", [&] { return VQFIO_GetFrame(VQFIO_SOURCE_REFERENCE, 0, frame, 15); },
         VQFIO_DATA_NOT_PRESENT},
        {"property name", [&] { return VQFIO_GetPropertyType(sig, nullptr, &i); },
         VQFIO_PARAMETER_2_INVALID},
        {"property type out",
         [&] { return VQFIO_GetPropertyType(sig, "TarvineCycleTime", nullptr); },
         VQFIO_PARAMETER_3_INVALID},
        {"value buffer",
         [&] { return VQFIO_GetPropertyValue(sig, "TarvineCycleTime", nullptr, 8); },
         VQFIO_PARAMETER_3_INVALID},
        // "0.125" and its NUL need six bytes.
        {"value size", [&] { return VQFIO_GetPropertyValue(sig, "TarvineCycleTime", text, 5); },
         VQFIO_PARAMETER_4_INVALID},
        {"no property", [&] { return VQFIO_GetPropertyValue(sig, "Gain", text, 8); },
         VQFIO_DATA_NOT_PRESENT},
    };
    for (const Case& c : loaded)
        EXPECT_EQ(c.call(), c.code) << c.what;

    // A failed read leaves no file current, not even the one before.
    EXPECT_EQ(VQFIO_ReadFromFile((dir_.path() / "none.vqf").c_str()), VQFIO_FILE_NOT_FOUND);
    // The good file read earlier in this test is gone too.
    EXPECT_EQ(VQFIO_IsLoaded(&i), VQFIO_FILE_NOT_LOADED);
}

// Starts from a container that reads well and damages one thing at a time, either by overwriting a
// word of the bytes or by encoding a recipe that breaks a rule. A last file shows damage that must
// be accepted.
TEST_F(VqfFileIo, HostileContainersAreFormatErrors) {
    const std::string good = vqffileio::encodeVqf(sample());
    // Returns a changed copy and leaves the good bytes alone, so cases do not add up. The word is
    // stored in host order, as the writer does.
    auto patched = [&](std::size_t at, uint32_t v) {
        std::string b = good;
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    const std::size_t src1 = 24;       // first source record
    const std::size_t src3 = 24 + 112; // third
    VqfFileSpec overflowing;
    auto big = vqffileio::vqfCountingSource(VQFIO_SOURCE_SIGNAL, 2, 2, 1);
    // The product of the two counts still fits 64 bits, but multiplied by 4 bytes per pixel it
    // does not. Only the counts are raised; the recipe keeps its four pixels.
    big.frames = 0xFFFFFFFFu;
    big.framePixels = 0xFFFFFFFFu;
    overflowing.sources.push_back(big);
    // Each record is valid alone; only the repeated source code is wrong.
    VqfFileSpec twice;
    twice.sources = {vqffileio::vqfCountingSource(VQFIO_SOURCE_SIGNAL, 1, 1, 1),
                     vqffileio::vqfCountingSource(VQFIO_SOURCE_SIGNAL, 1, 1, 1)};
    VqfFileSpec longValue;
    longValue.properties.push_back(
        {VQFIO_SOURCE_SIGNAL, VQFIO_PROPERTY_TEXT, "n", std::string(1025, 'v')});
    VqfFileSpec nulName;
    // The explicit length 3 keeps the NUL and the b; built from the literal alone, the string
    // would end after the a.
    nulName.properties.push_back(
        {VQFIO_SOURCE_SIGNAL, VQFIO_PROPERTY_TEXT, std::string("a\0b", 3), "v"});
    VqfFileSpec noName;
    noName.properties.push_back({VQFIO_SOURCE_SIGNAL, VQFIO_PROPERTY_TEXT, "", "v"});

    // Header words sit at bytes 8 (version), 12 (source count) and 16 (property count). Within a
    // record, the code is at 0, the present flag at 4, frames at 8, frame pixels at 40 and the
    // offset at 48. Five signal frames would need 300 bytes from byte 256, ending at 556 in a file
    // of 528. A third property would start at byte 256, on the pixels of the first frame.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"header cut", good.substr(0, 20)},
        {"magic", patched(0, 0x46515655)},
        {"version", patched(8, 2)},
        {"six sources", patched(12, 6)},
        {"properties past the end", patched(16, 3)},
        {"source code", patched(src1, 0x40000005)},
        {"present flag", patched(src1 + 4, 2)},
        {"frames past the end", patched(src1 + 8, 5)},
        {"frame offset past the end", patched(src1 + 48, 0xFFFFFF00u)},
        {"frame size", patched(src3 + 40, 5)},
        {"last frame cut", good.substr(0, good.size() - 1)},
        {"product overflows", vqffileio::encodeVqf(overflowing)},
        {"source twice", vqffileio::encodeVqf(twice)},
        {"long value", vqffileio::encodeVqf(longValue)},
        {"NUL in name", vqffileio::encodeVqf(nulName)},
        {"empty name", vqffileio::encodeVqf(noName)},
    };
    for (const auto& [what, bytes] : cases) {
        const fs::path p = dir_.path() / "hostile.vqf";
        testsupport::writeFile(p, bytes);
        // The file is replaced for each case, so the label is what tells which one failed.
        EXPECT_EQ(VQFIO_ReadFromFile(p.c_str()), VQFIO_FORMAT_ERROR) << what;
    }
    // An absent source's counts are not used, so they need not fit.
    const std::string absent = patched(src1 + 56 + 8, 1000);
    testsupport::writeFile(dir_.path() / "absent.vqf", absent);
    // The patched word is at byte 24 + 56 + 8 = 88, the frame count of the second record, which is
    // the absent reference source.
    EXPECT_EQ(VQFIO_ReadFromFile((dir_.path() / "absent.vqf").c_str()), VQFIO_SUCCESS);
}

TEST_F(VqfFileIo, InjectedFaultsPassSkippedCallsThenFailOnce) {
    ASSERT_EQ(VQFIO_ReadFromFile(write(sample()).c_str()), VQFIO_SUCCESS);
    std::vector<float> frame(15);
    // The skip counts down from 2 to 0 over the first two reads, the third returns the code and
    // disarms the fault, and the fourth reads normally.
    ASSERT_EQ(VQFIO_TestFailCall(VQFIO_CALL_GET_FRAME, VQFIO_FILE_ACCESS_ERROR, 2), VQFIO_SUCCESS);
    std::vector<int32_t> codes;
    for (uint32_t j = 0; j < 4; ++j)
        codes.push_back(VQFIO_GetFrame(VQFIO_SOURCE_SIGNAL, j, frame.data(), 15));
    EXPECT_EQ(codes, (std::vector<int32_t>{VQFIO_SUCCESS, VQFIO_SUCCESS, VQFIO_FILE_ACCESS_ERROR,
                                           VQFIO_SUCCESS}));

    // A failing call does nothing: the out-value stays and the file stays.
    uint32_t n = 77;
    // The code is handed back unchanged, so a test can inject a number that is none of the
    // library's named codes.
    VQFIO_TestFailCall(VQFIO_CALL_GET_NUMBER_FRAMES, 22999, 0);
    EXPECT_EQ(VQFIO_GetNumberFrames(VQFIO_SOURCE_SIGNAL, &n), 22999);
    EXPECT_EQ(n, 77u);
    VQFIO_TestFailCall(VQFIO_CALL_CLOSE_FILE, VQFIO_FILE_ACCESS_ERROR, 0);
    EXPECT_EQ(VQFIO_CloseFile(), VQFIO_FILE_ACCESS_ERROR);
    int32_t loaded = 0;
    // Success here shows that the failed close left the file current.
    EXPECT_EQ(VQFIO_IsLoaded(&loaded), VQFIO_SUCCESS);

    VQFIO_TestFailCall(VQFIO_CALL_IS_LOADED, VQFIO_FORMAT_ERROR, 0);
    // Clearing drops a fault that was armed but not yet used, so the next call works.
    VQFIO_TestClearFaults();
    EXPECT_EQ(VQFIO_IsLoaded(&loaded), VQFIO_SUCCESS);
    // The count is one past the last call number, so it is the smallest number refused at the
    // upper end.
    EXPECT_EQ(VQFIO_TestFailCall(VQFIO_CALL_COUNT, VQFIO_FORMAT_ERROR, 0),
              VQFIO_PARAMETER_1_INVALID);
}

// The independent reader and writer of tests/vqf_container.py.
testsupport::CommandResult vqfPython(const std::string& mode, const std::string& path) {
    // The script's path is joined from string literals at compile time. The mode is read or write,
    // and the callers look at the exit code, the output and the error text.
    return testsupport::run({testsupport::python(),
                             TARVINE_SOURCE_DIR "/standins/vqffileio/tests/vqf_container.py", mode,
                             path});
}

// Checks the writer against code that shares nothing with the library, so a mistake made alike in
// the C++ writer and reader would still show.
TEST_F(VqfFileIo, IndependentReaderReadsOurFiles) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    const VqfFileSpec recipe = sample();
    const auto r = vqfPython("read", write(recipe));
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // Builds the text the script must print: a line per source with its fields separated by
    // spaces, the absent one included, then a line per property. Properties use tabs because a
    // value such as "cam 7" contains a space.
    std::ostringstream expected;
    for (const auto& s : recipe.sources)
        expected << "source " << s.code << ' ' << int(s.present) << ' ' << s.frames << ' '
                 << s.subImages << ' ' << s.firstColumn << ' ' << s.firstRow << ' ' << s.lastColumn
                 << ' ' << s.lastRow << ' ' << s.binHorizontal << ' ' << s.binVertical << ' '
                 << s.framePixels << '\n';
    for (const auto& p : recipe.properties)
        expected << "property\t" << p.source << '\t' << p.type << '\t' << p.name << '\t' << p.value
                 << '\n';
    std::istringstream out(r.out);
    std::string line, head;
    std::string metadata;
    std::size_t frameLines = 0;
    // Frame lines are checked number by number, and all other lines are gathered to be compared as
    // one text. The order of the metadata lines therefore matters, but not where frame lines fall
    // between them.
    while (std::getline(out, line)) {
        if (line.rfind("frame ", 0) != 0) {
            metadata += line + '\n';
            continue;
        }
        std::istringstream f(line);
        uint32_t code = 0, j = 0;
        f >> head >> code >> j;
        // Only the signal and live sources have frames, so any code other than the signal's is
        // taken as live.
        const auto& src = code == VQFIO_SOURCE_SIGNAL ? recipe.sources[0] : recipe.sources[2];
        for (uint32_t i = 0; i < src.framePixels; ++i) {
            std::string v;
            ASSERT_TRUE(f >> v);
            // Exact equality works because the sample's pixels are whole numbers up to 3014, which
            // a float holds exactly.
            EXPECT_EQ(static_cast<float>(std::stod(v)), src.pixels[j * src.framePixels + i]);
        }
        ++frameLines;
    }
    EXPECT_EQ(metadata, expected.str());
    // Four signal frames and two live ones. Without this count, missing frame lines would go
    // unnoticed.
    EXPECT_EQ(frameLines, 6u);

    // It refuses what the library refuses.
    testsupport::writeFile(dir_.path() / "cut.vqf", vqffileio::encodeVqf(recipe).substr(0, 200));
    // The header and three records end at byte 192, so 200 bytes stop inside the first property.
    EXPECT_EQ(vqfPython("read", (dir_.path() / "cut.vqf").string()).exitCode, 1);
}

// The opposite direction: the script writes a file of its own choosing, and the numbers expected
// below are those it puts there.
TEST_F(VqfFileIo, ReadsTheIndependentWritersFile) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    const std::string path = (dir_.path() / "py.vqf").string();
    const auto r = vqfPython("write", path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(VQFIO_ReadFromFile(path.c_str()), VQFIO_SUCCESS);
    int32_t present = -1;
    ASSERT_EQ(VQFIO_IsDataSourcePresent(VQFIO_SOURCE_REFERENCE, &present), VQFIO_SUCCESS);
    EXPECT_EQ(present, 0);
    uint32_t n = 0, info[6] = {};
    ASSERT_EQ(VQFIO_GetSubImageInfo(VQFIO_SOURCE_BACKGROUND, 1, &info[0], &info[1], &info[2],
                                    &info[3], &info[4], &info[5]),
              VQFIO_SUCCESS);
    // Columns and rows 0 to 3 with binning 2 give 2 by 2 pixels, which is why a background frame
    // is read below with a count of 4.
    EXPECT_EQ(std::vector<uint32_t>(info, info + 6), (std::vector<uint32_t>{0, 0, 3, 3, 2, 2}));
    ASSERT_EQ(VQFIO_GetNumberFrames(VQFIO_SOURCE_SIGNAL, &n), VQFIO_SUCCESS);
    EXPECT_EQ(n, 3u);
    float frame[12];
    ASSERT_EQ(VQFIO_GetFrame(VQFIO_SOURCE_SIGNAL, 2, frame, 12), VQFIO_SUCCESS);
    // The half steps show that fractions survive: pixel 11 must be 205.5. They are exact in a
    // float, so plain equality is enough.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(frame[i], 200.0f + i * 0.5f);
    // Reuses the larger signal buffer, of which only the first four floats matter from here on.
    ASSERT_EQ(VQFIO_GetFrame(VQFIO_SOURCE_BACKGROUND, 1, frame, 4), VQFIO_SUCCESS);
    EXPECT_EQ(frame[3], -12.0f);
    char value[260];
    ASSERT_EQ(VQFIO_GetPropertyValue(VQFIO_SOURCE_BACKGROUND, "Exposure", value, sizeof value),
              VQFIO_SUCCESS);
    EXPECT_STREQ(value, "long");
}

} // namespace vqffileiotest
