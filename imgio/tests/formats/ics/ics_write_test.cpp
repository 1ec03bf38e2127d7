// Images into ICS pairs: the header's lines, plain data beside it that
// numpy reads as the header says, the dimensions chosen as z and channel,
// and writes that leave no files behind.
#include "ics_axis.h"
#include "ics_header.h"
#include "ics_test_support.h"

#include <cstring>
#include <sstream>

namespace icswrite {

namespace fs = std::filesystem;
using icstest::IcsTest;
using testsupport::readFile;

class IcsWriteTest : public IcsTest {
protected:
    // Fills each plane with a pattern that depends on byte, plane and seed, so swapped planes or
    // shifted bytes show up. With seed 1, byte 2 of plane 1 is 2 * 31 + 7 + 1 = 70.
    MM_IMAGE_HANDLE imageOf(MM_VECTOR sizes, int32_t type, int seed = 1) {
        const MM_IMAGE_HANDLE image = create(sizes, type);
        EXPECT_NE(image, 0u);
        const uint32_t bytes = MM_GetLeafSize(image);
        const uint32_t planes = MM_CalculateVectorLength(sizes);
        for (uint32_t plane = 0; plane < planes; ++plane) {
            MM_VECTOR at{};
            MM_CalculateIndexVector(plane, &at, &sizes);
            std::string data(bytes, '\0');
            for (uint32_t i = 0; i < bytes; ++i)
                data[i] = static_cast<char>((i * 31 + plane * 7 + uint32_t(seed)) & 0xFF);
            // The byte pattern could form NaNs or infinities, so floats get finite values instead:
            // the sample at byte 4 of plane 1 is 4 * 0.5 - 1 = 1.0.
            if (type == MM_32_BIT_FLOAT)
                for (uint32_t i = 0; i + 4 <= bytes; i += 4) {
                    const float v = float(i) * 0.5f - float(plane);
                    std::memcpy(&data[i], &v, 4);
                }
            // Samples are two bytes with the high byte at the odd offset. Clearing its upper four
            // bits keeps each sample within 0 to 4095.
            if (type == MM_12_BIT_GREY)
                for (uint32_t i = 1; i < bytes; i += 2)
                    data[i] = static_cast<char>(data[i] & 0x0F);
            // The write covers a whole plane, so it has to start at the plane's corner; only the
            // higher positions pick the plane.
            at.Position[0] = at.Position[1] = 0;
            EXPECT_EQ(MM_WriteBufferToLeaf(image, at, data.data(), bytes), 1);
        }
        return image;
    }
};

TEST(IcsPaths, DataPathAndFilenameLine) {
    struct Case {
        const char* header;
        const char* data; // null: no data path
        bool sameAsHeader;
    };
    const Case cases[] = {
        {"cell.ics", "cell.ids", false},
        {"/d/cell.header", "/d/cell.ids", false},
        {"/d/v1.2/cell.ics", "/d/v1.2/cell.ids", false},
        // A "." in a folder name is no extension of the file.
        {"/d/v1.2/cell", "/d/v1.2/cell", true},
        {"/d/b.ic", "/d/b.ic", true},
        {"abc", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const auto path = imgio::MakeIcsDataPath(c.header);
        // A fatal check, so that a result missing against expectation is not dereferenced below.
        ASSERT_EQ(path.has_value(), c.data != nullptr);
        if (!path)
            continue;
        EXPECT_EQ(path->path, c.data);
        EXPECT_EQ(path->sameAsHeader, c.sameAsHeader);
    }
    // "/" and "\" both end a folder in the "filename" line.
    EXPECT_EQ(imgio::icsDataFileStem("/a/b/cell.ids"), "cell");
    // Everything from the first dot of the file name on is dropped, not just the last extension:
    // "cell.v2.ids" gives "cell".
    EXPECT_EQ(imgio::icsDataFileStem("C:\\x\\cell.v2.ids"), "cell");
    // With both separators mixed, the last one of either kind ends the folder part.
    EXPECT_EQ(imgio::icsDataFileStem("/a\\b/x\\cell.ids"), "cell");
    EXPECT_EQ(imgio::icsDataFileStem("cell.ids"), "cell");
}

// Pins the header text byte for byte. Five parameters are the bits column plus x, y, z and
// channel; the image has no fourth dimension, yet a channel of size 1 is written. The bits column
// takes 0.000000 as origin and scale, and the units line stops after z.
TEST_F(IcsWriteTest, HeaderLinesAreWrittenAsTheFormatSays) {
    const MM_IMAGE_HANDLE image = imageOf(sizes({4, 3, 2}), MM_16_BIT_GREY);
    MM_SetDimName(image, 2, "z");
    MM_SetOrigin(image, 0, 1.5);
    MM_SetResolution(image, 0, 0.25);
    MM_SetUnits(image, 0, "um");
    MM_SetOrigin(image, 1, -2.0);
    MM_SetResolution(image, 1, 0.5);
    MM_SetUnits(image, 1, "nm");
    MM_SetOrigin(image, 2, 10.0);
    MM_SetResolution(image, 2, 3.0);
    MM_SetUnits(image, 2, "mm");
    // Only the lines between the two bracketed marks reach the header: "intro" and "after" are
    // dropped, "\r\n" becomes "\n", and the empty line in the middle is kept.
    const std::string block =
        "intro\r\n[Objective Data]\r\nsensor\ttype\tconfocal\r\n\r\nsensor\tmodel\t"
        "X\n[End Objective Data]\r\nafter\r\n";
    // The length passed includes the terminating zero.
    MM_WriteComment(image, block.c_str(), uint32_t(block.size() + 1));
    const fs::path header = dir_ / "cell.ics";
    ASSERT_EQ(WriteICS(header.string().c_str(), image), 1) << imgio::lastErrorText();
    EXPECT_EQ(readFile(header),
              "\t\n"
              "ics_version\t1.0\n"
              "filename\tcell\n"
              "layout\tparameters\t5\n"
              "layout\torder\tbits\tx\ty\tz\tch\n"
              "layout\tsizes\t16\t4\t3\t2\t1\n"
              "layout\tcoordinates\tvideo\n"
              "layout\tsignificant_bits\t16\n"
              "representation\tformat\tinteger\n"
              "representation\tsign\tunsigned\n"
              "representation\tcompression\tuncompressed\n"
              "representation\tbyte_order\t1\t2\n"
              "parameter\torigin\t0.000000\t1.500000\t-2.000000\t10.000000\t0.000000\n"
              "parameter\tscale\t0.000000\t0.250000\t0.500000\t3.000000\t0.000000\n"
              "parameter\tunits\tbits\tum\tnm\tmm\n"
              "sensor\ttype\tconfocal\n"
              "\n"
              "sensor\tmodel\tX\n");
    // The data lies plain beside the header, planes one after another.
    EXPECT_TRUE(readFile(dir_ / "cell.ids") == allPlanes(image));
    EXPECT_FALSE(fs::exists(dir_ / "cell.ids.gz"));
}

// Checks one file against two readers: a numpy script, and ReadICS. Binary images come back as 8
// bit grey and 12 bit ones as 16 bit grey, so the type may change on the way while the sample
// bytes must not.
TEST_F(IcsWriteTest, EveryWritableTypeReadsBackAsNumpyReadsIt) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    struct Case {
        int32_t type;
        int32_t readType;
    };
    const Case cases[] = {{MM_8_BIT_GREY, MM_8_BIT_GREY},
                          {MM_8_BIT_BINARY, MM_8_BIT_GREY},
                          {MM_12_BIT_GREY, MM_16_BIT_GREY},
                          {MM_16_BIT_GREY, MM_16_BIT_GREY},
                          {MM_32_BIT_FLOAT, MM_32_BIT_FLOAT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // All four sizes differ, so axes exchanged by the writer or a reader would change the
        // sizes or the order of the bytes.
        const MM_IMAGE_HANDLE image = imageOf(sizes({7, 5, 3, 2}), c.type);
        MM_SetChannelDim(image, 3);
        const std::string header = (dir_ / ("t" + std::to_string(c.type) + ".ics")).string();
        imgio::resetLastError();
        ASSERT_EQ(WriteICS(header.c_str(), image), 1) << imgio::lastErrorText();
        const fs::path expected = dir_ / "expected.raw";
        // The script takes the header's path and the path of the raw file it is to write, which is
        // then compared with the planes in the store.
        const auto oracle = testsupport::run(
            {testsupport::python(), TARVINE_SOURCE_DIR "/imgio/tests/formats/ics/ics_oracle.py",
             header, expected.string()});
        ASSERT_EQ(oracle.exitCode, 0) << oracle.err;
        // Compared inside EXPECT_TRUE so that a mismatch does not print the binary strings.
        EXPECT_TRUE(readFile(expected) == allPlanes(image));
        const MM_IMAGE_HANDLE back = ReadICS(header.c_str());
        ASSERT_NE(back, 0u);
        EXPECT_EQ(MM_GetImageType(back), c.readType);
        EXPECT_EQ(MM_GetSize(back, 2), 3u);
        EXPECT_EQ(MM_GetSize(back, 3), 2u);
        EXPECT_TRUE(allPlanes(back) == allPlanes(image));
    }
}

TEST_F(IcsWriteTest, ColourIsWrittenAsWeightedGrey) {
    const MM_IMAGE_HANDLE image = create(2, 1, MM_24_BIT_COLOUR);
    // Stored blue, green, red.
    fill<uint8_t>(image, {10, 20, 30, 255, 255, 255});
    const std::string header = (dir_ / "rgb.ics").string();
    ASSERT_EQ(WriteICS(header.c_str(), image), 1);
    const std::string data = readFile(dir_ / "rgb.ids");
    // Two pixels of one 16 bit sample each: the three colour bytes of a pixel become a single grey
    // value.
    ASSERT_EQ(data.size(), 4u);
    uint16_t v[2];
    std::memcpy(v, data.data(), 4);
    // Blue weighs 45, green 130 and red 81, and the sum is stored undivided: 450 + 2600 + 2430 =
    // 5480.
    EXPECT_EQ(v[0], 45 * 10 + 130 * 20 + 81 * 30);
    // The weights add up to 256, so white gives 255 * 256 = 65280, the largest value possible,
    // which still fits 16 bits.
    EXPECT_EQ(v[1], 65280);
}

TEST_F(IcsWriteTest, DimensionsNamedZAndChannelsAreChosen) {
    // Dimension 4 named "Z" is written as z; a channel dimension set on the
    // image wins over a dimension named "wavelength".
    const MM_IMAGE_HANDLE image = imageOf(sizes({3, 2, 1, 2, 4, 3}), MM_8_BIT_GREY);
    MM_SetDimName(image, 4, "Z");
    MM_SetDimName(image, 3, "wavelength");
    MM_SetChannelDim(image, 5);
    const std::string header = (dir_ / "dims.ics").string();
    ASSERT_EQ(WriteICS(header.c_str(), image), 1);
    // Bits 8, x 3, y 2, then z 4 from dimension 4 and channel 3 from dimension 5.
    EXPECT_NE(readFile(header).find("layout\tsizes\t8\t3\t2\t4\t3\n"), std::string::npos);
    // Dimension 3, of size 2, becomes neither z nor channel, so only its index 0 is expected in
    // the file: 3 * 4 planes of 6 bytes.
    std::string expected;
    for (uint32_t c = 0; c < 3; ++c)
        for (uint32_t z = 0; z < 4; ++z) {
            MM_VECTOR at{};
            at.Position[4] = z;
            at.Position[5] = c;
            std::string plane(6, '\0');
            ASSERT_EQ(MM_ReadBufferFromLeaf(image, at, plane.data(), 6), 1);
            expected += plane;
        }
    EXPECT_TRUE(readFile(dir_ / "dims.ids") == expected);

    // A channel dimension that is also the default z: z moves to the next
    // dimension instead of repeating the channel planes.
    const MM_IMAGE_HANDLE stack = imageOf(sizes({2, 2, 3, 2}), MM_8_BIT_GREY);
    MM_SetChannelDim(stack, 2);
    const std::string other = (dir_ / "stack.ics").string();
    ASSERT_EQ(WriteICS(other.c_str(), stack), 1);
    // Dimension 2 (size 3) is the channel, so z comes from dimension 3 (size 2).
    EXPECT_NE(readFile(other).find("layout\tsizes\t8\t2\t2\t2\t3\n"), std::string::npos);
    // Four bytes a plane, and 2 * 3 = 6 planes, as many as the image has.
    EXPECT_EQ(readFile(dir_ / "stack.ids").size(), 4u * 6u);
}

TEST_F(IcsWriteTest, ZOriginAndStepComeFromThePlaneStamps) {
    const MM_IMAGE_HANDLE image = imageOf(sizes({2, 2, 3}), MM_8_BIT_GREY);
    MM_SetOrigin(image, 2, 100.0);
    MM_SetResolution(image, 2, 2.0);
    // The planes are stamped 5, 9 and 13 along z, which differs from their indices 0, 1 and 2, so
    // a writer going by index would give other numbers.
    for (uint32_t z = 0; z < 3; ++z) {
        MM_VECTOR at{};
        at.Position[2] = z;
        MM_STAMP stamp{};
        MM_SetStampPosition(&stamp, 2, 5.0 + 4.0 * z);
        MM_SetStamp(image, &stamp, at);
    }
    // The stamp of plane 1 takes the place of the index and then goes through the axis: 9 * 2 +
    // 100 = 118.
    EXPECT_EQ(imgio::IcsAxisCoordinate(image, 2, 1), 9.0 * 2.0 + 100.0);
    // x and y have no stamps: the index itself.
    MM_SetOrigin(image, 0, 1.0);
    MM_SetResolution(image, 0, 0.5);
    // Index 4 on x gives 4 * 0.5 + 1 = 3.
    EXPECT_EQ(imgio::IcsAxisCoordinate(image, 0, 4), 3.0);
    const std::string header = (dir_ / "stamps.ics").string();
    ASSERT_EQ(WriteICS(header.c_str(), image), 1);
    const std::string text = readFile(header);
    // The z origin is the coordinate of the first plane: 5 * 2 + 100 = 110.
    EXPECT_NE(text.find("parameter\torigin\t0.000000\t1.000000\t0.000000\t110.000000\t0.000000\n"),
              std::string::npos)
        << text;
    // The z step is the distance from plane 0 to plane 1: 118 - 110 = 8, not the resolution of 2
    // set on the image.
    EXPECT_NE(text.find("parameter\tscale\t0.000000\t0.500000\t1.000000\t8.000000\t0.000000\n"),
              std::string::npos)
        << text;
}

TEST_F(IcsWriteTest, SensorLinesTravelThroughAReadAndAWrite) {
    const std::string header = writePair(
        "in", {"layout\tsizes\t8\t2\t1", "sensor\ttype\tconfocal", "sensor\tmodel\tXY"}, "ab");
    const MM_IMAGE_HANDLE image = ReadICS(header.c_str());
    ASSERT_NE(image, 0u);
    const std::string out = (dir_ / "out.ics").string();
    ASSERT_EQ(WriteICS(out.c_str(), image), 1);
    const std::string text = readFile(out);
    const std::string tail = "sensor\ttype\tconfocal\nsensor\tmodel\tXY\n";
    // Keeps the subtraction below from wrapping round when the text is shorter than the expected
    // tail.
    ASSERT_GT(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// Any write that asks this function is told to stop; the test below shows the write then fails and
// leaves no files.
int32_t icsAbortAlways() {
    return 1;
}

TEST_F(IcsWriteTest, FailedWritesLeaveNoFiles) {
    const MM_IMAGE_HANDLE grey = imageOf(sizes({4, 4, 3}), MM_8_BIT_GREY);
    // Paths whose data file would be the header itself.
    for (const char* name : {"cell", "cell.ic", "dotted.dir/cell"}) {
        SCOPED_TRACE(name);
        // The folder must exist, so that the third path fails for its missing extension and not
        // for its folder. Its only dot is in the folder's name.
        fs::create_directories(dir_ / "dotted.dir");
        const fs::path header = dir_ / name;
        imgio::resetLastError();
        EXPECT_EQ(WriteICS(header.string().c_str(), grey), 0);
        EXPECT_EQ(imgio::lastErrorCode(), 0xA03);
        EXPECT_EQ(imgio::lastErrorText(), "Error saving " + header.string());
        EXPECT_FALSE(fs::exists(header));
    }
    // Types outside the writer's table.
    for (int32_t type : {MM_32_BIT_GREY, MM_64_BIT_FLOAT, MM_32_BIT_COLOUR, MM_24_BIT_REVCOLOUR}) {
        SCOPED_TRACE(type);
        const MM_IMAGE_HANDLE image = create(4, 4, type);
        imgio::resetLastError();
        EXPECT_EQ(WriteICS((dir_ / "type.ics").string().c_str(), image), 0);
        EXPECT_EQ(imgio::lastErrorCode(), 0xA03);
        EXPECT_FALSE(fs::exists(dir_ / "type.ics"));
        EXPECT_FALSE(fs::exists(dir_ / "type.ids"));
    }
    // An abort from the host.
    FM_RegisterProgressAbortFunction(icsAbortAlways);
    imgio::resetLastError();
    EXPECT_EQ(WriteICS((dir_ / "abort.ics").string().c_str(), grey), 0);
    // The function is registered for no particular image, so it has to go as soon as this write is
    // over; left in place it would abort later writes as well. No fatal check may stand between
    // the two calls.
    FM_RegisterProgressAbortFunction(nullptr);
    EXPECT_EQ(imgio::lastErrorCode(), 0xA03);
    EXPECT_FALSE(fs::exists(dir_ / "abort.ics"));
    EXPECT_FALSE(fs::exists(dir_ / "abort.ids"));
    // A header that cannot be created leaves a data file of that name alone.
    fs::create_directories(dir_ / "taken.ics");
    testsupport::writeFile(dir_ / "taken.ids", "someone else's");
    imgio::resetLastError();
    EXPECT_EQ(WriteICS((dir_ / "taken.ics").string().c_str(), grey), 0);
    EXPECT_EQ(imgio::lastErrorCode(), 0xA03);
    EXPECT_TRUE(fs::is_directory(dir_ / "taken.ics"));
    EXPECT_EQ(readFile(dir_ / "taken.ids"), "someone else's");
    // A folder that does not exist.
    imgio::resetLastError();
    EXPECT_EQ(WriteICS((dir_ / "none/x.ics").string().c_str(), grey), 0);
    EXPECT_EQ(imgio::lastErrorCode(), 0xA03);
}

} // namespace icswrite
