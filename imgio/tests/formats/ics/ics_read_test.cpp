// ICS pairs into images: the samples judged by numpy reads of their data
// files, handmade headers for the header rules, and refused or hostile
// pairs.
#include "ics_image_defaults.h"
#include "ics_test_support.h"
#include "ics_text_list.h"

#include <zlib.h>

#include <cstring>
#include <sstream>

namespace icsread {

namespace fs = std::filesystem;
using icstest::IcsTest;
using testsupport::readFile;
using testsupport::testData;
using testsupport::writeFile;

// Writes small ICS pairs with writePair, or takes sample files, opens them with ReadICS and
// inspects the image: its planes, sizes, calibration, comment text and grey range. Numpy serves as
// the judge for the real sample files, while handmade headers state their expected bytes in the
// test. Refusals show as handle 0 with code 0xA02 in the shared last error, which is reset before
// the calls that are meant to fail. The first two tests cover the text list and the image defaults
// on their own.
TEST(IcsTextList, AppendsBehindTheTextWithTwoTerminators) {
    imgio::TextList list;
    EXPECT_EQ(list.Text, nullptr);
    EXPECT_EQ(list.Length, 0);
    EXPECT_EQ(list.Append("[Objective Data]\r\n"), 0);
    EXPECT_EQ(list.Append(""), 0);
    EXPECT_EQ(list.Append("sensor\tx"), 0);
    // 18 characters of "[Objective Data]" with its line end plus 8 of "sensor\tx"; the empty
    // append adds nothing and the terminators are not counted.
    EXPECT_EQ(list.Length, 26);
    // Reads two bytes past Length to see both terminators. The explicit 28 keeps the zeros in the
    // expected string, which would otherwise end at the first one.
    EXPECT_EQ(std::string(list.Text, size_t(list.Length) + 2),
              std::string("[Objective Data]\r\nsensor\tx\0\0", 28));
    list.Clear();
    EXPECT_EQ(list.Text, nullptr);
    EXPECT_EQ(list.Length, 0);
}

TEST_F(IcsTest, DefaultsGiveAGreyRampAndGreyAxis) {
    const MM_IMAGE_HANDLE image = create(4, 3, MM_16_BIT_GREY);
    ASSERT_NE(image, 0u);
    RGBQUAD lut[256];
    // The table, origin and step start at values that differ from the defaults, so the checks
    // below can pass only if the call really sets them.
    for (auto& e : lut)
        e = {7, 8, 9, 0};
    MM_SetLUT(image, lut);
    MM_SetGorg(image, 5.0);
    MM_SetGres(image, 3.0);
    imgio::SetIcsImageDefaults(image);
    MM_GetLUT(image, lut);
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(lut[i].rgbRed == i && lut[i].rgbGreen == i && lut[i].rgbBlue == i) << i;
    EXPECT_EQ(MM_GetGorg(image), 0.0);
    EXPECT_EQ(MM_GetGres(image), 1.0);
}

TEST_F(IcsTest, SamplesReadAsNumpyReadsTheirData) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    for (const char* name : {"libics/testim", "diplib/trui", "diplib/cermet", "diplib/chromo3d"}) {
        SCOPED_TRACE(name);
        const std::string header = testData(std::string("ics/") + name + ".ics").string();
        const fs::path expected = dir_ / "expected.raw";
        // The oracle writes the samples to expected.raw and prints bits, four sizes, lowest and
        // highest value, in the order they are extracted below.
        const auto oracle = testsupport::run(
            {testsupport::python(), TARVINE_SOURCE_DIR "/imgio/tests/formats/ics/ics_oracle.py",
             header, expected.string()});
        ASSERT_EQ(oracle.exitCode, 0) << oracle.err;
        std::istringstream fields(oracle.out);
        int bits;
        uint32_t sizes[4];
        double lo, hi;
        fields >> bits >> sizes[0] >> sizes[1] >> sizes[2] >> sizes[3] >> lo >> hi;

        const MM_IMAGE_HANDLE image = ReadICS(header.c_str());
        ASSERT_NE(image, 0u) << imgio::lastErrorText();
        EXPECT_EQ(MM_GetImageType(image), bits == 8 ? MM_8_BIT_GREY : MM_16_BIT_GREY);
        for (int d = 0; d < 4; ++d)
            EXPECT_EQ(MM_GetSize(image, d), sizes[d]) << d;
        EXPECT_TRUE(allPlanes(image) == readFile(expected));
        // The display range is the lowest and highest sample of the file, not the full range of
        // the type.
        EXPECT_EQ(MM_GetMapMin(image), lo);
        EXPECT_EQ(MM_GetMapMax(image), hi);
        EXPECT_EQ(MM_GetChannelDim(image), 3);
        char dim[65] = {};
        EXPECT_STREQ(MM_GetDimName(image, 2, dim), "z");
        EXPECT_STREQ(MM_GetDimName(image, 3, dim), "Wavelength");
        char name[256] = {};
        // The image is named with the full header path as it was passed in.
        EXPECT_STREQ(MM_GetName(image, name), header.c_str());
        MM_DeleteImage(image);
    }
}

