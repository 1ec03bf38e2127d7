// The read road with a real image store: the dispatcher and its table,
// the already-in-memory refusal, the busy flag under a re-entering
// progress callback, the Multi-Load branch, and the two slice roads.
#include "last_error.h"
#include "open_road.h"
#include "open_types.h"

#include "imgio/imgio.h"

#include "testsupport/disk_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace openroadtest {

namespace fs = std::filesystem;

const std::string kTiff = "tiff/libtiff/minisblack-1c-8b.tiff";
const std::string kTwoPages = "tiff/libtiff/test_two_ifds.tif";
const std::string kBitmap = "bmp/bmpsuite/g/rgb24.bmp";

class OpenRoad : public testsupport::DiskStoreTest {
protected:
    void SetUp() override {
        DiskStoreTest::SetUp();
        FM_RegisterProgressFunctions(nullptr, nullptr);
    }
    void TearDown() override {
        FM_RegisterProgressFunctions(nullptr, nullptr);
        DiskStoreTest::TearDown();
    }

    fs::path copySample(const std::string& relative, const std::string& as) {
        const fs::path to = dir_.path() / "files" / as;
        fs::create_directories(to.parent_path());
        fs::copy_file(fs::path(TARVINE_TESTDATA_DIR) / relative, to,
                      fs::copy_options::overwrite_existing);
        return to;
    }
    fs::path writeBytes(const std::string& as, const std::string& bytes) {
        const fs::path to = dir_.path() / "files" / as;
        fs::create_directories(to.parent_path());
        testsupport::writeFile(to, bytes);
        return to;
    }
    static FM_FILE_RECORD record(const fs::path& path, uint8_t openExt = 0) {
        FM_FILE_RECORD r{};
        std::strncpy(r.FileName, path.c_str(), sizeof r.FileName - 1);
        r.OpenExt = openExt;
        return r;
    }
    static std::string nameOf(MM_IMAGE_HANDLE image) {
        char name[256] = {};
        MM_GetName(image, name);
        return name;
    }
    static std::string alreadyText(const fs::path& path) {
        return "ReadImage\nFile '" + path.string() + "' already exists in memory";
    }
};

TEST_F(OpenRoad, ReadsUnderTheCallersSpellingAndRefusesItTwice) {
    const fs::path lower = copySample(kTiff, "cells.tif");
    FM_FILE_RECORD r = record(lower);
    const MM_IMAGE_HANDLE image = FM_ReadImage(&r);
    ASSERT_NE(image, 0u) << imgio::lastErrorText();
    EXPECT_EQ(FM_GetLastError(), 0);
    EXPECT_STREQ(r.FileName, lower.c_str());
    EXPECT_EQ(nameOf(image), lower.string());

    // The same record again: refused by name, code 0, the text naming it.
    EXPECT_EQ(FM_ReadImage(&r), 0u);
    EXPECT_EQ(FM_GetLastError(), 0);
    EXPECT_EQ(imgio::lastErrorText(), alreadyText(lower));

    // The comparison is case-sensitive: another spelling is another file.
    const fs::path upper = copySample(kTiff, "CELLS.TIF");
    FM_FILE_RECORD u = record(upper);
    const MM_IMAGE_HANDLE second = FM_ReadImage(&u);
    EXPECT_NE(second, 0u) << imgio::lastErrorText();
    EXPECT_NE(second, image);
}

