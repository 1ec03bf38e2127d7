// The save road: size estimates, the 2000 MiB and free-space refusals, the
// questions before a format loses planes, region checks, pretests, dated
// folders, the description file and the use-last-options flag.
#include "file_dialogs.h"
#include "filter_tables.h"
#include "save_estimate.h"
#include "save_fixture_record.h"
#include "save_free_space.h"
#include "save_road_fixture.h"
#include "save_types.h"
#include "save_warnings.h"

#include "last_error.h"

#include "platform/msgbox_script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace saveroadtest {

namespace fs = std::filesystem;

// The estimate is pure arithmetic on pixel type, sizes and save type, so the rows need no image
// and can use sizes far beyond what a test could store.
TEST(SaveEstimate, BytesByPixelAndSaveType) {
    // The file and total figures differ only in rows that put each plane in its own file: 2048 x
    // 2048 x 2 bytes is 8388608 for one plane of save type 12, and 300 planes make 2516582400.
    // Save type 2 counts just the first plane, 10 x 10 x 2 = 200 out of six planes. Save types 13
    // and 14 count grey pixels as one byte, and 14 counts a 32-bit colour pixel as three: 10 x 10
    // x 3 x 2 = 600. Types 15 and 0 give 1 and 1 whatever the size.
    const struct {
        int32_t pixel;
        uint32_t sizes[10];
        int32_t save;
        uint64_t file, total;
    } cases[] = {
        {MM_16_BIT_GREY, {2048, 2048, 300, 1, 1, 1, 1, 1, 1, 1}, 5, 2516582400u, 2516582400u},
        {MM_16_BIT_GREY, {2048, 2048, 300, 1, 1, 1, 1, 1, 1, 1}, 12, 8388608u, 2516582400u},
        {MM_16_BIT_GREY, {10, 10, 3, 2, 1, 1, 1, 1, 1, 1}, 13, 100, 600},
        {MM_16_BIT_GREY, {10, 10, 3, 2, 1, 1, 1, 1, 1, 1}, 2, 200, 200},
        {MM_32_BIT_GREY, {10, 10, 3, 1, 1, 1, 1, 1, 1, 1}, 7, 1200, 1200},
        {MM_32_BIT_GREY, {10, 10, 3, 1, 1, 1, 1, 1, 1, 1}, 14, 300, 300},
        {MM_64_BIT_FLOAT, {10, 10, 1, 1, 1, 1, 1, 1, 1, 1}, 4, 800, 800},
        {MM_48_BIT_COLOUR, {10, 10, 1, 1, 1, 1, 1, 1, 1, 1}, 10, 600, 600},
        {MM_32_BIT_FLOAT, {10, 10, 2, 1, 1, 1, 1, 1, 1, 1}, 16, 400, 800},
        {MM_32_BIT_FLOAT, {10, 10, 2, 1, 1, 1, 1, 1, 1, 1}, 13, 100, 200},
        {MM_32_BIT_COLOUR, {10, 10, 2, 1, 1, 1, 1, 1, 1, 1}, 8, 800, 800},
        {MM_32_BIT_REVCOLOUR, {10, 10, 2, 1, 1, 1, 1, 1, 1, 1}, 14, 600, 600},
        {MM_24_BIT_COLOUR, {10, 10, 2, 1, 1, 1, 1, 1, 1, 1}, 6, 300, 300},
        {MM_8_BIT_GREY, {10, 10, 2, 1, 1, 1, 1, 1, 1, 1}, 15, 1, 1},
        {MM_8_BIT_GREY, {10, 10, 2, 1, 1, 1, 1, 1, 1, 1}, 0, 1, 1},
    };
    for (const auto& c : cases) {
        const imgio::SaveSize s = imgio::estimateSaveSize(c.pixel, c.sizes, c.save);
        EXPECT_EQ(s.fileBytes, c.file) << "pixel " << c.pixel << " save " << c.save;
        EXPECT_EQ(s.totalBytes, c.total) << "pixel " << c.pixel << " save " << c.save;
    }
}

