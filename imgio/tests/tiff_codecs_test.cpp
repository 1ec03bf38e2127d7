// The codecs: strip bytes the encoders write, and what the decoders make
// of well-formed and broken strips.
#include "last_error.h"
#include "tiff_builder.h"
#include "tiff_engine.h"
#include "tiff_lzw_decoder.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <deque>

namespace tiff_codecs_test {

using namespace imgio;
namespace fs = std::filesystem;

struct CloseHandle {
    void operator()(TifHandle* h) const { TIFClose(h); }
};
using HandlePtr = std::unique_ptr<TifHandle, CloseHandle>;

HandlePtr open(const std::string& file) {
    // TIFOpenMemory gets a pointer into the string, so each file is kept until the program ends. A
    // deque leaves its elements in place when it grows; a vector would move them, and the bytes of
    // short strings with them.
    static std::deque<std::string> files;
    files.push_back(file);
    const std::string& bytes = files.back();
    return HandlePtr(
        TIFOpenMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "m.tif"));
}

// Writes rows of 8-bit grey (or 16-bit) through the engine in one strip per
// `rowsPerStrip` rows and returns the file's bytes.
std::string writeRows(const std::filesystem::path& path, uint16_t compression, uint16_t predictor,
                      uint32_t width, const std::vector<std::string>& rows,
                      uint32_t rowsPerStrip = 0, uint16_t bits = 8) {
    // The directory goes out before the pixels, when the strip offsets and sizes are not yet
    // known, so the strip tables are rewritten after the last row. The handle is closed before the
    // file is read back. Width counts samples: a 16-bit row needs 2 * width bytes.
    HandlePtr h(TIFCreate(path.c_str(), 1));
    EXPECT_NE(h, nullptr);
    TIFSetTag(h.get(), 256, width);
    TIFSetTag(h.get(), 257, static_cast<uint32_t>(rows.size()));
    TIFSetTag(h.get(), 258, static_cast<int>(bits));
    TIFSetTag(h.get(), 277, 1u);
    TIFSetTag(h.get(), 284, 1);
    TIFSetTag(h.get(), 278, rowsPerStrip ? rowsPerStrip : static_cast<uint32_t>(rows.size()));
    EXPECT_EQ(TIFSetTag(h.get(), 259, static_cast<int>(compression)), 1);
    TIFSetTag(h.get(), 317, static_cast<int>(predictor));
    EXPECT_EQ(TIFWriteCheck(*h), 1);
    EXPECT_EQ(TIFWriteDirectory(*h), 1);
    for (uint32_t r = 0; r < rows.size(); ++r)
        EXPECT_EQ(TIFWriteScanline(*h, reinterpret_cast<const uint8_t*>(rows[r].data()), r, 0), 1);
    EXPECT_EQ(TIFRewriteStripTables(*h), 1);
    h.reset();
    return testsupport::readFile(path);
}

std::string strip(const std::string& file, size_t index = 0) {
    auto h = open(file);
    EXPECT_NE(h, nullptr);
    const uint32_t off = h->dir.stripOffsets.at(index);
    // These are the coded bytes as they stand in the file, not decoded. An index past the last
    // strip throws from at().
    return file.substr(off, h->dir.stripByteCounts.at(index));
}

std::vector<std::string> readRows(const std::string& file) {
    auto h = open(file);
    std::vector<std::string> rows;
    if (!h)
        return rows;
    std::string row(static_cast<size_t>(h->rowSize), '\0');
    for (uint32_t r = 0; r < h->dir.imageLength; ++r) {
        // Stops at the first row that fails, so the length of the result tells how many rows could
        // be decoded. Tests of broken strips rely on this.
        if (!TIFReadRow(*h, reinterpret_cast<uint8_t*>(row.data()), r, 0))
            break;
        rows.push_back(row);
    }
    return rows;
}