TEST_F(IcsTest, CompressedAndVersionTwoFilesAreRefused) {
    // Unlike the files of the test above, these two must give no image, and the message must carry
    // the whole header path.
    for (const char* name : {"libics/testim_c.ics", "flimj-ops/Csarseven.ics"}) {
        SCOPED_TRACE(name);
        const std::string header = testData(std::string("ics/") + name).string();
        imgio::resetLastError();
        EXPECT_EQ(ReadICS(header.c_str()), 0u);
        EXPECT_EQ(imgio::lastErrorCode(), 0xA02);
        EXPECT_EQ(imgio::lastErrorText(), "Error loading " + header);
    }
}

TEST_F(IcsTest, SizesByteOrderAndFormatFollowTheHeader) {
    // Three numbers: a 2-D image.
    std::string header = writePair("flat", {"layout\tsizes\t8\t3\t2"}, "\x01\x02\x03\x04\x05\x06");
    MM_IMAGE_HANDLE image = ReadICS(header.c_str());
    ASSERT_NE(image, 0u);
    EXPECT_EQ(MM_GetSize(image, 2), 1u);
    EXPECT_EQ(MM_GetSize(image, 3), 1u);
    // The first number of the sizes line is the bits per sample, so 8, 3, 2 means 3 by 2 samples
    // of one byte.
    EXPECT_EQ(planeBytes(image, 0), "\x01\x02\x03\x04\x05\x06");

    struct Case {
        std::vector<std::string> lines;
        std::string data;
        int32_t type;
        std::string plane;
    };
    const float one = 1.5f;
    std::string floatLE(4, '\0'), floatBE;
    // Copies the float in machine order, which is the order the image is expected to hold it in.
    // On a little-endian machine 1.5 is 00 00 C0 3F and its reverse 3F C0 00 00.
    std::memcpy(floatLE.data(), &one, 4);
    floatBE.assign(floatLE.rbegin(), floatLE.rend());
    // A byte_order of 2 1 marks high byte first, so 12 34 in the file becomes 34 12 in the image,
    // while 1 2 leaves it alone. For 32-bit integers 0x87654321 keeps 0x4321, stored as 21 43.
    // With format real, 32 bits stay a float.
    const Case cases[] = {
        {{"layout\tsizes\t16\t2\t1", "representation\tbyte_order\t2\t1"},
         std::string("\x12\x34\xAB\xCD", 4),
         MM_16_BIT_GREY,
         std::string("\x34\x12\xCD\xAB", 4)},
        {{"layout\tsizes\t16\t2\t1", "representation\tbyte_order\t1\t2"},
         std::string("\x12\x34\xAB\xCD", 4),
         MM_16_BIT_GREY,
         std::string("\x12\x34\xAB\xCD", 4)},
        // 32-bit integers keep their low 16 bits, in either byte order.
        {{"layout\tsizes\t32\t1\t1"},
         std::string("\x21\x43\x65\x87", 4),
         MM_16_BIT_GREY,
         std::string("\x21\x43", 2)},
        {{"layout\tsizes\t32\t1\t1", "representation\tbyte_order\t4\t3\t2\t1"},
         std::string("\x87\x65\x43\x21", 4),
         MM_16_BIT_GREY,
         std::string("\x21\x43", 2)},
        {{"layout\tsizes\t32\t1\t1", "representation\tformat\treal"},
         floatLE,
         MM_32_BIT_FLOAT,
         floatLE},
        {{"layout\tsizes\t32\t1\t1", "representation\tformat\treal",
          "representation\tbyte_order\t4\t3\t2\t1"},
         floatBE,
         MM_32_BIT_FLOAT,
         floatLE},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Must come before n++ below, so that the trace shows the number used in the file name.
        SCOPED_TRACE(n);
        header = writePair("case" + std::to_string(n++), c.lines, c.data);
        image = ReadICS(header.c_str());
        ASSERT_NE(image, 0u);
        EXPECT_EQ(MM_GetImageType(image), c.type);
        EXPECT_EQ(planeBytes(image, 0), c.plane);
    }
}

