// The record list against hand-worked text: header and lines for images of
// 0, 1 and 2 extra dimensions and 1, 2 and 3 channels, times rounded to the
// millisecond, the 512-record limit, and a saved ".xld" file as Python's csv
// module reads it against numpy's values.
#include <filesystem>

#include "ortho/record_list.h"
#include "testsupport/disk_store.h"

namespace record_list_test {

using volrender::OrthoViewer;

// Builds images, viewers and marks from fixed numbers, so that the expected text can be worked out
// by hand. The tests either push a mark straight into the list or let AddRecord make one from the
// cursor and position.
class Records : public testsupport::DiskStoreTest {
protected:
    // A 4 x 4 8-bit image with `extra` dimensions "z" (3 planes) and "time"
    // (2 frames) and `channels` along "wavelength"; x and y scaled and
    // moved, z stamps 1.5 apart, time stamps 1000.25 ms apart.
    MM_IMAGE_HANDLE image(int extra, int channels) {
        MM_VECTOR sizes{};
        // An unused dimension has size 1, not 0, so the stamp loops below still run once for an
        // image without z or time.
        for (auto& s : sizes.Position)
            s = 1;
        sizes.Position[0] = sizes.Position[1] = 4;
        if (extra >= 1)
            sizes.Position[2] = 3;
        if (extra >= 2)
            sizes.Position[3] = 2;
        // Channels stay at index 4 even when z and time are unused, so one channel dimension index
        // suits every image.
        sizes.Position[4] = std::uint32_t(channels);
        const MM_IMAGE_HANDLE image = create(sizes, MM_8_BIT_GREY);
        // The names are set whatever the sizes are. The headers expected without extra dimensions
        // show neither "z" nor "time", so a name alone must not produce a column.
        MM_SetDimName(image, 2, "z");
        MM_SetDimName(image, 3, "time");
        MM_SetDimName(image, 4, "wavelength");
        MM_SetChannelDim(image, 4);
        MM_SetResolution(image, 0, 0.5);
        MM_SetOrigin(image, 0, 10.0);
        MM_SetResolution(image, 1, 0.25);
        MM_SetOrigin(image, 1, -1.0);
        MM_SetResolution(image, 2, 2.0);
        MM_SetOrigin(image, 2, 1.0);
        MM_SetResolution(image, 3, 1.0);
        // Chosen so that frame 1 falls just short of a minute: 1000.25 * 1.0 + 58999.35 = 59999.6
        // ms, which rounds up and carries into the minutes.
        MM_SetOrigin(image, 3, 58999.35);
        for (std::uint32_t t = 0; t < sizes.Position[3]; ++t)
            for (std::uint32_t z = 0; z < sizes.Position[2]; ++z) {
                MM_VECTOR at{};
                at.Position[2] = z;
                at.Position[3] = t;
                MM_STAMP stamp{};
                // Only z and time are stamped, at channel 0. The stamped value, not the plane
                // index, is then scaled and moved: plane 1 gives 1.5 * 2.0 + 1.0 = 4.00.
                MM_SetStampPosition(&stamp, 2, 1.5 * z);
                MM_SetStampPosition(&stamp, 3, 1000.25 * t);
                // EXPECT rather than ASSERT, since this function returns a value.
                EXPECT_EQ(MM_SetStamp(image, &stamp, at), 1);
            }
        return image;
    }
    // Gives the viewer just the image, its channel count and the dimension table, with no display
    // object. The image must be fully set up first, as the table is built from it here.
    static void attach(OrthoViewer& v, MM_IMAGE_HANDLE image, int channels) {
        v.vs.image = image;
        v.vs.channels = channels;
        volrender::BuildDimensionTable(v.context.table, image);
    }
    // x 2, y 3, z 1, frame 1, channel 1 hidden.
    static OrthoViewer::RecordMark mark(int channels) {
        OrthoViewer::RecordMark r;
        r.x = 2;
        r.y = 3;
        r.z = 1;
        r.sequence = 1;
        r.multiChannel = channels > 1;
        // Channel 1 is the hidden one, so two channels list as (0) and three as (0, 2), which
        // shows that indices are printed and not a count.
        for (int c = 0; c < channels; ++c)
            r.shown[std::size_t(c)] = c == 1 ? 0 : 1;
        return r;
    }
};

TEST_F(Records, HeaderAndLinesByDimensionsAndChannels) {
    struct Case {
        int extra, channels;
        const char* header;
        const char* line;
        const char* item;
    };
    // For the mark, x is 2 * 0.5 + 10 = 11.00 and y is 3 * 0.25 - 1 = -0.25. List items put two
    // blanks before each coordinate and time, while the file's lines have none. With both z and
    // time the header ends in an empty cell after "time" and has no "channel".
    const Case cases[] = {
        {0, 1, "\t   x\t   y\t", "0\t11.00\t-0.25\t", "0\t  11.00\t  -0.25\t"},
        {0, 2, "\t   x\t   y\tchannel\t", "0\t11.00\t-0.25\t(0)", "0\t  11.00\t  -0.25\t(0)"},
        {0, 3, "\t   x\t   y\tchannel\t", "0\t11.00\t-0.25\t(0, 2)", "0\t  11.00\t  -0.25\t(0, 2)"},
        {1, 1, "\t   x\t   y\tz\t", "0\t11.00\t-0.25\t4.00\t", "0\t  11.00\t  -0.25\t  4.00\t"},
        {1, 2, "\t   x\t   y\tz\tchannel\t", "0\t11.00\t-0.25\t4.00\t(0)",
         "0\t  11.00\t  -0.25\t  4.00\t(0)"},
        {1, 3, "\t   x\t   y\tz\tchannel\t", "0\t11.00\t-0.25\t4.00\t(0, 2)",
         "0\t  11.00\t  -0.25\t  4.00\t(0, 2)"},
        {2, 1, "\t   x\t   y\tz\ttime\t\t", "0\t11.00\t-0.25\t4.00\t0:01:00:000\t",
         "0\t  11.00\t  -0.25\t  4.00\t  0:01:00:000\t"},
        {2, 2, "\t   x\t   y\tz\ttime\t\t", "0\t11.00\t-0.25\t4.00\t0:01:00:000\t(0)",
         "0\t  11.00\t  -0.25\t  4.00\t  0:01:00:000\t(0)"},
        {2, 3, "\t   x\t   y\tz\ttime\t\t", "0\t11.00\t-0.25\t4.00\t0:01:00:000\t(0, 2)",
         "0\t  11.00\t  -0.25\t  4.00\t  0:01:00:000\t(0, 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.extra << " extra, " << c.channels << " channels");
        OrthoViewer v;
        attach(v, image(c.extra, c.channels), c.channels);
        v.records.push_back(mark(c.channels));
        EXPECT_EQ(volrender::RecordFileText(v), std::string(c.header) + "\r\n" + c.line + "\r\n");
        const std::vector<std::string> items = volrender::RecordListItems(v);
        // Stops the test on a wrong count, because both entries are indexed next.
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0], c.header);
        EXPECT_EQ(items[1], c.item);
    }
}

