// LUT and map-range records in comment text files.

#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <testsupport/testsupport.h>

#include "acqmeta/acqmeta.h"
#include "lut_fixtures.h"
#include "palettefile/palettefile.h"

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace file_records_test {

// Sets channel 4, adds a Title, and sets the channel again. As the section is removed and
// appended, the file must hold one record, behind the Title.
TEST(FileLutRecord, RoundTripOneRecordAtTheEndAndOlderName) {
    TempDir dir;
    const std::string path = dir / "comment.txt";
    const LUT_RGB first = distinctLut(1), second = distinctLut(2);
    ASSERT_EQ(LUT_SetFileLUT(path.c_str(), 4, &first), 1);
    ASSERT_EQ(SP_SetFileInfoString(path.c_str(), "Title", nullptr, "x"), 1);
    ASSERT_EQ(LUT_SetFileLUT(path.c_str(), 4, &second), 1);

    const std::string disk = readFile(path);
    EXPECT_EQ(countOf(disk, "[LUT Ch4]"), 1);
    EXPECT_LT(disk.find("[Title]"), disk.find("[LUT Ch4]"));
    // Text mode: the record's CR LF lines lie on disk as CR CR LF.
    EXPECT_NE(disk.find("RGB 0=002\t001\t005\r\r\n"), std::string::npos);
    LUT_RGB back{};
    // The getter has to cope with the doubled CR that the writer left on disk.
    ASSERT_EQ(LUT_GetFileLUT(path.c_str(), 4, &back), 1);
    EXPECT_TRUE(sameLut(back, second));

    ASSERT_EQ(LUT_DeleteFileLUT(path.c_str(), 4), 1);
    EXPECT_EQ(LUT_GetFileLUT(path.c_str(), 4, &back), 0);

    // This file is written directly with plain CR LF line ends and the older section name, so the
    // getter meets both at once.
    std::string old = "[LUT 2]\r\n";
    for (int i = 0; i < 256; ++i)
        old += "RGB " + std::to_string(i) + "=" + std::to_string(i) + " 0 0\r\n";
    old += "[LUT 2 End]\r\n";
    writeFile(path, old);
    ASSERT_EQ(LUT_GetFileLUT(path.c_str(), 2, &back), 1);
    EXPECT_EQ(back.Entry[200].Red, 200);
    // The older name is not deleted, and a delete that finds nothing must not change the file,
    // which the byte comparison shows.
    EXPECT_EQ(LUT_DeleteFileLUT(path.c_str(), 2), 0);
    EXPECT_EQ(readFile(path), old);
}

// The new text is built in memory first, so a write that fails must leave the file with its old
// bytes and a record that can still be read.
TEST(FileLutRecord, AFailedWriteKeepsTheOldRecord) {
    TempDir dir;
    const std::string path = dir / "comment.txt";
    const LUT_RGB old = distinctLut(1), fresh = distinctLut(2);
    ASSERT_EQ(LUT_SetFileLUT(path.c_str(), 0, &old), 1);
    ASSERT_EQ(SP_SetFileInfoString(path.c_str(), "Title", nullptr, "x"), 1);
    // Taken after the Title was added, so the comparison covers the other section of the file as
    // well as the record.
    const std::string before = readFile(path);
    {
        // The disk takes no file as large as the old one.
        FileSizeLimit full(1000);
        EXPECT_EQ(LUT_SetFileLUT(path.c_str(), 0, &fresh), 0);
    }
    EXPECT_EQ(readFile(path), before);
    LUT_RGB back{};
    ASSERT_EQ(LUT_GetFileLUT(path.c_str(), 0, &back), 1);
    EXPECT_TRUE(sameLut(back, old));
}

// Reading and deleting report 0 for a file that does not exist, and must not bring it into being.
TEST(FileRecords, MissingFilesAndFolders) {
    TempDir dir;
    const std::string missing = dir / "none.txt";
    LUT_RGB lut = distinctLut();
    uint32_t lo = 3, hi = 3;
    EXPECT_EQ(LUT_GetFileLUT(missing.c_str(), 0, &lut), 0);
    EXPECT_EQ(LUT_GetFileMAP(missing.c_str(), 0, &lo, &hi), 0);
    EXPECT_EQ(LUT_DeleteFileLUT(missing.c_str(), 0), 0);
    EXPECT_EQ(LUT_DeleteFileMAP(missing.c_str(), 0), 0);
    EXPECT_FALSE(std::filesystem::exists(missing));
    // A set creates a missing file, but not a missing folder, so both kinds of record fail here.
    const std::string noFolder = dir / "no" / "x.txt";
    EXPECT_EQ(LUT_SetFileLUT(noFolder.c_str(), 0, &lut), 0);
    EXPECT_EQ(LUT_SetFileMAP(noFolder.c_str(), 0, 1, 2), 0);
    EXPECT_EQ(LUT_SetFileLUT(nullptr, 0, &lut), 0);
    EXPECT_EQ(lo, 3u);
}

// A map range is one key in a shared section. Setting channel 1 again changes its line where it
// stands, in front of channel 2, whereas a colour table moves to the end.
TEST(FileMapRecord, SetReplacesInPlaceAndOlderKeyIsRead) {
    TempDir dir;
    const std::string path = dir / "comment.txt";
    ASSERT_EQ(LUT_SetFileMAP(path.c_str(), 1, 0, 4095), 1);
    ASSERT_EQ(LUT_SetFileMAP(path.c_str(), 2, 10, 100000), 1);
    ASSERT_EQ(LUT_SetFileMAP(path.c_str(), 1, 1, 2), 1);
    const std::string disk = readFile(path);
    // The whole file is compared: one section, each line ended by CR CR LF, and 100000 with all
    // six digits.
    EXPECT_EQ(disk, "[Intensity Mapping]\r\r\n"
                    "Map Ch1: Range=00001 to 00002\r\r\n"
                    "Map Ch2: Range=00010 to 100000\r\r\n"
                    "[Intensity Mapping End]\r\r\n");
    uint32_t lo = 0, hi = 0;
    ASSERT_EQ(LUT_GetFileMAP(path.c_str(), 2, &lo, &hi), 1);
    EXPECT_EQ(hi, 100000u);
    // Replaces the file with one that holds nothing but an older key, so the range can only come
    // from the getter's second name. The delete must not find it.
    writeFile(path, "[Intensity Mapping]\r\nMap 7: Range=00003 to 00300\r\n"
                    "[Intensity Mapping End]\r\n");
    ASSERT_EQ(LUT_GetFileMAP(path.c_str(), 7, &lo, &hi), 1);
    EXPECT_EQ(lo, 3u);
    EXPECT_EQ(hi, 300u);
    EXPECT_EQ(LUT_DeleteFileMAP(path.c_str(), 7), 0);
}

} // namespace file_records_test