TEST_F(IcsTest, ParametersSensorLinesAndRangeReachTheImage) {
    // The first column of each parameter line belongs to the bits entry of the sizes line, so
    // origin 0.0, scale 1.0 and unit "bits" must not reach the image. Dimension 0 starts at the
    // second column.
    const std::string header =
        writePair("cell",
                  {"ics_version\t1.0", "layout\tsizes\t8\t2\t1\t1\t2",
                   "parameter\torigin\t0.0\t1.5\t2.5\t3.5", "parameter\tscale\t1.0\t0.25\t0.5\t2.0",
                   "parameter\tunits\tbits\tmicrometers\tnm\tum", "sensor\ttype\tconfocal",
                   "sensor\tmodel\tXY 200"},
                  std::string("\x03\x50\x80\xC8", 4));
    const MM_IMAGE_HANDLE image = ReadICS(header.c_str());
    ASSERT_NE(image, 0u);
    const double origins[] = {1.5, 2.5, 3.5}, steps[] = {0.25, 0.5, 2.0};
    const char* units[] = {"micrometers", "nm", "um"};
    char text[65];
    for (int d = 0; d < 3; ++d) {
        EXPECT_EQ(MM_GetOrigin(image, d), origins[d]);
        EXPECT_EQ(MM_GetResolution(image, d), steps[d]);
        EXPECT_STREQ(MM_GetUnits(image, d, text), units[d]);
    }
    // Sensor lines are copied unchanged, tabs included, in header order between the two marker
    // lines.
    EXPECT_EQ(comment(image), "[Objective Data]\r\nsensor\ttype\tconfocal\r\nsensor\tmodel\tXY "
                              "200\r\n[End Objective Data]\r\n");
    // Both channels take the range of every sample read.
    for (uint32_t c = 0; c < 2; ++c) {
        MM_VECTOR at{};
        at.Position[3] = c;
        double lo = 0, hi = 0;
        MM_GetChannelMapMinMax(image, at, &lo, &hi);
        // Channel 0 holds 3 and 80, channel 1 holds 128 and 200. Ranges taken per channel would
        // give 80 as the first maximum and 128 as the second minimum.
        EXPECT_EQ(lo, 3.0) << c;
        EXPECT_EQ(hi, 200.0) << c;
    }

    const std::string bare = writePair("bare", {"layout\tsizes\t8\t1\t1"}, "x");
    const MM_IMAGE_HANDLE plain = ReadICS(bare.c_str());
    ASSERT_NE(plain, 0u);
    // Without sensor lines both markers are still written. Missing parameters give origin 1.0,
    // step 1.0 and an empty unit.
    EXPECT_EQ(comment(plain), "[Objective Data]\r\n[End Objective Data]\r\n");
    for (int d = 0; d < 3; ++d) {
        EXPECT_EQ(MM_GetOrigin(plain, d), 1.0);
        EXPECT_EQ(MM_GetResolution(plain, d), 1.0);
        EXPECT_STREQ(MM_GetUnits(plain, d, text), "");
    }
}

