// The cell measures file against a struct reader written from the record
// layouts, its read-back rules and hostile files; the cell table against
// Python's "%e" and its exact bytes.
#include "cell_list_builder.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace cellmetrics::test {

// Prints a cell measures file as the 32-bit record tables describe it:
// one line for the header, one per cell and one per measure record.
const char* const kCellFileStructReader = R"PY(
import struct, sys
data = open(sys.argv[1], 'rb').read()
magic, n = struct.unpack_from('<ii', data, 0)
print('H %d %d' % (magic, n))
at = 8
entry = 148 + 256 + 24 * n
while at + entry <= len(data):
    f = struct.unpack_from('<4I10I10I10Ii2I', data, at)
    ptrs = (f[0], f[1], f[2], f[35], f[36])
    name = data[at + 148:at + 404].split(b'\0')[0].decode('latin-1')
    print('C ptrs=%d,%d,%d,%d,%d image=%d tl=%s br=%s fp=%s no=%d name=%s' % (
        ptrs + (f[3], ','.join(map(str, f[4:14])), ','.join(map(str, f[14:24])),
                ','.join(map(str, f[24:34])), f[34], name)))
    for i in range(n):
        m = struct.unpack_from('<IidII', data, at + 404 + 24 * i)
        print('M %d %d %.17g %d %d' % m)
    at += entry
print('rest %d' % (len(data) - at))
)PY";

// Writes the ten positions as unsigned decimals joined by commas, the form the Python reader gives
// its unsigned fields, so the two dumps can be compared as text.
std::string JoinPositions(const MM_VECTOR& v) {
    std::string text;
    for (int d = 0; d < 10; ++d) {
        if (d)
            text += ',';
        text += std::to_string(v.Position[d]);
    }
    return text;
}

// What the struct reader must print for `list` written with n measures.
std::string ExpectedStructDump(CellList& list, int n) {
    std::ostringstream out;
    out << "H 1000000 " << n << "\n";
    char value[64];
    for (const PSA_CELL* c : list.cells()) {
        std::string name = c->CellImageName;
        // The name field holds 256 bytes with its closing NUL, so at most 255 characters of a name
        // reach the file.
        name.resize(std::min<std::size_t>(name.size(), 255));
        // The pointer fields are expected as 0, so no memory address gets into the file and the
        // same list gives the same bytes.
        out << "C ptrs=0,0,0,0,0 image=" << c->CellImage << " tl=" << JoinPositions(c->CellTopLeft)
            << " br=" << JoinPositions(c->CellBottomRight)
            << " fp=" << JoinPositions(c->CellFirstPixel) << " no=" << c->CellNumber
            << " name=" << name << "\n";
        auto measures = CellList::measures(*c);
        // A cell with fewer than n measures is filled up with records of type 0 and value 0,
        // because all entries in a file have the same size.
        measures.resize(std::size_t(n), {0, 0.0});
        for (const auto& [type, v] : measures) {
            std::snprintf(value, sizeof value, "%.17g", v);
            out << "M 0 " << type << " " << value << " 0 0\n";
        }
    }
    // The reader prints how much is left behind the last whole entry, so this line also fails a
    // file with stray bytes at its end.
    out << "rest 0\n";
    return out.str();
}

class CellFiles : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    testsupport::TempDir dir_;
};

TEST_F(CellFiles, MeasuresFileMatchesTheStructLayout) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    CellList list;
    list.add(1, "slide 7.tif", ElevenMeasures(100.0));
    const std::string one = path("one.psa");
    ASSERT_EQ(PSA_WriteCellMeasures(list.head(), one.c_str()), 0);
    // 8 bytes of header, then for the cell 148 of record, 256 of name and 11 * 24 = 264 of
    // measures: 8 + 668 = 676.
    EXPECT_EQ(std::filesystem::file_size(one), 676u);
    EXPECT_EQ(testsupport::runPython(kCellFileStructReader, {one}).out,
              ExpectedStructDump(list, 11));

    // A second cell of ten measures gets one filler; a 300-character name
    // is cut to 255 characters.
    std::vector<MeasureSpec> ten = ElevenMeasures(-3.0e-5);
    ten.pop_back();
    // The negative number checks that the field is signed; the positions and the image value made
    // from it wrap around to large unsigned numbers, which the dump shows as they are.
    list.add(-2, std::string(300, 'n'), ten);
    const std::string two = path("two.psa");
    ASSERT_EQ(PSA_WriteCellMeasures(list.head(), two.c_str()), 0);
    EXPECT_EQ(std::filesystem::file_size(two), 8u + 2 * 668u);
    EXPECT_EQ(testsupport::runPython(kCellFileStructReader, {two}).out,
              ExpectedStructDump(list, 11));
    EXPECT_EQ(PSA_GetVersion(), 1000000);
}