// The lookup drops the file name, then climbs until a folder exists. A backslash separates folders
// just as a slash does, and a relative path with no existing folder ends at the current one. The
// last check shows that free space can be asked for a path whose folders are still to be made.
TEST(SaveFreeSpace, NearestExistingFolder) {
    testsupport::TempDir dir;
    const std::string root = dir.path().string();
    EXPECT_EQ(imgio::nearestExistingFolder(root + "/x.tif"), root);
    EXPECT_EQ(imgio::nearestExistingFolder(root + "/a/b/c/x.tif"), root);
    EXPECT_EQ(imgio::nearestExistingFolder(root + "\\a\\x.tif"), root);
    EXPECT_EQ(imgio::nearestExistingFolder("x.tif"), ".");
    EXPECT_EQ(imgio::nearestExistingFolder("no-such-folder/x.tif"), ".");
    EXPECT_EQ(imgio::nearestExistingFolder("/x.tif"), "/");
    EXPECT_TRUE(imgio::freeBytesForPath(root + "/a/b/x.tif").has_value());
}

// Adds an output folder, separate from the disk store, where a test can count what a save left
// behind.
class SaveRoad : public SaveRoadStore {
protected:
    // The free-space query is a replaceable hook that outlives the test, and one test sets it to a
    // lambda holding a reference to a local variable. Restoring it here keeps later tests from
    // calling into that dead variable.
    void TearDown() override {
        imgio::freeSpaceQuery() = imgio::freeBytesForPath;
        SaveRoadStore::TearDown();
    }
    std::string path(const std::string& name) const { return (out_.path() / name).string(); }

    testsupport::TempDir out_;
};

// Each case saves the same small image twice, first answering Cancel and then OK, and compares the
// whole text of the question. Whether a question comes depends on the dimension names as well as
// the count: save type 1 accepts 20 slices along z but asks about 3 along channel.
TEST_F(SaveRoad, SliceLossQuestionsAndTheirAnswers) {
    const std::string tiffHint = "( You can save all slices using TIFF image format. )";
    const struct {
        std::vector<uint32_t> extra; // sizes of dimensions 2, 3, ...
        std::vector<const char*> names;
        int32_t save;
        std::string text; // empty: no question
    } cases[] = {
        {{10, 5},
         {"z", "time"},
         2,
         "This image has 50 slices:\n\n    z = 10,\n    time = 5,\n\nbut you are only saving the "
         "first slice using the image file format.\n\nDo you want to continue?\n\n" +
             tiffHint},
        {{10, 5},
         {"z", "time"},
         1,
         "This image has 50 slices:\n\n    z = 10,\n    time = 5,\n\nbut using the image file "
         "format, you cannot save slices along:\n\n    time dimension\n\nDo you want to "
         "continue?\n\n" +
             tiffHint},
        {{3},
         {"channel"},
         1,
         "This image has 3 slices:\n\n    channel = 3,\n\nbut using the image file format, you "
         "cannot save slices along:\n\n    channel dimension\n\nDo you want to continue?\n\n" +
             tiffHint},
        {{2, 4},
         {"Wavelength", "t"},
         5,
         "This image has 8 slices:\n\n    Wavelength = 2,\n    t = 4,\n\nbut using the image "
         "file format, you cannot save slices along:\n\n    Wavelength dimension\n    t "
         "dimension\n\nDo you want to continue?\n\n" +
             tiffHint},
        {{20}, {"z"}, 1, ""},
        {{2, 3, 2},
         {"z", "time", "channel"},
         10,
         "This image has 12 slices:\n\n    z = 2,\n    time = 3,\n    channel = 2,\n\nbut using "
         "the image file format, you cannot save slices along:\n\n    channel dimemsion,\n\ndo "
         "you want to continue?\n\n" +
             tiffHint},
        {{2, 3}, {"z", "time"}, 10, ""},
        {{3}, {"z"}, 7, ""},
    };
    for (const auto& c : cases) {
        const std::string label = "save " + std::to_string(c.save) + " " + c.names[0];
        // Sizes beyond the listed ones stay 1, so the image has only the slices that the case
        // names.
        uint32_t s[6] = {4, 4, 1, 1, 1, 1};
        for (size_t i = 0; i < c.extra.size(); ++i)
            s[2 + i] = c.extra[i];
        const MM_IMAGE_HANDLE h = image({s[0], s[1], s[2], s[3], s[4], s[5]}, MM_8_BIT_GREY);
        for (size_t i = 0; i < c.names.size(); ++i)
            MM_SetDimName(h, int32_t(2 + i), c.names[i]);
        // The files are cleared before each round because a case without a question leaves the
        // loop early, after its save may already have written them.
        for (const int answer : {IDCANCEL, IDOK}) {
            fs::remove(path("q.dat"));
            fs::remove(path("q.txt"));
            platform::MessageBoxScript boxes;
            boxes.Answer(answer);
            SaveRecord record(path("q.dat"), c.save);
            const int32_t result = record.writeImage(h);
            const auto shown = boxes.Shown();
            // With no question there is no answer to vary, so one round is enough for such a case.
            if (c.text.empty()) {
                EXPECT_TRUE(shown.empty()) << label;
                break;
            }
            ASSERT_EQ(shown.size(), 1u) << label;
            EXPECT_EQ(shown[0].text, c.text) << label;
            EXPECT_EQ(shown[0].caption, "Save Image");
            EXPECT_EQ(shown[0].flags, MB_OKCANCEL | MB_ICONWARNING | MB_TASKMODAL);
            EXPECT_EQ(shown[0].owner, 0u);
            // Cancel ends the save with nothing reported; OK goes on to
            // the format's writer, code 4 where the road has none for the
            // type, else the writer's file with its description.
            const bool written = answer == IDOK && imgio::saveTypeRow(c.save).whole != nullptr;
            EXPECT_EQ(result, written ? 1 : 0) << label;
            // The conditional applies to the whole "or" expression: the code is 0 after Cancel or
            // after a written file, and 4 only when OK leads to a type without a whole-image
            // writer.
            EXPECT_EQ(FM_GetLastError(), answer == IDCANCEL || written ? 0 : 4) << label;
            EXPECT_EQ(fs::exists(path("q.txt")), written) << label;
            for (const char* name : {"q.txt", "q.dat", "q.ids"})
                fs::remove(path(name));
        }
        MM_DeleteImage(h);
    }
}