// A failed ASSERT leaves just this helper and not the calling test. gzwrite returns the count of
// uncompressed bytes, so it can be compared with the input size.
void writeGzip(const fs::path& path, const std::string& bytes) {
    gzFile f = gzopen(path.string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(gzwrite(f, bytes.data(), unsigned(bytes.size())), int(bytes.size()));
    ASSERT_EQ(gzclose(f), Z_OK);
}

TEST_F(IcsTest, DataIsReadPlainOrGzipFromIdsThenFromIdsGz) {
    const std::vector<std::string> lines = {"layout\tsizes\t8\t4\t1"};
    // Plain and gzip both present: the plain .ids is read.
    std::string header = writePair("both", lines, "PLAN");
    // The two files hold different text of equal length, so the bytes tell which one was read.
    writeGzip(dir_ / "both.ids.gz", "GZIP");
    MM_IMAGE_HANDLE image = ReadICS(header.c_str());
    ASSERT_NE(image, 0u);
    EXPECT_EQ(planeBytes(image, 0), "PLAN");
    // .ids holding gzip data, as libics writes it.
    header = writePair("zipped", lines, "");
    // Opening with "wb" replaces whatever .ids writePair left under that name.
    writeGzip(dir_ / "zipped.ids", "ZIPD");
    image = ReadICS(header.c_str());
    ASSERT_NE(image, 0u);
    EXPECT_EQ(planeBytes(image, 0), "ZIPD");
    // Only .ids.gz, as earlier versions wrote it.
    header = writePair("older", lines, "");
    // A .ids that is present wins over .ids.gz, as the first case shows, so it has to go before
    // the fallback can be seen.
    fs::remove(dir_ / "older.ids");
    writeGzip(dir_ / "older.ids.gz", "OLDR");
    image = ReadICS(header.c_str());
    ASSERT_NE(image, 0u);
    EXPECT_EQ(planeBytes(image, 0), "OLDR");
}

TEST_F(IcsTest, AShortDataFileLeavesZerosNotTheEarlierPlane) {
    // The header asks for 4 * 1 * 3 = 12 bytes and the data has 6: plane 0 is full, plane 1 gets
    // two bytes and plane 2 none.
    const std::string header = writePair("short", {"layout\tsizes\t8\t4\t1\t3"}, "ABCDEF");
    const MM_IMAGE_HANDLE image = ReadICS(header.c_str());
    ASSERT_NE(image, 0u);
    EXPECT_EQ(planeBytes(image, 0), "ABCD");
    // The rest must be zero; a plane buffer reused without clearing would leave "EFCD" here.
    EXPECT_EQ(planeBytes(image, 1), std::string("EF\0\0", 4));
    EXPECT_EQ(planeBytes(image, 2), std::string(4, '\0'));
}

TEST_F(IcsTest, PairsReadInARowHoldOnlyTheirOwnPlanes) {
    const std::string whole = writePair("whole", {"layout\tsizes\t8\t4\t1\t3"}, "ABCDEFGHIJKL");
    const std::string shortPair = writePair("short", {"layout\tsizes\t8\t4\t1\t3"}, "abcdef");
    const MM_IMAGE_HANDLE first = ReadICS(whole.c_str());
    // Read while the first image is still open. The short pair would show "GHIJKL" in its tail if
    // bytes of the whole pair carried over.
    const MM_IMAGE_HANDLE second = ReadICS(shortPair.c_str());
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(allPlanes(first), "ABCDEFGHIJKL");
    EXPECT_EQ(allPlanes(second), std::string("abcdef\0\0\0\0\0\0", 12));
}

// A nonzero return asks the reader to stop, so this one stops it at the first question.
int32_t icsReadAbort() {
    return 1;
}

TEST_F(IcsTest, AnAbortKeepsTheImageWithItsPlanesUnread) {
    const std::string header = writePair("abort", {"layout\tsizes\t8\t2\t1\t3"}, "ABCDEF");
    FM_RegisterProgressAbortFunction(icsReadAbort);
    const MM_IMAGE_HANDLE image = ReadICS(header.c_str());
    // Unregistered before any assertion, because a failing ASSERT leaves the test and the callback
    // would then abort reads in later tests.
    FM_RegisterProgressAbortFunction(nullptr);
    ASSERT_NE(image, 0u);
    // An abort is not an error: the image comes back at full size and no code is set.
    EXPECT_EQ(imgio::lastErrorCode(), 0);
    EXPECT_EQ(MM_GetSize(image, 2), 3u);
    EXPECT_NE(planeBytes(image, 0), "AB");
}

// The callback takes no arguments, so its count lives at namespace level and must be set to zero
// before each read that uses it.
int icsReadAbortAsked = 0;

int32_t icsReadAbortAtThirdPlane() {
    // The first two calls return 0 and the third returns 1; later calls would return 0 again.
    return ++icsReadAbortAsked == 3 ? 1 : 0;
}

TEST_F(IcsTest, AnAbortKeepsThePlanesReadBeforeIt) {
    const std::string header = writePair("later", {"layout\tsizes\t8\t2\t1\t5"}, "ABCDEFGHIJ");
    icsReadAbortAsked = 0;
    FM_RegisterProgressAbortFunction(icsReadAbortAtThirdPlane);
    const MM_IMAGE_HANDLE image = ReadICS(header.c_str());
    FM_RegisterProgressAbortFunction(nullptr);
    ASSERT_NE(image, 0u);
    EXPECT_EQ(imgio::lastErrorCode(), 0);
    EXPECT_EQ(planeBytes(image, 0), "AB");
    EXPECT_EQ(planeBytes(image, 1), "CD");
    // The reader asks before each plane: two answers let planes 0 and 1 through, and the third
    // stops it before "EF" is stored.
    EXPECT_NE(planeBytes(image, 2), "EF");
}

TEST_F(IcsTest, UnusableHeadersAreRefused) {
    // Enough bytes for the small layouts below, so those are refused for their header and not for
    // short data.
    const std::string data(64, '\x01');
    // The first three have sample widths of 12, 64 and 0 bits, and the fourth has no sizes line.
    // Of the large ones, 100000 to the fourth is 1e20 and passes 2^64, about 1.8e19. 4294967297 is
    // 2^32 + 1 and would shrink to a harmless 1 if cut to 32 bits.
    const std::vector<std::string> refused[] = {
        {"layout\tsizes\t12\t4\t4"},
        {"layout\tsizes\t64\t2\t2"},
        {"layout\tsizes\t0\t2\t2"},
        {"ics_version\t1.0"},
        // Sizes the store cannot hold, or that overflow 32 and 64 bits.
        {"layout\tsizes\t16\t100000\t100000\t100000\t100000"},
        {"layout\tsizes\t8\t4294967297\t1"},
        {"layout\tsizes\t8\t99999999999999999999999\t2"},
        {"layout\tsizes\t8\t2\t2\t2000000\t2000000"},
        {"layout\tsizes\t32\t2147483647\t2147483647\t1\t1", "representation\tformat\treal"},
    };
    int n = 0;
    for (const auto& lines : refused) {
        SCOPED_TRACE(n);
        const std::string header = writePair("bad" + std::to_string(n++), lines, data);
        imgio::resetLastError();
        EXPECT_EQ(ReadICS(header.c_str()), 0u);
        EXPECT_EQ(imgio::lastErrorCode(), 0xA02);
    }
    // No header, or no data beside it.
    imgio::resetLastError();
    EXPECT_EQ(ReadICS((dir_ / "none.ics").string().c_str()), 0u);
    EXPECT_EQ(imgio::lastErrorCode(), 0xA02);
    const std::string lonely = writePair("lonely", {"layout\tsizes\t8\t2\t2"}, "");
    // The header alone is valid here, so the refusal comes from the missing data file.
    fs::remove(dir_ / "lonely.ids");
    imgio::resetLastError();
    EXPECT_EQ(ReadICS(lonely.c_str()), 0u);
    EXPECT_EQ(imgio::lastErrorCode(), 0xA02);
}

TEST_F(IcsTest, CutHeadersAndDataGiveAClearResult) {
    const std::string text = readFile(testData("ics/libics/testim.ics"));
    const std::string data = readFile(testData("ics/libics/testim.ids"));
    // Cuts the header from a single character up to half its length. The data is cut along with
    // it, to 37 bytes per header character: 40 characters go with at most 1480 bytes.
    for (size_t cut : {size_t{1}, size_t{40}, size_t{120}, size_t{150}, text.size() / 2}) {
        SCOPED_TRACE(cut);
        writeFile(dir_ / "cut.ics", text.substr(0, cut));
        writeFile(dir_ / "cut.ids", data.substr(0, cut * 37));
        imgio::resetLastError();
        const MM_IMAGE_HANDLE image = ReadICS((dir_ / "cut.ics").string().c_str());
        // A cut header may still hold enough to give an image, so both outcomes pass; a refusal
        // must carry the code.
        if (image == 0)
            EXPECT_EQ(imgio::lastErrorCode(), 0xA02);
        else
            MM_DeleteImage(image);
    }
}

} // namespace icsread