TEST_F(CellFiles, ReadingBackAppendsWholeCells) {
    CellList written;
    written.add(1, "a", ElevenMeasures(1.0));
    std::vector<MeasureSpec> ten = ElevenMeasures(2.0);
    ten.pop_back();
    written.add(2, "b", ten);
    const std::string file = path("cells.psa");
    ASSERT_EQ(PSA_WriteCellMeasures(written.head(), file.c_str()), 0);

    CellList read;
    read.add(9, "already there", {{PSA_AREA, 5.0}});
    // Reading twice into a list that already has a cell must append each time and clear nothing: 1
    // + 2 + 2 = 5 cells.
    ASSERT_EQ(PSA_ReadCellMeasures(file.c_str(), read.head()), 0);
    ASSERT_EQ(PSA_ReadCellMeasures(file.c_str(), read.head()), 0);
    const auto cells = read.cells();
    ASSERT_EQ(cells.size(), 5u);
    EXPECT_EQ(cells[0]->CellNumber, 9);
    for (int copy = 0; copy < 2; ++copy) {
        for (int i = 0; i < 2; ++i) {
            const PSA_CELL& got = *cells[1 + 2 * copy + i];
            const PSA_CELL& want = *written.cells()[std::size_t(i)];
            EXPECT_EQ(got.CellNumber, want.CellNumber);
            EXPECT_STREQ(got.CellImageName, want.CellImageName);
            EXPECT_STREQ(got.CellXUnits, "");
            EXPECT_STREQ(got.CellGreyUnits, "");
            EXPECT_EQ(got.CellImage, want.CellImage);
            EXPECT_EQ(JoinPositions(got.CellTopLeft), JoinPositions(want.CellTopLeft));
            EXPECT_EQ(JoinPositions(got.CellBottomRight), JoinPositions(want.CellBottomRight));
            EXPECT_EQ(JoinPositions(got.CellFirstPixel), JoinPositions(want.CellFirstPixel));
            auto expected = CellList::measures(want);
            expected.resize(11, {0, 0.0});
            EXPECT_EQ(CellList::measures(got), expected);
        }
    }
    // cells[2] is the first copy of cell b, written with ten measures; the filler comes back as a
    // real eleventh record, named None.
    const PSA_MEASURE* last = cells[2]->CellMeasures;
    while (last->MeasureNext != nullptr)
        last = last->MeasureNext;
    EXPECT_STREQ(last->MeasureName, "None");
    EXPECT_STREQ(cells[1]->CellMeasures->MeasureName, "Area");
}

