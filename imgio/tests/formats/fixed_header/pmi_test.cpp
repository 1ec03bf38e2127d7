// Photometrics files: fixtures from the struct generator read as the
// format's table says (hostile headers refused, short pixel data read as far
// as it goes), the writers' files judged by an independent Python reader,
// the round trip, the type refusals and the numbered slice saves.
#include "camera_test_support.h"
#include "file_progress.h"
#include "last_error.h"
#include "open_types.h"
#include "save_types.h"

#include "imgio/imgio.h"
#include "platform/msgbox_script.h"

#include "testsupport/disk_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace pmitest {

namespace fs = std::filesystem;
using cameratest::expectedPlanes;
using cameratest::makeFixture;
using cameratest::planeBytes;

// Exercises the PMI reader, the whole-image and slice writers, and the open and save calls that
// lead to them. Reading is checked against planes the generator leaves beside its files; writing
// is checked by judge, which hands the file and the expected plane to a Python reader and returns
// the header fields as text. imageOf makes images whose planes differ, so a wrongly chosen plane
// shows. SetUp clears the shared error state, since several tests require that refusals leave it
// at 0.
class PmiFiles : public testsupport::DiskStoreTest {
protected:
    void SetUp() override {
        DiskStoreTest::SetUp();
        imgio::resetLastError();
    }