// Codes of a standard LZW strip, most significant bit first, widths growing
// when the decoder's next free code passes 2^w - 2.
std::vector<int> lzwCodes(const std::string& s) {
    std::vector<int> codes;
    size_t bit = 0;
    int width = 9, next = 258;
    while (bit + width <= s.size() * 8) {
        int code = 0;
        for (int i = 0; i < width; ++i, ++bit)
            code = (code << 1) | ((static_cast<uint8_t>(s[bit / 8]) >> (7 - bit % 8)) & 1);
        codes.push_back(code);
        if (code == 257)
            break;
        if (code == 256) {
            width = 9;
            next = 258;
            continue;
        }
        // The first code after a CLEAR makes no table entry, each later one makes one. From 258 it
        // takes 253 entries to reach 511, so 254 codes are read with 9 bits before the width
        // becomes 10.
        if (codes.size() > 1 && codes[codes.size() - 2] != 256) {
            ++next;
            if (next > (1 << width) - 2 && width < 12)
                ++width;
        }
    }
    return codes;
}

TEST(TiffPackBits, EncoderPackets) {
    testsupport::TempDir dir;
    struct Case {
        std::string row;
        std::string expected;
    };
    // A run of n has the header 257 - n and is at most 128 long: 300 is 128 + 128 + 44, with 0xD5
    // = 257 - 44. A literal of n has n - 1. The pair in ABBC stays inside the literal, while three
    // equal bytes become a run. The literals are split in the source because c, A and B would be
    // read as further hex digits, and lengths are given because of the zero bytes.
    const Case cases[] = {
        {std::string(300, 'c'), std::string("\x81"
                                            "c"
                                            "\x81"
                                            "c"
                                            "\xD5"
                                            "c",
                                            6)},
        {"ABBC", std::string("\x03"
                             "ABBC",
                             5)},
        {"AAAB", std::string("\xFE"
                             "A"
                             "\x00"
                             "B",
                             4)},
        {"Q", std::string("\x00"
                          "Q",
                          2)},
    };
    for (const Case& c : cases) {
        const std::string file =
            writeRows(dir / "p.tif", 32773, 1, static_cast<uint32_t>(c.row.size()), {c.row});
        EXPECT_EQ(strip(file), c.expected) << c.row.substr(0, 8);
        EXPECT_EQ(readRows(file), std::vector<std::string>{c.row});
    }
}

