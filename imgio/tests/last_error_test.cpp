// The last error, its catalogue, the filter tables and the progress relay.
#include "filter_tables.h"
#include "imgio/imgio.h"
#include "last_error.h"
#include "progress.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace last_error_test {

using imgio::Err;

// Checks how the library keeps and words its last error, converts between file types and filter
// positions, and relays progress to callbacks. The last error and the registered callbacks outlive
// a single test, so the tests reset or unregister them around their own steps. Error texts are
// fetched through a zeroed buffer one byte longer than the length passed, which keeps the result
// terminated even when the text fills that length. The progress test records what arrives in
// globals and compares them at the end.
std::string message(int32_t len = 1024) {
    std::vector<char> buf(static_cast<size_t>(len) + 1, 0);
    FM_GetLastErrorMessage(buf.data(), len);
    return buf.data();
}

// Runs first: nothing has touched the last error since the library loaded.
TEST(LastError, StartsAsNoErrorsAfterLoad) {
    EXPECT_EQ(FM_GetLastError(), 0);
    EXPECT_EQ(message(), "No Errors");
    EXPECT_EQ(frm_FrameDialog, nullptr);
}

TEST(LastError, FirstErrorOfACallWins) {
    imgio::resetLastError();
    imgio::recordError(Err::TifReadCantOpenCapital, "/data/run 1/cells.tif");
    // Code 0x601 is already set, so this second error must change neither the code nor the text.
    imgio::recordError(Err::Unsupported);
    EXPECT_EQ(FM_GetLastError(), 0x601);
    EXPECT_EQ(message(), "ReadTIF\nCan't Open file 'cells.tif'");
    imgio::resetLastError();
    EXPECT_EQ(FM_GetLastError(), 0);
    EXPECT_EQ(message(), "No Errors");
}

TEST(LastError, MessageIsABoundedCopy) {
    imgio::resetLastError();
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    // Only 4 bytes may be written: "No E" lands in the buffer and the other four keep their 'x'.
    // No terminator is added when the text is cut, hence the explicit length of 8 in the next
    // check.
    EXPECT_EQ(FM_GetLastErrorMessage(buf, 4), 0);
    EXPECT_EQ(std::string(buf, 8), "No Exxxx");

    std::memset(buf, 'x', sizeof buf);
    imgio::recordError(Err::Unsupported);
    char wide[64];
    std::memset(wide, 'x', sizeof wide);
    // The result is not a length: the text has 37 characters, yet 4 comes back.
    EXPECT_EQ(FM_GetLastErrorMessage(wide, 64), 4);
    EXPECT_STREQ(wide, "Unsupported or unrecognised file type");
    // The rest of the given length is filled with zeros, here bytes 37 to 63, so a caller's buffer
    // must really be as long as it says.
    for (size_t i = std::strlen(wide); i < sizeof wide; ++i)
        ASSERT_EQ(wide[i], 0) << i;
    imgio::resetLastError();
}

TEST(LastError, TextOnlyLeavesTheCode) {
    imgio::resetLastError();
    // This row has code 0, so it sets a text but no code. Its text also keeps the whole path,
    // where the TIFF row below keeps only the file name.
    imgio::recordError(Err::AlreadyInMemory, "C:\\img\\a.tif");
    EXPECT_EQ(FM_GetLastError(), 0);
    EXPECT_EQ(message(), "ReadImage\nFile 'C:\\img\\a.tif' already exists in memory");
    // Code 0 rows do not block a later failure.
    imgio::recordError(Err::TifNotTiff, "C:\\img\\a.tif");
    EXPECT_EQ(FM_GetLastError(), 0x604);
    EXPECT_EQ(message(), "ReadTIF\nFile 'a.tif' is not a TIFF file");
    imgio::resetLastError();
}

TEST(LastError, CatalogueRowsFormatTheirArguments) {
    struct Case {
        Err id;
        std::string path;
        int number;
        std::string text;
        int32_t code;
        std::string expected;
    };
    // With 1001 characters the path is longer than its row accepts. The expected text keeps the
    // first 900, which with the 14 of "Error loading " still fits the 1024 that message() asks
    // for.
    const std::string longPath = "/" + std::string(1000, 'p');
    // The paths end their folder part with a backslash, a slash or a bare drive colon, and
    // "D:f.img" must still give "f.img". The last row cuts a free text of 300 characters to 200.
    const std::vector<Case> cases = {
        {Err::DibReadCantOpen, "C:\\x\\b.bmp", 0, "", 0x101, "ReadDIB\nCan't open file 'b.bmp'"},
        {Err::FenNotFenestra, "D:f.img", 0, "", 0x204,
         "ReadFEN\nFile 'f.img' is not a Fenestra image."},
        {Err::MvxBitsUnsupported, "/m/v.mvx", 12, "", 0x502,
         "ReadMVX\n12 bits per pixel is not supported.\n File 'v.mvx' is possibly a corrupt "
         "image?"},
        {Err::AviReadError, "/a/b.avi", 0, "AVIERR_FILEREAD", 0x901,
         "ReadAVI\nError AVIERR_FILEREAD reported for file 'b.avi'"},
        {Err::IcsLoad, longPath, 0, "", 0xA02, "Error loading " + longPath.substr(0, 900)},
        {Err::TifReadCantOpenBare, "/x.tif", 0, "", 0x601, "ReadTIF\nCan't open file"},
        {Err::InvalidRoi, "", 0, "", 8, "Invalid reion of interest (ROI) specified"},
        {Err::TifWriteAborted, "/o/t.tif", 0, "", 0x603, "WriteTIF\nSaving file 't.tif' aborted."},
        {Err::OpenDialogError, "", 0, "12290", 1, "GetOpenFileName returned Error #12290"},
        {Err::JpegRead, "", 0, std::string(300, 'j'), 0xC02, std::string(200, 'j')},
    };
    for (const Case& c : cases) {
        // Without this reset the first row's code would block every later row.
        imgio::resetLastError();
        imgio::recordError(c.id, c.path, c.number, c.text);
        EXPECT_EQ(FM_GetLastError(), c.code) << c.expected;
        EXPECT_EQ(message(), c.expected);
    }
    imgio::resetLastError();
}