// The three refusals run on one image whose recorded sizes are changed between them. Every refused
// save must return 0 after exactly one message box.
TEST_F(SaveRoad, TooLargeForOneFileAndNotEnoughSpaceAreRefused) {
    const MM_IMAGE_HANDLE h = image({16, 16, 3}, MM_16_BIT_GREY, {"z"});
    // Only the recorded sizes grow; the stored planes remain 16 x 16. That gives 2048 x 2048 x 2 x
    // 300 = 2516582400 bytes, over the limit of 2097152000, without needing that much data. It
    // works because the refusal comes before any plane is needed.
    MM_SetSize(h, 0, 2048);
    MM_SetSize(h, 1, 2048);
    MM_SetSize(h, 2, 300);
    {
        platform::MessageBoxScript boxes;
        SaveRecord record(path("big.mvx"), 5);
        EXPECT_EQ(record.writeImage(h), 0);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].caption, "Error");
        EXPECT_EQ(boxes.Shown()[0].text,
                  "File Manager cannot save file whose size is greater than 2GB!\n      You can "
                  "save as single image TIFF files to reduce the file size.");
        EXPECT_EQ(boxes.Shown()[0].flags, MB_OK | MB_ICONWARNING | MB_TASKMODAL);
        EXPECT_EQ(FM_GetLastError(), 0);
    }
    // A 32-bit grey image counts four bytes a pixel: 2048 x 2048 x 150.
    MM_SetSize(h, 2, 150);
    // At two bytes a pixel these sizes would be 1258291200 bytes and would fit. Four bytes give
    // 2516582400, so the refusal depends on the pixel type being counted correctly.
    MM_SetImageType(h, MM_32_BIT_GREY);
    {
        platform::MessageBoxScript boxes;
        SaveRecord record(path("big.pic"), 1);
        EXPECT_EQ(record.writeImage(h), 0);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_NE(boxes.Shown()[0].text.find("greater than 2GB"), std::string::npos);
    }
    // Type and sizes go back to those the image was created with, so the size limit no longer
    // applies and the free-space check decides alone.
    MM_SetImageType(h, MM_16_BIT_GREY);
    for (int d = 0; d < 3; ++d)
        MM_SetSize(h, d, d < 2 ? 16 : 3);

    std::string asked;
    imgio::freeSpaceQuery() = [&](std::string_view p) -> std::optional<uint64_t> {
        asked = std::string(p);
        // The three planes take 16 x 16 x 2 x 3 = 1536 bytes, so free space equal to the pixel
        // data is already refused.
        return 1536; // one byte short of the three planes
    };
    platform::MessageBoxScript boxes;
    SaveRecord record(path("sub/none/small.tif"), 7);
    EXPECT_EQ(record.writeImage(h), 0);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "Error");
    EXPECT_EQ(boxes.Shown()[0].text, "Not enough disk space for saving the total image!");
    // The query receives the full file name, not a folder, and it is asked before any folder is
    // made: "sub" must still be absent after the refusal.
    EXPECT_EQ(asked, path("sub/none/small.tif"));
    EXPECT_FALSE(fs::exists(path("sub")));
}