TEST_F(CellFiles, RefusedAndCutFiles) {
    CellList two;
    two.add(1, "a", {{PSA_AREA, 1.0}, {PSA_PERIMETER, 2.0}});
    two.add(2, "b", {{PSA_AREA, 3.0}, {PSA_PERIMETER, 4.0}});
    const std::string whole = path("whole.psa");
    ASSERT_EQ(PSA_WriteCellMeasures(two.head(), whole.c_str()), 0);
    const std::string bytes = testsupport::readFile(whole);
    // Each entry is 148 + 256 + 2 * 24 = 452 bytes, so the second one starts at 460; the cut
    // points below rely on this.
    ASSERT_EQ(bytes.size(), 8u + 2 * (148 + 256 + 48));

    CellList empty;
    const std::string header = path("header.psa");
    ASSERT_EQ(PSA_WriteCellMeasures(empty.head(), header.c_str()), 0);
    // An empty list still gives a file, just the header: 1000000 is 0x000F4240, stored low byte
    // first, then N = 0. The length is passed because the bytes contain NULs.
    EXPECT_EQ(testsupport::readFile(header), std::string("\x40\x42\x0f\x00\x00\x00\x00\x00", 8));

    std::string badMagic = bytes;
    badMagic[0] = 0x41;
    std::string hugeN = bytes;
    hugeN[5] = 0x20; // N = 8194
    struct Case {
        const char* what;
        std::string content;
        int32_t result;
        std::size_t cellsKept;
    };
    // Entries are appended whole or not at all. The cut at 8 + 452 + 200 lies in the second name,
    // as 200 is past the 148-byte record and short of 404, so the first cell stays and the call
    // still reports the error.
    const Case cases[] = {
        {"header alone", testsupport::readFile(header), 0, 0},
        {"bad magic", badMagic, PSA_ERR_MAGIC, 0},
        {"cut in magic", bytes.substr(0, 2), PSA_ERR_READ, 0},
        {"cut in N", bytes.substr(0, 6), PSA_ERR_READ, 0},
        {"N beyond the bound", hugeN, PSA_ERR_READ, 0},
        {"cut in first record", bytes.substr(0, 100), PSA_ERR_READ, 0},
        {"cut in second name", bytes.substr(0, 8 + 452 + 200), PSA_ERR_READ, 1},
        {"cut in second measures", bytes.substr(0, bytes.size() - 1), PSA_ERR_READ, 1},
        {"whole", bytes, 0, 2},
    };
    for (const Case& c : cases) {
        const std::string file = path("case.psa");
        testsupport::writeFile(file, c.content);
        CellList list;
        // The cell that is already in the list must stay in first place through each failure.
        list.add(7, "mine", {});
        EXPECT_EQ(PSA_ReadCellMeasures(file.c_str(), list.head()), c.result) << c.what;
        ASSERT_EQ(list.cells().size(), 1 + c.cellsKept) << c.what;
        EXPECT_EQ(list.cells()[0]->CellNumber, 7) << c.what;
        if (c.cellsKept > 0) {
            EXPECT_EQ(CellList::measures(*list.cells()[1]),
                      (std::vector<std::pair<int32_t, double>>{{1, 1.0}, {2, 2.0}}));
        }
    }
    CellList none;
    // A file that does not exist and a null name give the same code as a cut file, whereas the
    // write functions report a failed open with a code of its own.
    EXPECT_EQ(PSA_ReadCellMeasures(path("missing.psa").c_str(), none.head()), PSA_ERR_READ);
    EXPECT_EQ(PSA_ReadCellMeasures(nullptr, none.head()), PSA_ERR_READ);
}

TEST_F(CellFiles, HostileEntriesAreReadSafely) {
    CellList one;
    one.add(1, "x", {{PSA_AREA, 1.0}, {PSA_PERIMETER, 2.0}});
    const std::string file = path("hostile.psa");
    ASSERT_EQ(PSA_WriteCellMeasures(one.head(), file.c_str()), 0);
    std::string bytes = testsupport::readFile(file);
    // A name filling all 256 bytes without a NUL, a type beyond the table
    // and a negative type.
    std::fill(bytes.begin() + 8 + 148, bytes.begin() + 8 + 404, 'q');
    // The measures start at 8 + 404 and the type sits 4 bytes into each 24-byte record. The low
    // byte comes first, so 99 there makes the type 99; in the next record four bytes of 0xff make
    // it -1.
    bytes[8 + 404 + 4] = 99;
    bytes.replace(8 + 404 + 24 + 4, 4, std::string("\xff\xff\xff\xff", 4));
    testsupport::writeFile(file, bytes);
    CellList list;
    ASSERT_EQ(PSA_ReadCellMeasures(file.c_str(), list.head()), 0);
    ASSERT_EQ(list.cells().size(), 1u);
    EXPECT_EQ(std::string(list.cells()[0]->CellImageName), std::string(255, 'q'));
    const PSA_MEASURE* m = list.cells()[0]->CellMeasures;
    // A type outside the table becomes 0 and with it the name None, but the value is kept and the
    // file is still accepted.
    EXPECT_EQ(m->MeasureType, 0);
    EXPECT_STREQ(m->MeasureName, "None");
    EXPECT_EQ(m->MeasureValue, 1.0);
    EXPECT_EQ(m->MeasureNext->MeasureType, 0);
    EXPECT_STREQ(m->MeasureNext->MeasureName, "None");
}