TEST_F(OpenRoad, TypesWithoutAReaderGiveCodeFour) {
    struct Case {
        fs::path file;
        int32_t type;
    };
    const Case cases[] = {
        {copySample(kBitmap, "x.dat"), FM_OPEN_DIB},
        {writeBytes("x.bmp", std::string(40, 'Z')), FM_OPEN_DIB},
        {writeBytes("a.ics", "x"), FM_OPEN_ICS},
        {writeBytes("a.jpg", "x"), FM_OPEN_JPEG},
        {writeBytes("m.img",
                    [] {
                        std::string b(256, '\0');
                        b[92] = char(30000 & 0xFF);
                        b[93] = char(30000 >> 8);
                        return b;
                    }()),
         FM_OPEN_MVX},
        {writeBytes("none.dat", std::string(300, '\xFF')), 0},
    };
    for (const Case& c : cases) {
        FM_FILE_RECORD r = record(c.file);
        ASSERT_EQ(identify_file_format(&r), c.type) << c.file;
        imgio::recordError(imgio::Err::InvalidRoi);
        const MM_IMAGE_HANDLE image = FM_ReadImage(&r);
        if (c.type == 0 || imgio::openTypeRow(c.type).whole == nullptr) {
            EXPECT_EQ(image, 0u) << c.file;
            EXPECT_EQ(FM_GetLastError(), 4) << c.file;
            EXPECT_EQ(imgio::lastErrorText(), "Unsupported or unrecognised file type");
        } else if (image == 0) {
            // A reader now in the table reports its own failure.
            EXPECT_NE(FM_GetLastError(), 4) << c.file;
        }
    }
}

TEST_F(OpenRoad, AMissingFileRunsNoReader) {
    FM_FILE_RECORD r = record(dir_.path() / "nowhere" / "gone.tif");
    EXPECT_EQ(FM_ReadImage(&r), 0u);
    EXPECT_EQ(FM_GetLastError(), 1);
    EXPECT_EQ(imgio::lastErrorText(), "Can't open file 'gone.tif'");
    EXPECT_EQ(MM_GetImageHandle(0), 0u);
}

TEST_F(OpenRoad, UserDefinedRawTakesEveryFileButTheEarlyExtensions) {
    const fs::path tiff = copySample(kTiff, "cells.tif");
    FM_FILE_RECORD r = record(tiff, FM_OPEN_USR);
    EXPECT_EQ(identify_file_format(&r), FM_OPEN_USR);
    const MM_IMAGE_HANDLE image = FM_ReadImage(&r);
    if (imgio::openTypeRow(FM_OPEN_USR).whole == nullptr) {
        EXPECT_EQ(image, 0u);
        EXPECT_EQ(FM_GetLastError(), 4);
    }
    FM_FILE_RECORD stk = record(writeBytes("s.stk", "x"), FM_OPEN_USR);
    EXPECT_EQ(identify_file_format(&stk), FM_OPEN_STK);
}

// The progress callback a reader calls starts another read.
FM_FILE_RECORD* g_nestedRecord = nullptr;
MM_IMAGE_HANDLE g_nestedResult = 1;
int32_t g_nestedCode = -1;
std::string g_nestedText;
int g_nestedCalls = 0;

int32_t readAgainFromProgress(const char*, void*) {
    if (g_nestedCalls++ == 0) {
        g_nestedResult = FM_ReadImage(g_nestedRecord);
        g_nestedCode = FM_GetLastError();
        g_nestedText = imgio::lastErrorText();
    }
    return 0;
}

TEST_F(OpenRoad, AReadStartedDuringAReadIsRefusedAndTouchesNothing) {
    const fs::path outer = copySample(kTiff, "outer.tif");
    const fs::path inner = copySample(kTiff, "inner.tif");
    FM_FILE_RECORD o = record(outer);
    FM_FILE_RECORD i = record(inner);
    g_nestedRecord = &i;
    g_nestedCalls = 0;
    FM_RegisterProgressFunctions(readAgainFromProgress, nullptr);
    const MM_IMAGE_HANDLE image = FM_ReadImage(&o);
    FM_RegisterProgressFunctions(nullptr, nullptr);
    ASSERT_NE(image, 0u) << imgio::lastErrorText();
    ASSERT_GE(g_nestedCalls, 1);
    EXPECT_EQ(g_nestedResult, 0u);
    EXPECT_EQ(g_nestedCode, 0);
    EXPECT_EQ(g_nestedText, "No Errors");
    EXPECT_EQ(nameOf(image), outer.string());
    // The flag is down again once the read is over.
    EXPECT_NE(FM_ReadImage(&i), 0u) << imgio::lastErrorText();
}