TEST_F(Records, ChannelCellsAndTimes) {
    OrthoViewer::RecordMark r = mark(3);
    EXPECT_EQ(volrender::FormatChannelList(r, 3), "(0, 2)");
    // No channel shown still gives the parentheses, whereas a record that is not multi-channel
    // gives a bare 0, whatever count is passed.
    r.shown = {};
    EXPECT_EQ(volrender::FormatChannelList(r, 3), "()");
    r.multiChannel = false;
    EXPECT_EQ(volrender::FormatChannelList(r, 3), "0");

    // Rounding comes before the split into fields: 59999.6 becomes 60000 and carries into the
    // minute, 59999.4 stays at 59 s 999 ms. 3723004.9 becomes 3723005, that is 1 h, 2 min, 3 s and
    // 5 ms. Hours are not padded and may take two digits.
    const std::pair<double, const char*> times[] = {
        {59999.6, "0:01:00:000"},   {59999.4, "0:00:59:999"},     {0.0, "0:00:00:000"},
        {3723004.9, "1:02:03:005"}, {36000000.0, "10:00:00:000"},
    };
    for (const auto& [ms, text] : times)
        EXPECT_EQ(volrender::FormatRecordTime(ms), text) << ms;

    // Filled by hand, with no image behind it. T stands before z here and the empty cell still
    // follows T, so that cell is not tied to the last column.
    volrender::DimensionTable table;
    table.count = 2;
    std::strcpy(table.rows[0].name, "T");
    std::strcpy(table.rows[1].name, "z");
    table.seqRow = 1;
    EXPECT_EQ(volrender::RecordHeader(volrender::NameRecordColumns(table, false)),
              "\t   x\t   y\tT\t\tz\t");
}