TEST(FilterTables, TypesAndPositionsAreInverse) {
    EXPECT_EQ(imgio::openFilters().size(), 21u);
    EXPECT_EQ(imgio::saveFilters().size(), 15u);
    // Positions count from 1, as 0 stands for no position. Going from position to type and back
    // must give the same number, so no two positions can share a type.
    for (int32_t pos = 1; pos <= 21; ++pos)
        EXPECT_EQ(imgio::openTypeToPosition(imgio::openPositionToType(pos)), pos) << pos;
    for (int32_t pos = 1; pos <= 15; ++pos)
        EXPECT_EQ(imgio::saveTypeToPosition(imgio::savePositionToType(pos)), pos) << pos;
    // Holding the conversion as a function pointer lets one table cover all four of them.
    struct Case {
        int32_t (*f)(int32_t);
        int32_t in, out;
    };
    // Types without a filter, such as 15 in both directions of use, and positions outside the
    // table, such as 0 and 22, give 0 and not an error.
    const Case cases[] = {
        {imgio::openTypeToPosition, 15, 0}, {imgio::openPositionToType, 21, 12},
        {imgio::openPositionToType, 0, 0},  {imgio::openPositionToType, 22, 0},
        {imgio::openTypeToPosition, 9, 15}, {imgio::saveTypeToPosition, 15, 0},
        {imgio::savePositionToType, 15, 8}, {imgio::saveTypeToPosition, 14, 11},
        {imgio::savePositionToType, 0, 0},  {imgio::openTypeToPosition, 16, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.f(c.in), c.out) << c.in;
    // The tables are indexed from 0, unlike the positions above.
    EXPECT_STREQ(imgio::openFilters()[6].pattern, "*.jpg;*.jpeg;");
    EXPECT_STREQ(imgio::saveFilters()[12].label, "TIFF ( single image files - no metadata )");
}

// The callbacks are plain functions that cannot capture anything, so what they receive goes into
// globals, which the test must clear first.
std::vector<std::string> g_texts;
std::vector<int> g_percents;
int g_abort = 0;
int32_t onText(const char* t, void*) {
    g_texts.emplace_back(t);
    return 1;
}
int32_t onPercent(int16_t p, void*) {
    g_percents.push_back(p);
    return 1;
}
int32_t onAbort() {
    return g_abort;
}

TEST(Progress, RelaysToRegisteredCallbacksOnly) {
    g_texts.clear();
    g_percents.clear();
    // Null is a valid argument: it removes a callback, and the calls that follow do nothing.
    EXPECT_EQ(FM_RegisterProgressFunctions(nullptr, nullptr), 1);
    EXPECT_EQ(FM_RegisterProgressAbortFunction(nullptr), 1);
    imgio::ShowProgressText("quiet");
    imgio::ShowProgressPercent(5);
    EXPECT_EQ(imgio::IsAbortRequested(), 0);
    EXPECT_TRUE(g_texts.empty());

    // With a text callback alone, the 50 sent below is dropped, not kept for later. Only the 70
    // sent after onPercent is registered may show up in g_percents.
    FM_RegisterProgressFunctions(onText, nullptr);
    FM_RegisterProgressAbortFunction(onAbort);
    imgio::ShowProgressText("Reading");
    imgio::ShowProgressPercent(50);
    g_abort = 1;
    EXPECT_EQ(imgio::IsAbortRequested(), 1);
    FM_RegisterProgressFunctions(onText, onPercent);
    imgio::ShowProgressPercent(70);
    EXPECT_EQ(g_texts, std::vector<std::string>{"Reading"});
    EXPECT_EQ(g_percents, std::vector<int>{70});
    // The library holds on to registered functions, so they are removed before other tests can
    // trigger them.
    FM_RegisterProgressFunctions(nullptr, nullptr);
    FM_RegisterProgressAbortFunction(nullptr);
    g_abort = 0;
    EXPECT_EQ(imgio::BeginBusy(), 1);
    EXPECT_EQ(imgio::EndBusy(), 1);
}

} // namespace last_error_test