// Covers the order of failures in the region calls: a bad region gives code 8 from all four calls,
// a type without a region writer gives code 4, and a pretest that simply answers "no" leaves code
// 0.
TEST_F(SaveRoad, RegionCallsCheckTheRegionAndTheType) {
    const MM_IMAGE_HANDLE h = image({6, 4, 3}, MM_16_BIT_GREY, {"z"});
    MM_NDROI whole{};
    MM_VECTOR sizes{};
    MM_InitBoundaries(h, &sizes, &whole);
    MM_NDROI wide = whole;
    // End indices are inclusive, so a width of 6 ends at 5 and 6 is the first value outside the
    // image.
    wide.v_EndIndex.Position[0] = 6;
    MM_NDROI backwards = whole;
    // Both indices lie within the three planes; only their order is wrong, which tests that check
    // apart from the bounds check.
    backwards.v_StartIndex.Position[2] = 2;
    backwards.v_EndIndex.Position[2] = 1;
    const std::string file = path("r.tif");
    for (const auto* region : {&wide, &backwards}) {
        for (int call = 0; call < 4; ++call) {
            SaveRecord record(file, 7);
            // The calls take a pointer to a region they could change, so each gets its own copy
            // and the next call starts from the same input.
            MM_NDROI r = *region;
            const int32_t result = record.regionCall(call, h, &r, 0);
            EXPECT_EQ(result, 0) << "call " << call;
            EXPECT_EQ(FM_GetLastError(), 8) << "call " << call;
            EXPECT_EQ(imgio::lastErrorText(), "Invalid reion of interest (ROI) specified");
        }
    }
    EXPECT_FALSE(fs::exists(file));

    // Kontron has no numbered-file pretest: "no", with nothing to report.
    SaveRecord ktn(file, 4);
    EXPECT_EQ(ktn.regionCall(SaveRecord::kPretestSlices, h, &whole, 0), 0);
    // The loop above left code 8 behind, so this also shows that a call clears the previous error.
    EXPECT_EQ(FM_GetLastError(), 0);
    EXPECT_EQ(imgio::lastErrorText(), "No Errors");
    // Formats without a region writer: code 4.
    for (const int32_t save : {0, 3, 15, 17}) {
        SaveRecord record(file, save);
        EXPECT_EQ(record.regionCall(SaveRecord::kWriteStack, h, &whole, 0), 0);
        EXPECT_EQ(FM_GetLastError(), 4) << save;
        EXPECT_EQ(record.regionCall(SaveRecord::kPretestStack, h, &whole, 0), 0);
        EXPECT_EQ(FM_GetLastError(), 4) << save;
    }

    SaveRecord tif(file, 7);
    EXPECT_EQ(tif.regionCall(SaveRecord::kPretestStack, h, &whole, 0), 1);
    EXPECT_EQ(tif.regionCall(SaveRecord::kWriteStack, h, &whole, 0), 1);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(fs::exists(path("r.txt")));
    // The same pretest answered 1 before the write and answers 0 now that the file exists. The
    // code stays 0, so a caller learns the reason only from the text.
    EXPECT_EQ(tif.regionCall(SaveRecord::kPretestStack, h, &whole, 0), 0);
    EXPECT_EQ(FM_GetLastError(), 0);
    EXPECT_EQ(imgio::lastErrorText(), "File \"" + file + "\"\nalready exists\n");
}

