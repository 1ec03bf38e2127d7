/*
 * Checks the text file ROI_SaveIsometric writes from a plot's Large grid, and the 0 it returns
 * when it can't write one. Both tests build plots with LargeGrid and keep their files under dir_.
 * Good output is checked twice: the header as exact bytes, and the rows by a Python script that
 * rebuilds the grid from the same values passed as an argument.
 */
#include "plot_test_support.h"

#include "regionkit/regionkit.h"

#include "testsupport/testsupport.h"

#include <filesystem>
#include <random>
#include <sstream>

namespace plottest {

class IsoFile : public PlotTest {
protected:
    // The block's length comes from values, not from nx * ny, so a test can claim more cells than
    // it supplies. Small stays zeroed.
    ROI_ISOPLOT LargeGrid(int nx, int ny, const std::vector<std::uint16_t>& values) {
        ROI_ISOPLOT plot{};
        plot.Large.x = nx;
        plot.Large.y = ny;
        // Fixed ranges, unrelated to values, make the header predictable.
        plot.Large.xMin = 3;
        plot.Large.xMax = 40;
        plot.Large.yMin = 5;
        plot.Large.yMax = 7;
        plot.Large.zMin = 2;
        plot.Large.zMax = 900;
        plot.Large.hData = Block(values);
        return plot;
    }
    testsupport::TempDir dir_;
};

// A 7 x 4 grid read back by a Python reader: five header lines (the fifth
// empty), each data line its row index and nx values times ZUnitsPerPixel,
// all against the numpy grid; the header lines byte for byte.
TEST_F(IsoFile, ReadByPython) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    std::mt19937 random(45);
    std::vector<std::uint16_t> values(28);
    for (auto& v : values)
        v = std::uint16_t(random() % 65536);
    ROI_ISOPLOT plot = LargeGrid(7, 4, values);
    // Multiples of 0.25 are exact in binary and need two decimals at most, so six printed digits
    // lose nothing and the script can demand exact equality.
    ROI_CALIBRATION c = Calibration(0.25, "um", "nm");
    c.XUnitsPerPixel = 0.5;
    c.YUnitsPerPixel = 2;
    std::string path = (dir_ / "iso.txt").string();
    ASSERT_EQ(ROI_SaveIsometric(path.data(), &plot, &c), 1);
    const std::string text = testsupport::readFile(path);
    // The header has no tab, so the first "0\t" starts row 0 and the cut keeps the blank line.
    // Limits are scaled too: x 3 * 0.5 = 1.5, z 900 * 0.25 = 225.
    EXPECT_EQ(text.substr(0, text.find("0\t")), "Isometric data\r\n"
                                                "Time um 1.500000 to 20.000000\r\n"
                                                "Y nm 10.000000 to 14.000000\r\n"
                                                "Grey levels 0.500000 to 225.000000\r\n"
                                                "\r\n");
    std::ostringstream grid;
    for (auto v : values)
        grid << v << " ";
    const auto r = testsupport::runPython(R"(
import sys, numpy as np
raw = open(sys.argv[1], 'rb').read()
assert raw.endswith(b'\r\n') and b'\n' not in raw.replace(b'\r\n', b'')
lines = raw.decode().split('\r\n')[:-1]
assert len(lines) == 5 + 4 and lines[4] == ''
grid = np.array(sys.argv[2].split(), dtype=np.uint16).reshape(4, 7) * 0.25
for r, line in enumerate(lines[5:]):
    fields = line.split('\t')
    assert len(fields) == 8, fields
    assert fields[0] == str(r)
    assert all(f == '%f' % v for f, v in zip(fields[1:], grid[r])), (fields, grid[r])
    assert np.array_equal(np.array(fields[1:], dtype=float), grid[r])
print('ok')
)",
                                          {path, grid.str()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "ok\n");

    // One row: the header and one data line.
    ROI_ISOPLOT one = LargeGrid(2, 1, {1, 2});
    c.ZUnitsPerPixel = 1;
    ASSERT_EQ(ROI_SaveIsometric(path.data(), &one, &c), 1);
    const std::string oneText = testsupport::readFile(path);
    EXPECT_EQ(oneText.substr(oneText.rfind("\r\n\r\n") + 4), "0\t1.000000\t2.000000\r\n");
}

// No block or a short one: 0 before the file is made; a missing folder or
// a full device: 0.
TEST_F(IsoFile, Failures) {
    ROI_CALIBRATION c = Calibration();
    std::string path = (dir_ / "never.txt").string();
    ROI_ISOPLOT none{};
    none.Large.x = none.Large.y = 2;
    EXPECT_EQ(ROI_SaveIsometric(path.data(), &none, &c), 0);
    // Sixteen cells claimed, three supplied.
    ROI_ISOPLOT shortBlock = LargeGrid(4, 4, {1, 2, 3});
    EXPECT_EQ(ROI_SaveIsometric(path.data(), &shortBlock, &c), 0);
    ROI_ISOPLOT empty = LargeGrid(0, 3, {1});
    EXPECT_EQ(ROI_SaveIsometric(path.data(), &empty, &c), 0);
    // The three refusals above share one path, so a file left by any of them shows here.
    EXPECT_FALSE(std::filesystem::exists(path));
    ROI_ISOPLOT good = LargeGrid(2, 2, {1, 2, 3, 4});
    std::string missing = (dir_ / "no/folder.txt").string();
    EXPECT_EQ(ROI_SaveIsometric(missing.data(), &good, &c), 0);
    // This device opens normally but fails writes for lack of space, so the error arises after
    // opening. Systems without it skip the case.
    if (std::filesystem::exists("/dev/full")) {
        std::string full = "/dev/full";
        EXPECT_EQ(ROI_SaveIsometric(full.data(), &good, &c), 0);
    }
    EXPECT_EQ(ROI_SaveIsometric(nullptr, &good, &c), 0);
}

} // namespace plottest