TEST_F(Records, TheListHolds512AndForgetsAtClear) {
    OrthoViewer v;
    attach(v, image(2, 3), 3);
    v.context.position.Position[3] = 1;
    // One try more than the list holds: the calls for 0 to 511 succeed and the one for 512 must
    // return false.
    for (int i = 0; i < 513; ++i) {
        v.cursor = {i % 4, 1, 2};
        EXPECT_EQ(volrender::AddRecord(v), i < 512) << i;
    }
    ASSERT_EQ(v.records.size(), 512u);
    // 511 % 4 is 3, while the refused record had x 0, so the last entry was not overwritten.
    EXPECT_EQ(v.records[511].x, 3);
    EXPECT_EQ(v.records[0].sequence, 1);
    // Without a display object every channel counts as shown.
    EXPECT_TRUE(v.records[0].multiChannel);
    EXPECT_EQ(volrender::FormatChannelList(v.records[0], 3), "(0, 1, 2)");

    // A record at another frame moves the position there, once.
    v.context.position.Position[3] = 0;
    EXPECT_TRUE(volrender::ApplyRecordSequence(v, 0));
    EXPECT_EQ(v.context.position.Position[3], 1u);
    EXPECT_FALSE(volrender::ApplyRecordSequence(v, 0));
    // A record of an image with more frames than the loaded one.
    v.records[1].sequence = 2;
    // The image has frames 0 and 1, so 2 is one past the end: the call is refused and the position
    // stays where it was.
    EXPECT_FALSE(volrender::ApplyRecordSequence(v, 1));
    EXPECT_EQ(v.context.position.Position[3], 1u);

    volrender::ClearRecordList(v);
    // With no records left the text is still the header line, not an empty string.
    EXPECT_EQ(volrender::RecordFileText(v), "\t   x\t   y\tz\ttime\t\t\r\n");
}

// Takes the path, then resolution and origin for x, y, z and time, then one "x,y,z,t" argument per
// record. Coordinates may differ by 0.005, half of the last printed decimal, but times must match
// to the millisecond. A data row has 6 cells against the header's 7, as nothing follows its
// channel list.
const char* kXldModel = R"PY(
import sys, csv, io, numpy as np
path, xres, xorg, yres, yorg, zres, zorg, tres, torg = sys.argv[1], *map(float, sys.argv[2:10])
records = [tuple(map(int, r.split(","))) for r in sys.argv[10:]]
data = open(path, "rb").read()
assert data.endswith(b"\r\n"), "CR LF at the end"
assert data.count(b"\n") == data.count(b"\r\n"), "every line end is CR LF"
rows = list(csv.reader(io.StringIO(data.decode("ascii"), newline=""), delimiter="\t"))
assert rows[0] == ["", "   x", "   y", "z", "time", "", ""], rows[0]
assert len(rows) == len(records) + 1
x, y, z, t = (np.array([r[k] for r in records], np.float64) for k in range(4))
X, Y = x * xres + xorg, y * yres + yorg
Z = (1.5 * z) * zres + zorg
T = np.floor((1000.25 * t) * tres + torg + 0.5)
for i, row in enumerate(rows[1:]):
    assert row[0] == str(i)
    assert abs(float(row[1]) - X[i]) <= 0.005 and abs(float(row[2]) - Y[i]) <= 0.005, row
    assert abs(float(row[3]) - Z[i]) <= 0.005, row
    h, m, s, ms = map(int, row[4].split(":"))
    assert ((h * 60 + m) * 60 + s) * 1000 + ms == T[i], (row, T[i])
    assert row[5] == "(0, 1)" and len(row) == 6, row
print("ok")
)PY";

TEST_F(Records, ASavedFileReadsAsPythonsCsvWithNumpysValues) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    OrthoViewer v;
    attach(v, image(2, 2), 2);
    std::vector<std::string> args;
    // Each row is x, y, z and frame. The second gives 11.50, -0.50, 7.00 and 0:01:00:000.
    const int at[][4] = {{0, 0, 0, 0}, {3, 2, 2, 1}, {1, 3, 1, 0}};
    for (const auto& a : at) {
        v.cursor = {a[0], a[1], a[2]};
        v.context.position.Position[3] = std::uint32_t(a[3]);
        // AddRecord takes x, y and z from the cursor and the frame from the position, so both are
        // set before it.
        ASSERT_TRUE(volrender::AddRecord(v));
        args.push_back(std::to_string(a[0]) + "," + std::to_string(a[1]) + "," +
                       std::to_string(a[2]) + "," + std::to_string(a[3]));
    }
    const std::filesystem::path file = dir_ / "RecordList.xld";
    ASSERT_TRUE(volrender::WriteRecordFile(file, volrender::RecordFileText(v)));
    // Repeats, as text, the resolutions and origins set in image(); a change there must be made
    // here too, or the model computes other values.
    std::vector<std::string> all{file.string(), "0.5", "10", "0.25",    "-1",
                                 "2",           "1",   "1",  "58999.35"};
    all.insert(all.end(), args.begin(), args.end());
    const auto r = testsupport::runPython(kXldModel, all);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "ok\n");

    // The parent directory does not exist, and writing must report failure.
    EXPECT_FALSE(volrender::WriteRecordFile(dir_ / "missing" / "a.xld", "x"));
    // On Linux this device can be opened, but writes to it fail as if the disk were full, so the
    // failure has to be noticed after opening. Other systems may lack it, hence the check.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_FALSE(volrender::WriteRecordFile("/dev/full", std::string(1 << 16, 'x')));
    }
}

} // namespace record_list_test