// The flag must drop to 0 however the call ends, so the cases mix an ordinary save, a region
// outside the image and a type without a region writer. Results are ignored on purpose.
TEST_F(SaveRoad, EveryWriteCallClearsTheUseLastOptionsFlag) {
    const MM_IMAGE_HANDLE h = image({6, 4, 2}, MM_8_BIT_GREY, {"z"});
    MM_NDROI whole{};
    MM_VECTOR sizes{};
    MM_InitBoundaries(h, &sizes, &whole);
    MM_NDROI wide = whole;
    wide.v_EndIndex.Position[1] = 9;
    // Catches any box a save might raise, since the outcome of the calls is not what is tested
    // here.
    platform::MessageBoxScript boxes;
    int n = 0;
    // Sets the flag anew before each call, as the previous call cleared it, and numbers the file
    // names so that no save meets an earlier file. The returned record lives until the end of the
    // statement, long enough for the call made on it.
    const auto again = [&](int32_t save) {
        FM_SetUseLastSaveOptions(1);
        return SaveRecord(path(std::string("f") + std::to_string(n++) + ".tif"), save);
    };
    again(7).writeImage(h);
    EXPECT_EQ(FM_IsUseLastSaveOptions(), 0);
    again(15).writeImage(h);
    EXPECT_EQ(FM_IsUseLastSaveOptions(), 0);
    again(7).regionCall(SaveRecord::kWriteSlices, h, &whole, 0);
    EXPECT_EQ(FM_IsUseLastSaveOptions(), 0);
    again(7).regionCall(SaveRecord::kWriteStack, h, &wide, 0);
    EXPECT_EQ(FM_IsUseLastSaveOptions(), 0);
    again(3).regionCall(SaveRecord::kWriteStack, h, &whole, 0);
    EXPECT_EQ(FM_IsUseLastSaveOptions(), 0);
}

// The save rewrites the name in the caller's record, and the test finds the new folder through it:
// cells.tif becomes cells_.../cells.tif directly under the output folder. The description goes
// into that folder too, not beside the path first given.
TEST_F(SaveRoad, SinglesGoIntoADatedFolderWithTheirDescription) {
    const MM_IMAGE_HANDLE h = image({6, 4, 3}, MM_16_BIT_GREY, {"z"});
    SaveRecord record(path("cells.tif"), 12);
    ASSERT_EQ(record.writeImage(h), 1) << imgio::lastErrorText();
    const fs::path moved = record.fileName();
    EXPECT_EQ(moved.filename(), "cells.tif");
    EXPECT_EQ(moved.parent_path().parent_path(), out_.path());
    // A search that may match only at position 0 is a "starts with" test; the rest of the folder
    // name varies and is left unchecked.
    EXPECT_EQ(moved.parent_path().filename().string().rfind("cells_", 0), 0u);
    EXPECT_TRUE(fs::exists(moved.parent_path() / "cells.txt"));
    size_t tiffs = 0;
    for (const auto& e : fs::directory_iterator(moved.parent_path()))
        tiffs += e.path().extension() == ".tif";
    EXPECT_EQ(tiffs, 3u);
    EXPECT_FALSE(fs::exists(path("cells.txt")));
}

TEST_F(SaveRoad, FailuresWriteNoDescription) {
    const MM_IMAGE_HANDLE h = image({6, 4}, MM_8_BIT_GREY);
    // A plain file stands where the path needs a folder, so "plain/sub" cannot be created and
    // every save type in the loop must fail.
    testsupport::writeFile(out_.path() / "plain", "x");
    for (const int32_t save : {7, 8, 12}) {
        SaveRecord record(path("plain/sub/a.tif"), save);
        EXPECT_EQ(record.writeImage(h), 0) << save;
        EXPECT_NE(FM_GetLastError(), 0) << save;
    }
    // A dated path that would not fit the record's 256 characters: code 1,
    // the record and the disk unchanged.
    const std::string longName = path(std::string(250 - path("").size(), 'n') + ".tif");
    SaveRecord record(longName, 12);
    EXPECT_EQ(record.writeImage(h), 0);
    EXPECT_EQ(FM_GetLastError(), 1);
    EXPECT_EQ(record.fileName(), longName);
    // Counted after both parts of the test, so a description, image or folder left by any of the
    // failed saves would show up here.
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(out_.path()))
        entries += e.path().filename() != "plain";
    EXPECT_EQ(entries, 0u);
}