TEST_F(OpenRoad, MultiLoadTakesTheSeriesRoad) {
    // A name without digits before its extension is one TIFF file; the
    // series road runs even while a read is in progress.
    const fs::path tiff = copySample(kTiff, "cells.tif");
    FM_FILE_RECORD r = record(tiff, FM_OPEN_MULTILOAD);
    const MM_IMAGE_HANDLE image = FM_ReadImage(&r);
    EXPECT_NE(image, 0u) << imgio::lastErrorText();
    // Unlike the ordinary road it reads a file already in memory again.
    EXPECT_NE(FM_ReadImage(&r), 0u);
}

TEST_F(OpenRoad, SliceRoadsServeTheirTypesAndRefuseTheRest) {
    // A foreign file of two pages reads as its first page: the slice road
    // gives that plane and refuses the second, which the image has not.
    const fs::path pages = copySample(kTwoPages, "pages.tif");
    FM_FILE_RECORD p = record(pages);
    MM_VECTOR first{};
    MM_VECTOR second{};
    second.Position[2] = 1;
    EXPECT_EQ(FM_ReadImageSlice(&p, &second), 0u);
    EXPECT_EQ(FM_GetLastError(), 0x602);
    const MM_IMAGE_HANDLE plane = FM_ReadImageSlice(&p, &first);
    ASSERT_NE(plane, 0u) << imgio::lastErrorText();
    EXPECT_EQ(FM_GetLastError(), 0);

    // One plane's pixels into a buffer, without a new image.
    const fs::path one = copySample(kTiff, "one.tif");
    FM_FILE_RECORD o = record(one);
    std::vector<uint8_t> buffer(1 << 20, 0xAB);
    EXPECT_EQ(FM_ReadImageSliceData(&o, &first, buffer.data()), 1) << imgio::lastErrorText();
    EXPECT_EQ(MM_GetImageHandle(1), 0u);

    // A path naming a stored image: code 0 and the text, on both roads.
    const std::string stored = nameOf(plane);
    FM_FILE_RECORD s{};
    std::strncpy(s.FileName, stored.c_str(), sizeof s.FileName - 1);
    EXPECT_EQ(FM_ReadImageSlice(&s, &first), 0u);
    EXPECT_EQ(FM_GetLastError(), 0);
    EXPECT_EQ(imgio::lastErrorText(), alreadyText(stored));
    EXPECT_EQ(FM_ReadImageSliceData(&s, &first, buffer.data()), 0);
    EXPECT_EQ(imgio::lastErrorText(), alreadyText(stored));

    // JPEG has no slice reader; only TIFF serves pixels into a buffer.
    FM_FILE_RECORD jpeg = record(writeBytes("a.jpg", "x"));
    EXPECT_EQ(FM_ReadImageSlice(&jpeg, &first), 0u);
    EXPECT_EQ(FM_GetLastError(), 4);
    std::string mvxBytes(256, '\0');
    mvxBytes[92] = char(30000 & 0xFF);
    mvxBytes[93] = char(30000 >> 8);
    FM_FILE_RECORD mvx = record(writeBytes("m.img", mvxBytes));
    EXPECT_EQ(FM_ReadImageSliceData(&mvx, &first, buffer.data()), 0);
    EXPECT_EQ(FM_GetLastError(), 4);

    // A bitmap goes to its whole-file reader once that is in the table.
    FM_FILE_RECORD bmp = record(copySample(kBitmap, "b.bmp"));
    const MM_IMAGE_HANDLE whole = FM_ReadImageSlice(&bmp, &second);
    if (imgio::openTypeRow(FM_OPEN_DIB).whole == nullptr) {
        EXPECT_EQ(whole, 0u);
        EXPECT_EQ(FM_GetLastError(), 4);
    } else {
        EXPECT_NE(whole, 0u) << imgio::lastErrorText();
    }
    // The road has no Multi-Load branch: its type is refused as any other.
    FM_FILE_RECORD multi = record(copySample(kTwoPages, "again.tif"), FM_OPEN_MULTILOAD);
    EXPECT_NE(FM_ReadImageSlice(&multi, &first), 0u) << "identified by the file, as TIFF";
}

} // namespace openroadtest