TEST(TiffPackBits, DecoderPackets) {
    struct Case {
        const char* what;
        std::string strip;
        uint32_t width, height;
        std::vector<std::string> rows;
    };
    // 0x80 is skipped. 0xFD asks for four z, but the row has room for three. 0xFB asks for six a
    // in rows of four: the two left over are dropped, since carried over they would make a second
    // row aabc. A literal header of 0x05 promises six bytes where two follow, which is enough for
    // a row of two. In the last case the second row finds no data.
    const std::vector<Case> cases = {
        {"no-op header",
         std::string("\x80\x01"
                     "ab\xFD"
                     "z",
                     6),
         5,
         1,
         {"abzzz"}},
        {"run cut at the row end",
         std::string("\xFB"
                     "a\x01"
                     "bc",
                     5),
         4,
         2,
         {"aaaa"}},
        {"literal past the strip",
         std::string("\x05"
                     "ab",
                     3),
         2,
         1,
         {"ab"}},
        {"strip ends early",
         std::string("\x01"
                     "ab",
                     3),
         2,
         2,
         {"ab"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readRows(greyTiff(c.width, c.height, c.strip, 32773)), c.rows) << c.what;
}

TEST(TiffLzw, StripsStartWithClearAndEndWithEoi) {
    testsupport::TempDir dir;
    std::string row;
    for (int i = 0; i < 2000; ++i)
        row += static_cast<char>((i * 7) ^ (i >> 3));
    const std::string file = writeRows(dir / "l.tif", 5, 1, 2000, {row, row});
    const std::vector<int> codes = lzwCodes(strip(file));
    // More than 254 codes take the strip past the 9-bit codes. If the encoder changed width at
    // another place, lzwCodes would lose step and the closing 257 would not be found.
    ASSERT_GT(codes.size(), 600u);
    EXPECT_EQ(codes.front(), 256);
    EXPECT_EQ(codes.back(), 257);
    EXPECT_EQ(readRows(file), (std::vector<std::string>{row, row}));
}

TEST(TiffLzw, PredictorDifferencesRowsAndLeavesTheCallersRow) {
    testsupport::TempDir dir;
    const std::string row("\x0A\x14\x1E\x28", 4);
    const std::string before = row;
    const std::string file = writeRows(dir / "p.tif", 5, 2, 4, {row});
    EXPECT_EQ(row, before);
    const std::vector<int> codes = lzwCodes(strip(file));
    // 10 20 30 40 differenced is 10 10 10 10.
    EXPECT_EQ(codes, (std::vector<int>{256, 10, 258, 10, 257}));
    EXPECT_EQ(readRows(file), std::vector<std::string>{row});
}

std::string lsbFirst(const std::vector<int>& codes) {
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (int c : codes) {
        // New codes go above the bits still waiting and bytes leave from the bottom. 256 gives
        // 0x00 and leaves a 1 bit; A, which is 65, then makes 65 * 2 + 1 = 0x83. The fixed 9 bits
        // suit only short lists, before the width would grow.
        acc |= static_cast<uint32_t>(c) << bits;
        bits += 9;
        while (bits >= 8) {
            out += static_cast<char>(acc & 0xFF);
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits)
        out += static_cast<char>(acc & 0xFF);
    return out;
}

std::string msbFirst(const std::vector<int>& codes) {
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (int c : codes) {
        // Bytes leave from the top of the waiting bits, at most 16 of them. Bits already written
        // stay above and are masked off or shifted out. The last byte is filled with zeros on the
        // right.
        acc = (acc << 9) | static_cast<uint32_t>(c);
        bits += 9;
        while (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    if (bits)
        out += static_cast<char>((acc << (8 - bits)) & 0xFF);
    return out;
}

TEST(TiffLzw, DecoderForms) {
    struct Case {
        const char* what;
        std::string strip;
        uint32_t width;
        std::vector<std::string> rows;
    };
    const std::string oldStyle = lsbFirst({256, 'A', 'B', 258, 257});
    // Both forms are stored under compression 5, so only the strip bytes tell them apart: a CLEAR
    // gives 0x00 and then an odd byte here, but 0x80 in the standard order.
    ASSERT_EQ(oldStyle.substr(0, 2), std::string("\x00\x83", 2));
    // After A and B, 258 is AB, which gives ABAB. Straight after A, 258 is the entry being made,
    // AA, which gives AAA. 300 is beyond that entry and fails. A row that cannot be filled is not
    // returned even in part: one A for a width of 3 gives no row.
    const std::vector<Case> cases = {
        {"older form", oldStyle, 4, {"ABAB"}},
        {"standard", msbFirst({256, 'A', 'B', 258, 257}), 4, {"ABAB"}},
        {"code equal to next free", msbFirst({256, 'A', 258, 257}), 3, {"AAA"}},
        {"no CLEAR first", msbFirst({'A', 'B', 257}), 2, {}},
        {"code above next free", msbFirst({256, 'A', 300, 257}), 3, {}},
        {"code after CLEAR not a byte", msbFirst({256, 258, 257}), 1, {}},
        {"ends early", msbFirst({256, 'A', 257}), 3, {}},
        {"empty strip", std::string(), 1, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readRows(greyTiff(c.width, 1, c.strip, 5)), c.rows) << c.what;
}

TEST(TiffLzw, RowsGoInOrderAndAStripRestartsForEarlierRows) {
    testsupport::TempDir dir;
    std::vector<std::string> rows;
    for (int r = 0; r < 8; ++r)
        rows.emplace_back(16, static_cast<char>('a' + r));
    for (uint16_t compression : {5, 32773}) {
        const std::string file = writeRows(dir / "r.tif", compression, 1, 16, rows);
        auto h = open(file);
        ASSERT_NE(h, nullptr);
        uint8_t row[16];
        // All eight rows are in one strip. The refused skip must leave the handle usable, as the
        // loop then reads from row 0.
        EXPECT_EQ(TIFReadRow(*h, row, 2, 0), 0) << "a forward skip has no seek";
        for (uint32_t r = 0; r < 8; ++r)
            ASSERT_EQ(TIFReadRow(*h, row, r, 0), 1);
        // Going back restarts the strip from its first byte. After that row 1 is next, so row 5 is
        // again a forward skip, and row 8 is outside the image.
        EXPECT_EQ(TIFReadRow(*h, row, 0, 0), 1);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(row), 16), rows[0]);
        EXPECT_EQ(TIFReadRow(*h, row, 5, 0), 0);
        EXPECT_EQ(TIFReadRow(*h, row, 8, 0), 0);
    }
    // The uncompressed codec seeks.
    auto h = open(writeRows(dir / "n.tif", 1, 1, 16, rows));
    uint8_t row[16];
    EXPECT_EQ(TIFReadRow(*h, row, 6, 0), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(row), 16), rows[6]);
    EXPECT_EQ(TIFReadRow(*h, row, 1, 0), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(row), 16), rows[1]);
}

// Strips libtiff encodes decode to their rows whatever the pieces the
// decoder is asked for: long runs and repeats (strings longer than a
// piece, codes naming the entry being made), noise and ramps, strings
// that begin in one piece and end in another.
TEST(TiffLzw, LibtiffStripsDecodeInPiecesOfAnySize) {
    TARVINE_REQUIRE_TOOL("tiffcp");
    testsupport::TempDir dir;
    const uint32_t width = 3000;
    std::vector<std::string> rows;
    std::string all;
    for (uint32_t r = 0; r < 24; ++r) {
        std::string row;
        for (uint32_t i = 0; i < width; ++i) {
            // Each row has five bands of 600 pixels, and the kind of content moves on by one band
            // from row to row.
            const uint32_t band = (i / 600 + r) % 5;
            row += static_cast<char>(band == 0   ? 'r'
                                     : band == 1 ? "repeats of forty bytes, then again..."[i % 37]
                                     : band == 2 ? (i * 2654435761u + r * 97) >> 13
                                     : band == 3 ? i / 5 + r
                                                 : (i % 3 == 0 ? 'x' : 'y'));
        }
        rows.push_back(row);
        all += row;
    }
    writeRows(dir / "plain.tif", 1, 1, width, rows, 24);
    ASSERT_EQ(testsupport::run({"tiffcp", "-c", "lzw", "-r", "7", (dir / "plain.tif").string(),
                                (dir / "lzw.tif").string()})
                  .exitCode,
              0);
    const std::string file = testsupport::readFile(dir / "lzw.tif");
    EXPECT_EQ(readRows(file), rows);
    auto h = open(file);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->dir.stripOffsets.size(), 4u);
    // One byte, a size that divides no row, a whole row, and more than any strip holds; the last
    // is cut to the strip by the min below.
    for (const size_t piece : {size_t{1}, size_t{7}, size_t{width}, all.size()}) {
        SCOPED_TRACE(piece);
        std::string decoded;
        for (size_t s = 0; s < 4; ++s) {
            const std::string coded = strip(file, s);
            // 24 rows in strips of 7 are 7, 7, 7 and 3, so the last strip has 9000 bytes.
            const size_t want = std::min<size_t>(7, 24 - 7 * s) * width;
            LzwDecoder decoder;
            decoder.start({});
            std::string out(want, '\0');
            size_t got = 0;
            while (got < want) {
                const size_t n = std::min(piece, want - got);
                // Each call gets the whole coded strip again, so the decoder itself has to
                // remember where it stopped, even in the middle of a string. Fewer bytes than
                // asked for end the loop, which could otherwise run forever.
                const size_t k =
                    decoder.decode(reinterpret_cast<const uint8_t*>(coded.data()), coded.size(),
                                   reinterpret_cast<uint8_t*>(out.data() + got), n);
                got += k;
                if (k < n)
                    break;
            }
            EXPECT_EQ(got, want) << "strip " << s;
            decoded += out.substr(0, got);
        }
        // EXPECT_TRUE keeps a failure from printing 72000 bytes twice.
        EXPECT_TRUE(decoded == all);
    }
}

TEST(TiffLzw, PredictorNeedsEightOrSixteenBits) {
    testsupport::TempDir dir;
    HandlePtr h(TIFCreate((dir / "f.tif").c_str(), 1));
    TIFSetTag(h.get(), 256, 2u);
    TIFSetTag(h.get(), 257, 1u);
    TIFSetTag(h.get(), 258, 32);
    TIFSetTag(h.get(), 259, 5);
    TIFSetTag(h.get(), 317, 2);
    const uint8_t row[8] = {};
    // Setting the tags is not checked; the refusal is expected at the first row. The buffer has
    // the full 2 x 4 bytes, so its size is not the reason.
    EXPECT_EQ(TIFWriteScanline(*h, row, 0, 0), 0);
}

TEST(TiffCodecs, LibtiffDecodesOurStrips) {
    TARVINE_REQUIRE_TOOL("tiffcp");
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    testsupport::TempDir dir;
    // Runs, literals, long repeats and noise, 16-bit rows with differencing.
    std::vector<std::string> rows8, rows16;
    for (int r = 0; r < 40; ++r) {
        std::string row;
        for (int i = 0; i < 700; ++i) {
            const int band = (i / 50 + r) % 4;
            row += static_cast<char>(band == 0   ? 7
                                     : band == 1 ? (i * 13 + r)
                                     : band == 2 ? (i / 3)
                                                 : (i * i + r * 5) >> 2);
        }
        rows8.push_back(row);
        // Twice the bytes for the same 700 pixels, now of 16 bits.
        rows16.push_back(row + row);
    }
    struct Case {
        const char* name;
        uint16_t compression, predictor, bits;
        const std::vector<std::string>* rows;
        uint32_t rowsPerStrip;
    };
    // 9 and 11 do not divide the 40 rows, so those files end in a shorter strip; 0 puts all rows
    // in one.
    const Case cases[] = {
        {"packbits", 32773, 1, 8, &rows8, 9},
        {"lzw", 5, 1, 8, &rows8, 0},
        {"lzw_pred8", 5, 2, 8, &rows8, 5},
        {"lzw_pred16", 5, 2, 16, &rows16, 11},
    };
    for (const Case& c : cases) {
        const fs::path file = dir / (std::string(c.name) + ".tif");
        writeRows(file, c.compression, c.predictor, 700, *c.rows, c.rowsPerStrip, c.bits);
        const fs::path plain = dir / "plain.tif";
        ASSERT_EQ(
            testsupport::run({"tiffcp", "-c", "none", file.string(), plain.string()}).exitCode, 0)
            << c.name;
        // tiffcp has already removed the compression, so tifffile only hands over plain pixels and
        // the decoding tested is that of libtiff.
        const auto py = testsupport::runPython(
            "import sys, "
            "tifffile\nsys.stdout.buffer.write(tifffile.imread(sys.argv[1]).tobytes())\n",
            {plain.string()});
        std::string expected;
        for (const std::string& r : *c.rows)
            expected += r;
        EXPECT_TRUE(py.out == expected) << c.name;
    }
}

} // namespace tiff_codecs_test
