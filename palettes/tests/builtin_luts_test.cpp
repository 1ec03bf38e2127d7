// The nine built-in tables against an independent evaluation of their
// rules in numpy, and the entries that tell them apart.

#include <string>

#include <gtest/gtest.h>
#include <testsupport/testsupport.h>

#include "builtin_luts.h"

namespace builtin_luts_test {

// Both sides render all the tables as text, one line per table with the name and then 256 "r,g,b"
// groups, and the two texts must match character for character. A change to a rule in the library
// therefore needs the same change in the script.
TEST(BuiltinLuts, EveryEntryEqualsNumpysEvaluationOfTheRules) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    // The script's // rounds down while C++ division rounds towards zero; they agree here because
    // no dividend is negative. The piece bounds are inclusive, hence hi + 1 in the ranges. The
    // script also asserts that the levels stay within 0..255 before printing, so a rule that
    // leaves the byte range fails there instead of wrapping.
    const auto r = testsupport::runPython(R"(
import numpy as np
i = np.arange(256, dtype=np.int64)
def rgb(r, g, b):
    return np.stack([np.broadcast_to(r, 256), np.broadcast_to(g, 256), np.broadcast_to(b, 256)], 1)
z = np.zeros(256, np.int64)
tables = {}
tables['Grey'] = rgb(i, i, i)
tables['Negative'] = rgb(255 - i, 255 - i, 255 - i)
cam = rgb(i, i, i).copy(); cam[0] = (255, 0, 0); cam[255] = (0, 255, 0)
tables['Camera'] = cam
tables['Red'] = rgb(i, z, z)
tables['Green'] = rgb(z, i, z)
tables['Blue'] = rgb(z, z, i)
# Bandit: ten pieces, integer division of non-negative numbers.
pieces = [
    (0, 24, lambda i: (191 + (25 - i) * 64 // 25, 0 * i, 255 + 0 * i)),
    (25, 50, lambda i: ((51 - i) * 191 // 26, 0 * i, 255 + 0 * i)),
    (51, 75, lambda i: (0 * i, (i - 51) * 191 // 25, 255 + 0 * i)),
    (76, 101, lambda i: (0 * i, 191 + (i - 76) * 64 // 26, 255 + 0 * i)),
    (102, 126, lambda i: (0 * i, 255 + 0 * i, 191 + (127 - i) * 64 // 25)),
    (127, 152, lambda i: (0 * i, 255 + 0 * i, (153 - i) * 191 // 26)),
    (153, 177, lambda i: ((i - 153) * 191 // 26, 255 + 0 * i, 0 * i)),
    (178, 203, lambda i: (191 + (i - 178) * 64 // 26, 255 + 0 * i, 0 * i)),
    (204, 228, lambda i: (255 + 0 * i, 191 + (229 - i) * 64 // 25, 0 * i)),
    (229, 255, lambda i: (255 + 0 * i, (255 - i) * 191 // 26, 0 * i)),
]
bandit = np.zeros((256, 3), np.int64)
for lo, hi, f in pieces:
    k = np.arange(lo, hi + 1)
    bandit[lo:hi + 1] = np.stack(f(k), 1)
tables['Bandit'] = bandit
fur = np.zeros((256, 3), np.int64)
k = np.arange(0, 64); fur[k] = np.stack([4 * k, 2 * k, 0 * k], 1)
k = np.arange(64, 128); fur[k] = np.stack([255 + 0 * k, 2 * k, 0 * k], 1)
k = np.arange(128, 255); fur[k] = np.stack([255 + 0 * k, 255 + 0 * k, 2 * (k - 128)], 1)
fur[255] = (255, 255, 255)
tables['Furnace'] = fur
colours = np.array([(255,128,0),(255,255,0),(255,0,255),(0,255,0),(255,0,0),(0,0,255),(0,255,255),(0,127,255)])
binary = colours[i % 8].copy(); binary[0] = (0, 0, 0)
tables['Binary'] = binary
for name in ['Grey','Negative','Camera','Red','Green','Blue','Bandit','Furnace','Binary']:
    t = tables[name]
    assert t.min() >= 0 and t.max() <= 255, name
    print(name, ' '.join('%d,%d,%d' % tuple(e) for e in t))
)");
    // A failed assert in the script ends it with a non-zero exit code, and its error text is shown
    // here.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string ours;
    // The script's closing loop lists the names in this same order; reordering kBuiltinNames alone
    // would make the comparison fail.
    for (const auto name : palettes::kBuiltinNames) {
        const auto lut = palettes::builtinLut(name);
        ASSERT_TRUE(lut);
        ours += std::string(name);
        for (int k = 0; k < 256; ++k) {
            const RGBQUAD& e = lut->Entry[k];
            // The reserved byte is not part of the text, so it is checked on its own.
            EXPECT_EQ(e.rgbReserved, 0);
            ours += ' ';
            ours += std::to_string(e.rgbRed) + "," + std::to_string(e.rgbGreen) + "," +
                    std::to_string(e.rgbBlue);
        }
        ours += "\n";
    }
    EXPECT_EQ(ours, r.out);
}

// Fixed numbers that need no Python, so a mistake made alike in the library and in the script
// would still show up at these entries.
TEST(BuiltinLuts, TellingEntriesAndReservedNames) {
    struct Case {
        const char* table;
        int entry;
        int r, g, b;
    };
    // Bandit is sampled mostly where one piece ends and the next begins, since a bound shifted by
    // one shows there: entry 50 gives red 1 * 191 / 26 = 7 and entry 51 gives 0; entry 101 gives
    // green 191 + 25 * 64 / 26 = 252 and entry 102 gives 255. Binary 8 and 15 pick the first and
    // last of the eight colours, and Binary 0 the black exception.
    const Case cases[] = {
        {"Bandit", 0, 255, 0, 255},      {"Bandit", 24, 193, 0, 255},
        {"Bandit", 25, 191, 0, 255},     {"Bandit", 50, 7, 0, 255},
        {"Bandit", 51, 0, 0, 255},       {"Bandit", 76, 0, 191, 255},
        {"Bandit", 101, 0, 252, 255},    {"Bandit", 102, 0, 255, 255},
        {"Bandit", 127, 0, 255, 191},    {"Bandit", 153, 0, 255, 0},
        {"Bandit", 177, 176, 255, 0},    {"Bandit", 204, 255, 255, 0},
        {"Bandit", 229, 255, 191, 0},    {"Bandit", 255, 255, 0, 0},
        {"Furnace", 128, 255, 255, 0},   {"Furnace", 254, 255, 255, 252},
        {"Furnace", 255, 255, 255, 255}, {"Binary", 8, 255, 128, 0},
        {"Binary", 0, 0, 0, 0},          {"Binary", 15, 0, 127, 255},
        {"Camera", 0, 255, 0, 0},        {"Camera", 255, 0, 255, 0},
        {"Camera", 9, 9, 9, 9},
    };
    for (const Case& c : cases) {
        const auto lut = palettes::builtinLut(c.table);
        ASSERT_TRUE(lut);
        const RGBQUAD& e = lut->Entry[c.entry];
        // The table name and entry are added to the message because the cases share these lines.
        EXPECT_EQ(e.rgbRed, c.r) << c.table << " " << c.entry;
        EXPECT_EQ(e.rgbGreen, c.g) << c.table << " " << c.entry;
        EXPECT_EQ(e.rgbBlue, c.b) << c.table << " " << c.entry;
    }
    for (const char* name : {"Grey", "Negative", "Binary"})
        EXPECT_TRUE(palettes::isReservedName(name)) << name;
    // Near misses: other case, a trailing blank, an empty name and a longer name. Both functions
    // must refuse them alike, or a name could be reserved without having a table.
    for (const char* name : {"grey", "GREY", "Grey ", "", "Bandits"}) {
        EXPECT_FALSE(palettes::isReservedName(name)) << name;
        EXPECT_FALSE(palettes::builtinLut(name)) << name;
    }
}

} // namespace builtin_luts_test