    // What the independent reader says of a written file, as key=value.
    std::map<std::string, std::string> judge(const fs::path& file, const std::string& plane) {
        // The script compares the pixels itself and reports the result as pixels_equal, so it
        // needs the expected plane as a file. Each call overwrites that file, which is fine
        // because the script has finished before judge returns.
        const fs::path expected = dir_ / "expected.u16";
        testsupport::writeFile(expected, plane);
        const auto r = testsupport::runPython(
            testsupport::readFile(TARVINE_SOURCE_DIR
                                  "/imgio/tests/formats/fixed_header/pmi_reader.py"),
            {file.string(), expected.string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // A second Python run turns the JSON into key=value lines, which spares the test a JSON
        // parser. Python prints its booleans as True and False, hence the comparisons with "True"
        // in the tests.
        const auto f = testsupport::runPython(
            "import json,sys\nfor k,v in json.loads(sys.stdin.read()).items(): print(f'{k}={v}')",
            {}, r.out);
        std::map<std::string, std::string> fields;
        std::istringstream in(f.out);
        std::string line;
        // The split is at the first '=', so a value may contain that character; a line break
        // inside a value would end it early.
        while (std::getline(in, line))
            fields[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        return fields;
    }

    MM_IMAGE_HANDLE imageOf(uint32_t w, uint32_t h, int32_t type, uint32_t planes = 1) {
        MM_VECTOR sizes{{w, h, planes, 1, 1, 1, 1, 1, 1, 1}};
        const MM_IMAGE_HANDLE image = create(sizes, type);
        EXPECT_NE(image, 0u);
        // The values must stay within 12 bits for that type, so the modulus below depends on it.
        const bool twelve = type == MM_12_BIT_GREY;
        for (uint32_t p = 0; p < planes; ++p) {
            std::vector<uint16_t> values(size_t{w} * h);
            // Plane 0 starts at 5 and plane 1 at 36, so planes can be told apart. In a 12 bit
            // image pixel 5 of plane 0 is 5 * 977 + 5 = 4890, which wraps to 794.
            for (size_t i = 0; i < values.size(); ++i)
                values[i] = static_cast<uint16_t>((i * 977 + p * 31 + 5) % (twelve ? 4096 : 65536));
            MM_VECTOR at{};
            at.Position[2] = p;
            fill(image, values, at);
        }
        return image;
    }
};

TEST_F(PmiFiles, ReadsTheTableAndRefusesHostileHeaders) {
    // The header takes 172 bytes and a pixel two, so 7 x 5 makes 172 + 70 = 242 bytes. Cut to 186,
    // the file keeps one row of 14 bytes and is read; cut to 190, it keeps that row and two more
    // pixels. The sizes are signed 16 bit numbers: 32767 is the widest that reads, and a stored
    // 65535 means -1 and is refused.
    const struct {
        const char* what;
        std::string recipe;
        bool read;
    } cases[] = {
        {"plain", R"({"format":"pmi","width":7,"height":5,"x_origin":-3,"y_origin":9})", true},
        {"one row", R"({"format":"pmi","width":300,"height":1})", true},
        {"widest", R"({"format":"pmi","width":32767,"height":1})", true},
        {"pixels cut", R"({"format":"pmi","width":7,"height":5,"cut":190})", true},
        // Not even the first row: the file holds none of the image it claims.
        {"no pixels", R"({"format":"pmi","width":7,"height":5,"cut":172})", false},
        {"first row only", R"({"format":"pmi","width":7,"height":5,"cut":186})", true},
        {"magic PMIS and 0", R"({"format":"pmi","width":7,"height":5,"fifth_byte":0})", false},
        {"magic after PMIS", R"({"format":"pmi","width":7,"height":5,"magic":"PMIT"})", false},
        {"lower case magic", R"({"format":"pmi","width":7,"height":5,"magic":"pmis"})", false},
        {"header length 171", R"({"format":"pmi","width":7,"height":5,"header_length":171})",
         false},
        {"width 0", R"({"format":"pmi","width":0,"height":5})", false},
        {"height 0", R"({"format":"pmi","width":5,"height":0})", false},
        {"width 65535 (-1)", R"({"format":"pmi","width":-1,"height":5})", false},
        {"height -32768", R"({"format":"pmi","width":4,"height":-32768})", false},
        {"header cut", R"({"format":"pmi","width":7,"height":5,"cut":171})", false},
        {"empty file", R"({"format":"pmi","width":7,"height":5,"cut":0})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir_ / (std::string(c.what) + ".pmi");
        makeFixture(file, c.recipe);
        const MM_IMAGE_HANDLE image = ReadPMI(file.c_str());
        EXPECT_EQ(imgio::lastErrorCode(), 0) << "the format records no error";
        if (!c.read) {
            EXPECT_EQ(image, 0u);
            EXPECT_EQ(MM_NameToHandle(file.c_str()), 0u) << "no image is left behind";
            continue;
        }
        ASSERT_NE(image, 0u);
        EXPECT_EQ(MM_GetImageType(image), MM_16_BIT_GREY);
        // The display range must be that of the full 16 bit type, whatever values the pixels hold.
        EXPECT_EQ(MM_GetMapMax(image), 65535.0);
        EXPECT_TRUE(cameratest::isGreyRampFrom(cameratest::lutOf(image), 0));
        char name[256];
        EXPECT_STREQ(MM_GetName(image, name), file.c_str());
        EXPECT_EQ(planeBytes(image), expectedPlanes(file)) << "short data reads as zeros";
        MM_DeleteImage(image);
    }
    // A missing file gives handle 0, just like a refused header.
    EXPECT_EQ(ReadPMI((dir_ / "missing.pmi").c_str()), 0u);
}

TEST_F(PmiFiles, ReadingCountsOneFileAndShowsItsTitle) {
    // The callbacks are lambdas without captures, as plain function pointers require, so they can
    // only reach variables of static storage. Static vectors outlive the test, hence the clearing
    // before use in case it runs again in the same process.
    static std::vector<std::string> texts;
    static std::vector<int> percents;
    texts.clear();
    percents.clear();
    FM_RegisterProgressFunctions(
        [](const char* t, void*) -> int32_t {
            texts.emplace_back(t);
            return 0;
        },
        [](int16_t p, void*) -> int32_t {
            percents.push_back(p);
            return 0;
        });
    const fs::path file = dir_ / "counted.pmi";
    makeFixture(file, R"({"format":"pmi","width":4,"height":4})");
    const MM_IMAGE_HANDLE image = ReadPMI(file.c_str());
    // Unregistered before the first assertion, so that a failing ASSERT cannot return early and
    // leave these callbacks in place for later tests.
    FM_RegisterProgressFunctions(nullptr, nullptr);
    ASSERT_NE(image, 0u);
    EXPECT_EQ(texts, (std::vector<std::string>{"Reading PMI file", "Image 0 of 1 in file 1 of 1"}));
    // Both lists are compared whole, so an extra, missing or reordered progress call fails the
    // test.
    EXPECT_EQ(percents, (std::vector<int>{2, 0}));
    EXPECT_EQ(imgio::fileProgress().FileCount, 0) << "the count it started is cleared";
}

TEST_F(PmiFiles, WrittenFilesReadElsewhereAndBack) {
    const MM_IMAGE_HANDLE image = imageOf(37, 23, MM_12_BIT_GREY);
    // The header stores the origin as whole numbers, cut towards zero: 12.7 becomes 12 and -4.9
    // becomes -4. Rounding would give 13 and -5.
    MM_SetXorg(image, 12.7);
    MM_SetYorg(image, -4.9);
    const std::string plane = planeBytes(image);
    const fs::path file = dir_ / "twelve.pmi";
    ASSERT_EQ(WritePMI(file.c_str(), image), 1);
    auto fields = judge(file, plane);
    EXPECT_EQ(fields["magic"], "PMIS");
    EXPECT_EQ(fields["header_length"], "172");
    EXPECT_EQ(fields["field_6"], "20");
    EXPECT_EQ(fields["x_origin"], "12");
    EXPECT_EQ(fields["y_origin"], "-4");
    EXPECT_EQ(fields["width"], "37");
    EXPECT_EQ(fields["height"], "23");
    EXPECT_EQ(fields["name"], "twelve.pmi");
    EXPECT_EQ(fields["field_170"], "1");
    // 37 * 23 pixels of two bytes make 1702, and with the header 1874 bytes; padding or trailing
    // data would show here.
    EXPECT_EQ(fields["file_size"], std::to_string(172 + 37 * 23 * 2));
    EXPECT_EQ(fields["pixels_equal"], "True");

    const MM_IMAGE_HANDLE back = ReadPMI(file.c_str());
    ASSERT_NE(back, 0u);
    // The 12 bit type does not survive the trip: the file reads back as 16 bit grey with the range
    // up to 65535, while the pixel values stay the same.
    EXPECT_EQ(MM_GetImageType(back), MM_16_BIT_GREY);
    EXPECT_EQ(MM_GetWidth(back), 37u);
    EXPECT_EQ(MM_GetHeight(back), 23u);
    EXPECT_EQ(MM_GetMapMax(back), 65535.0);
    EXPECT_EQ(planeBytes(back), plane);
    EXPECT_EQ(imgio::lastErrorCode(), 0);
}

TEST_F(PmiFiles, AGeneratedFileReadAndWrittenAgainKeepsItsPixels) {
    const fs::path source = dir_ / "generated.pmi";
    makeFixture(source, R"({"format":"pmi","width":19,"height":11,"seed":9})");
    const MM_IMAGE_HANDLE image = ReadPMI(source.c_str());
    ASSERT_NE(image, 0u);
    const fs::path copy = dir_ / "copy.pmi";
    ASSERT_EQ(WritePMI(copy.c_str(), image), 1);
    auto fields = judge(copy, expectedPlanes(source));
    EXPECT_EQ(fields["width"], "19");
    EXPECT_EQ(fields["height"], "11");
    EXPECT_EQ(fields["pixels_equal"], "True");
    // Only the bytes after the 172 byte header are compared, because the writer puts the name of
    // the new file into the header.
    EXPECT_EQ(testsupport::readFile(copy).substr(172), testsupport::readFile(source).substr(172));
}

TEST_F(PmiFiles, ALongNameEndsBeforeTheFieldAt170) {
    const MM_IMAGE_HANDLE image = imageOf(3, 2, MM_16_BIT_GREY);
    // The name has 204 characters, within the usual Linux limit of 255 but longer than the header
    // field. 149 characters are kept, which with the terminator makes 150 bytes, and the field at
    // 170 must still hold its 1.
    const std::string name = std::string(200, 'n') + ".pmi";
    const fs::path file = dir_ / name;
    ASSERT_EQ(WritePMI(file.c_str(), image), 1);
    auto fields = judge(file, planeBytes(image));
    EXPECT_EQ(fields["name"], name.substr(0, 149));
    EXPECT_EQ(fields["name_terminated"], "True");
    EXPECT_EQ(fields["field_170"], "1");
    EXPECT_EQ(fields["pixels_equal"], "True");
}

TEST_F(PmiFiles, OtherTypesAreRefusedWithABoxOrSilently) {
    // Collects the message boxes so that the test can inspect them; it has to exist before the
    // first write.
    platform::MessageBoxScript boxes;
    const MM_IMAGE_HANDLE grey8 = create(4, 4, MM_8_BIT_GREY);
    const fs::path file = dir_ / "eight.pmi";
    EXPECT_EQ(WritePMI(file.c_str(), grey8), 0);
    // An ASSERT, because the lines below index the first box and would read past the end of an
    // empty list.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Error in image type! Only 12 or 16 bit grey image can be "
                                     "saved as Photometrics format!");
    EXPECT_EQ(boxes.Shown()[0].caption, "Error");
    EXPECT_EQ(boxes.Shown()[0].flags, MB_ICONEXCLAMATION | MB_TASKMODAL);
    EXPECT_EQ(boxes.Shown()[0].owner, 0u);
    EXPECT_FALSE(fs::exists(file));

    MM_VECTOR at{};
    EXPECT_EQ(WriteNDPMISlices(file.c_str(), grey8, &at), 0);
    // The count is still the 1 from WritePMI above, so the slice writer added none.
    EXPECT_EQ(boxes.Shown().size(), 1u) << "the slice writer shows no box";
    EXPECT_FALSE(fs::exists(file));
    // A null handle is refused like a wrong type, again without recording an error code.
    EXPECT_EQ(WritePMI(file.c_str(), 0), 0);
    EXPECT_EQ(imgio::lastErrorCode(), 0);
}

TEST_F(PmiFiles, AFailedWriteLeavesNoFile) {
    const MM_IMAGE_HANDLE image = imageOf(5, 5, MM_16_BIT_GREY);
    EXPECT_EQ(WritePMI((dir_ / "no/such/folder/a.pmi").c_str(), image), 0);
    // A plane too wide for the header's int16 would not read back.
    const MM_IMAGE_HANDLE wide = create(40000, 1, MM_16_BIT_GREY);
    ASSERT_NE(wide, 0u);
    EXPECT_EQ(WritePMI((dir_ / "wide.pmi").c_str(), wide), 0);
    EXPECT_FALSE(fs::exists(dir_ / "wide.pmi"));
    MM_VECTOR beyond{};
    // The image has a single plane, index 0, so position 3 lies outside it.
    beyond.Position[2] = 3;
    EXPECT_EQ(WriteNDPMISlices((dir_ / "beyond.pmi").c_str(), image, &beyond), 0);
    EXPECT_FALSE(fs::exists(dir_ / "beyond.pmi")) << "a plane that is not there writes nothing";
}

TEST_F(PmiFiles, RegionsGoToNumberedFilesAfterThePretest) {
    const MM_IMAGE_HANDLE image = imageOf(6, 4, MM_16_BIT_GREY, 3);
    MM_NDROI region{};
    // Only the end along dimension 2 is set; the ends of x and y stay 0. The files are still
    // expected to hold complete 6 x 4 planes, so the region picks planes here and does not crop
    // them.
    region.v_EndIndex.Position[2] = 2;
    const fs::path path = dir_ / "cell.pmi";
    EXPECT_EQ(FM_PretestWriteNDPMISlices(path.c_str(), image, &region, 0), 1);
    ASSERT_EQ(FM_WriteNDPMISlices(path.c_str(), image, &region, 0), 1);
    for (uint32_t p = 0; p < 3; ++p) {
        const fs::path file = dir_ / ("cell" + std::to_string(p) + ".pmi");
        auto fields = judge(file, planeBytes(image, p));
        EXPECT_EQ(fields["pixels_equal"], "True") << file;
        // The header must name the numbered file, for example cell1.pmi, and not the path the
        // caller passed.
        EXPECT_EQ(fields["name"], file.filename().string());
    }
    // The same call returned 1 before the files existed. It now returns 0 with no error code, and
    // the text carries the question whether to overwrite.
    EXPECT_EQ(FM_PretestWriteNDPMISlices(path.c_str(), image, &region, 0), 0);
    EXPECT_EQ(imgio::lastErrorCode(), 0);
    EXPECT_EQ(imgio::lastErrorText(), "Files \"" + (dir_ / "cell").string() + "0.pmi\" to \"" +
                                          (dir_ / "cell").string() +
                                          "2.pmi\"\n 3 File(s) already exist(s)\nOk to overwrite");

    const MM_IMAGE_HANDLE grey8 = create(4, 4, MM_8_BIT_GREY);
    EXPECT_EQ(FM_WriteNDPMISlices((dir_ / "eight.pmi").c_str(), grey8, &region, 0), 0);
}

TEST_F(PmiFiles, TheOpenRoadFindsAFileByItsMagic) {
    const fs::path file = dir_ / "no_extension";
    makeFixture(file, R"({"format":"pmi","width":6,"height":2})");
    FM_FILE_RECORD record{};
    // The record starts zeroed and at most size - 1 characters are copied, so the name is always
    // terminated.
    std::strncpy(record.FileName, file.c_str(), sizeof record.FileName - 1);
    // With no extension to go by, the format has to be recognised from the file's contents.
    const MM_IMAGE_HANDLE image = FM_ReadImage(&record);
    ASSERT_NE(image, 0u);
    EXPECT_EQ(planeBytes(image), expectedPlanes(file));
}

TEST_F(PmiFiles, TheSaveRoadWritesTheFormat) {
    platform::MessageBoxScript boxes;
    const MM_IMAGE_HANDLE image = imageOf(8, 6, MM_16_BIT_GREY, 2);
    FM_FILE_RECORD record{};
    const fs::path file = dir_ / "saved.pmi";
    std::strncpy(record.FileName, file.c_str(), sizeof record.FileName - 1);
    // Selects the format for both saves below, as the record is reused.
    record.SaveExt = FM_SAVE_PMI;
    boxes.Answer(IDOK); // only the first plane is kept
    ASSERT_EQ(FM_WriteImage(&record, image), 1) << imgio::lastErrorText();
    EXPECT_EQ(judge(file, planeBytes(image, 0))["pixels_equal"], "True");

    MM_NDROI region{};
    region.v_EndIndex.Position[2] = 1;
    const fs::path numbered = dir_ / "plane.pmi";
    // strncpy fills the rest of the field with zeros, so nothing of the previous name can remain
    // behind the new one.
    std::strncpy(record.FileName, numbered.c_str(), sizeof record.FileName - 1);
    ASSERT_EQ(FM_WriteNDImageSlices(&record, image, &region, 0), 1);
    // The region covers planes 0 and 1, and the second file is judged because a writer that
    // repeated the first plane would fail here.
    EXPECT_EQ(judge(dir_ / "plane1.pmi", planeBytes(image, 1))["pixels_equal"], "True");
}

TEST(PmiRoads, TheDispatchTablesReachTheFormat) {
    EXPECT_EQ(imgio::openTypeRow(FM_OPEN_PMI).whole, &ReadPMI);
    EXPECT_TRUE(imgio::openTypeRow(FM_OPEN_PMI).sliceReadsWhole);
    const imgio::SaveTypeRow& save = imgio::saveTypeRow(FM_SAVE_PMI);
    // The whole-image entry is checked only for being present, while the slice entries must be
    // exactly the exported functions. The null stack entry states that the format has no stack
    // writer.
    EXPECT_NE(save.whole, nullptr);
    EXPECT_EQ(save.slices, &FM_WriteNDPMISlices);
    EXPECT_EQ(save.slicesPretest, &FM_PretestWriteNDPMISlices);
    EXPECT_EQ(save.stack, nullptr);
}

} // namespace pmitest