TEST_F(CellFiles, WriteFailuresAreReported) {
    CellList list;
    list.add(1, "a", ElevenMeasures(1.0));
    // A write held in the stdio buffer fails only when it is flushed.
    EXPECT_EQ(PSA_WriteCellMeasures(list.head(), "/dev/full"), PSA_ERR_WRITE);
    // The device /dev/full can be opened, but writing to it fails as on a full disk, so this
    // reaches the write error and not the open error.
    EXPECT_EQ(PSA_WriteOutputFile(list.head(), "/dev/full"), PSA_ERR_WRITE);
    const std::string noFolder = path("no/such/folder/cells.psa");
    EXPECT_EQ(PSA_WriteCellMeasures(list.head(), noFolder.c_str()), PSA_ERR_OPEN_WRITE);
    EXPECT_EQ(PSA_WriteOutputFile(list.head(), noFolder.c_str()), PSA_ERR_OPEN_WRITE);
    EXPECT_FALSE(std::filesystem::exists(path("no")));
}

TEST_F(CellFiles, CellTableBytes) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    CellList list;
    // The None record in the middle must give no column, and the second cell lists its measures in
    // another order and without a perimeter, so values have to be placed by type and not by
    // position.
    PSA_CELL& first = list.add(3, "plate A1",
                               {{PSA_AREA, 1234.5678},
                                {PSA_PERIMETER, 1e-300},
                                {PSA_MEASURE_NONE, 0.0},
                                {PSA_MEAN_GREY, -0.5}});
    // The table prints positions as signed numbers, so this comes out as -4, while the struct dump
    // would show 4294967292.
    first.CellTopLeft.Position[0] = uint32_t(-4);
    list.add(4, "plate A2", {{PSA_MEAN_GREY, 3.0e38}, {PSA_AREA, 0.1}});

    const std::string table = path("cells.txt");
    ASSERT_EQ(PSA_WriteOutputFile(list.head(), table.c_str()), 0);
    const std::string text = testsupport::readFile(table);
    // The planes come from positions 2 to 9 of the top left corner, 30 + d for cell 3, hence 32 to
    // 39 before the corners' own X and Y. Every line, the heading too, ends with a tab.
    const char* const expectedStart =
        "Cell No.\tImage Name\tImage Plane Co-ord 1\tImage Plane Co-ord 2\t"
        "Image Plane Co-ord 3\tImage Plane Co-ord 4\tImage Plane Co-ord 5\t"
        "Image Plane Co-ord 6\tImage Plane Co-ord 7\tImage Plane Co-ord 8\t"
        "Top Left X\tTop Left Y\tBottom Right X\tBottom Right Y\t"
        "Area\tPerimeter\tMean Grey Level\t\n"
        "3\tplate A1\t32\t33\t34\t35\t36\t37\t38\t39\t-4\t31\t60\t61\t";
    ASSERT_EQ(text.substr(0, std::strlen(expectedStart)), expectedStart);

    // The measure columns as Python's "%e" prints them, "0.0" where the
    // second cell has no Perimeter.
    const char* const checkColumns = R"PY(
import sys
lines = open(sys.argv[1], 'rb').read().split(b'\n')
assert lines[-1] == b'' and all(l.endswith(b'\t') for l in lines[:-1]), lines
assert b'\r' not in b''.join(lines)
rows = [l[:-1].split(b'\t') for l in lines[1:-1]]
want = [['%e' % 1234.5678, '%e' % 1e-300, '%e' % -0.5],
        ['%e' % 0.1, '0.0', '%e' % 3.0e38]]
got = [[f.decode() for f in r[14:]] for r in rows]
print('ok' if got == want and [r[0] for r in rows] == [b'3', b'4'] else repr(got))
)PY";
    // A failed assert in the script prints nothing to standard output, so it fails this comparison
    // as well.
    EXPECT_EQ(testsupport::runPython(checkColumns, {table}).out, "ok\n");

    CellList empty;
    const std::string none = path("none.txt");
    // Unlike the measures file, an empty list gives no table: the call returns an error and
    // creates no file.
    EXPECT_EQ(PSA_WriteOutputFile(empty.head(), none.c_str()), PSA_ERR_FREE_CELLS);
    EXPECT_FALSE(std::filesystem::exists(none));
}

} // namespace cellmetrics::test