// Answers the save dialog as a test says, and records what it was asked.
class ScriptedSaveDialog : public imgio::FileDialogProvider {
public:
    // The provider is a single shared pointer to this object. It must be cleared before the object
    // dies, and copying is disabled because a copy's destructor would unregister the original.
    ScriptedSaveDialog() { imgio::setFileDialogProvider(this); }
    ~ScriptedSaveDialog() { imgio::setFileDialogProvider(nullptr); }
    ScriptedSaveDialog(const ScriptedSaveDialog&) = delete;
    ScriptedSaveDialog& operator=(const ScriptedSaveDialog&) = delete;

    imgio::FileDialogAnswer answer;
    int asked = 0;

    imgio::FileDialogAnswer show(const imgio::FileDialogRequest& request) override {
        ++asked;
        EXPECT_TRUE(request.save);
        return answer;
    }
};

// Each of the three save calls meets three dialog outcomes in turn on the same record: no choice,
// a dialog error and a chosen file. The first two must return 0, and only the error sets a code.
TEST_F(SaveRoad, SaveCallsPutTheDialogInFrontOfTheWrite) {
    const MM_IMAGE_HANDLE h = image({6, 4, 2}, MM_16_BIT_GREY, {"z"});
    MM_NDROI whole{};
    MM_VECTOR sizes{};
    MM_InitBoundaries(h, &sizes, &whole);
    ScriptedSaveDialog dialog;
    const auto saveCalls = [&](int call, FM_FILE_RECORD* record) {
        switch (call) {
        case 0:
            return FM_SaveImage(0, record, h);
        case 1:
            return FM_SaveNDImageSlices(0, record, h, &whole, 0);
        default:
            return FM_SaveNDImage(0, record, h, &whole, 0);
        }
    };
    // Each call gets its own stem, so one call's output cannot satisfy the check for another.
    const char* const chosenStems[] = {"whole", "slice", "stack"};
    for (int call = 0; call < 3; ++call) {
        const std::string label = "call " + std::to_string(call);
        SaveRecord record(path("proposed.tif"), 2);
        dialog.answer = {};
        EXPECT_EQ(saveCalls(call, record.record()), 0) << label;
        EXPECT_EQ(FM_GetLastError(), 0) << label;
        // 0x3002 is 12290 in decimal, the form in which the error text shows it.
        dialog.answer.extendedError = 0x3002;
        EXPECT_EQ(saveCalls(call, record.record()), 0) << label;
        EXPECT_EQ(FM_GetLastError(), 1) << label;
        EXPECT_EQ(imgio::lastErrorText(), "GetSaveFileName returned Error #12290") << label;

        const std::string chosen = path(chosenStems[call] + std::string(".tif"));
        // The dialog answers with a position in its filter list, not a save type, so the type is
        // converted here and must come back as FM_SAVE_TIF in the record, replacing the 2 it
        // started with.
        dialog.answer = {true, chosen, imgio::saveTypeToPosition(FM_SAVE_TIF), 0};
        EXPECT_EQ(saveCalls(call, record.record()), 1) << imgio::lastErrorText();
        EXPECT_EQ(record.record()->SaveExt, FM_SAVE_TIF);
        EXPECT_EQ(record.fileName(), chosen);
        EXPECT_TRUE(fs::exists(path(chosenStems[call] + std::string(".txt")))) << label;
    }
    // Three calls with three outcomes each make nine, so every save call asked exactly once, even
    // when it failed.
    EXPECT_EQ(dialog.asked, 9);
    // The slice call numbers its images from 0 after the chosen stem, while the record and the
    // description keep the plain stem.
    for (const char* written : {"whole.tif", "slice0.tif", "slice1.tif", "stack.tif"})
        EXPECT_TRUE(fs::exists(path(written))) << written;
    // The last argument decides the result: with 15 the call returns 0 and writes nothing, with 16
    // it writes the description. The refused call must come first, or the file would already exist
    // when its absence is checked.
    EXPECT_EQ(FM_SaveImageHeader(SaveRecord(path("h.tif"), 7).record(), h, 15), 0);
    EXPECT_FALSE(fs::exists(path("h.txt")));
    EXPECT_EQ(FM_SaveImageHeader(SaveRecord(path("h.tif"), 7).record(), h, 16), 1);
    EXPECT_TRUE(fs::exists(path("h.txt")));
}

} // namespace saveroadtest
