// The LZW decoder on strips made code by code: widths switching at every
// boundary in both code orders, a table that fills and goes on, CLEARs
// within a strip, long strings, and strips it must refuse part way. libtiff
// (through tiffcp) says what the well-formed strips hold.
#include "tiff_builder.h"
#include "tiff_engine.h"
#include "tiff_lzw_decoder.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

namespace tiff_lzw_decoder_test {

using namespace imgio;

// Writes codes at the widths a decoder reads them with, and counts the
// bytes they stand for from the lengths of the table's strings alone.
class CodeWriter {
public:
    explicit CodeWriter(bool oldStyle, int lastEntry = kLzwTableSize - 2)
        : oldStyle_(oldStyle), lastEntry_(lastEntry) {}

    void clear() {
        put(kLzwClear);
        next_ = kLzwFirstFree;
        width_ = 9;
        previous_ = -1;
    }

    void code(int c) {
        const uint32_t length =
            c == next_ && previous_ >= 0 ? lengthOf(previous_) + 1 : lengthOf(c);
        starts_.push_back({bitsWritten(), bytes_});
        put(c);
        if (previous_ >= 0 && next_ <= lastEntry_) {
            length_[next_] = lengthOf(previous_) + 1;
            ++next_;
            if (next_ > (1 << width_) - (oldStyle_ ? 1 : 2) && width_ < kLzwBitsMax)
                ++width_;
        }
        bytes_ += length;
        previous_ = c;
    }

    void end() { put(kLzwEoi); }

    int next() const { return next_; }
    bool full() const { return next_ > lastEntry_; }
    size_t bytes() const { return bytes_; }
    size_t bitsWritten() const { return out_.size() * 8 + static_cast<size_t>(bits_); }
    // The bytes given by the codes that start at or before bit `limit`.
    size_t bytesWithin(uint64_t limit) const {
        for (const auto& [bit, before] : starts_)
            if (bit > limit)
                return before;
        return bytes_;
    }
    // The strip keeps only its first `bytes` bytes.
    void cutAt(size_t bytes) { cut_ = bytes; }

    std::string strip() const {
        std::string s = out_;
        if (bits_)
            s += static_cast<char>(oldStyle_ ? acc_ : acc_ << (8 - bits_));
        if (cut_ < s.size())
            s.resize(cut_);
        return s;
    }

private:
    uint32_t lengthOf(int c) const { return c < 256 ? 1 : length_[c]; }

    void put(int c) {
        if (oldStyle_) {
            acc_ |= static_cast<uint64_t>(c) << bits_;
            bits_ += width_;
            for (; bits_ >= 8; bits_ -= 8, acc_ >>= 8)
                out_ += static_cast<char>(acc_ & 0xFF);
        } else {
            acc_ = (acc_ << width_) | static_cast<uint64_t>(c);
            bits_ += width_;
            for (; bits_ >= 8; bits_ -= 8)
                out_ += static_cast<char>((acc_ >> (bits_ - 8)) & 0xFF);
        }
    }

    bool oldStyle_;
    int lastEntry_;
    int next_ = kLzwFirstFree, width_ = 9, previous_ = -1;
    uint32_t length_[kLzwTableSize] = {};
    size_t bytes_ = 0;
    std::string out_;
    size_t cut_ = SIZE_MAX;
    std::vector<std::pair<size_t, size_t>> starts_; // bit and bytes before, per code
    uint64_t acc_ = 0;
    int bits_ = 0;
};

// Codes of every kind: bytes, the entry being made, entries made just
// before (which name codes of the new width right after each switch) and
// old ones.
void mixedCodes(CodeWriter& w, int count, int seed) {
    for (int i = 0; i < count; ++i) {
        const int recent = w.next() - 1 - (i % 7);
        switch ((i + seed) % 5) {
        case 1:
            w.code(w.full() || i == 0 ? (i * 37 + seed) & 0xFF : w.next());
            break;
        case 2:
            w.code(recent >= kLzwFirstFree ? recent : 'a');
            break;
        case 3:
            w.code(w.next() > kLzwFirstFree + 1
                       ? kLzwFirstFree + (i * 13 + seed) % (w.next() - 1 - kLzwFirstFree)
                       : 'b');
            break;
        default:
            w.code((i * 37 + seed) & 0xFF);
        }
    }
}

// A run of codes each naming the entry being made (strings one byte longer
// each time), then codes naming those entries again.
void growingStrings(CodeWriter& w, int count) {
    w.code('q');
    for (int i = 0; i < count; ++i)
        w.code(w.next());
    for (int i = 0; i < 40; ++i)
        w.code(kLzwFirstFree + (i * 37) % (w.next() - kLzwFirstFree));
}

constexpr uint32_t kRowWidth = 1000;

// Pads the strip's bytes to whole rows with byte codes and ends it.
void endWithWholeRows(CodeWriter& w) {
    while (w.bytes() % kRowWidth)
        w.code('z');
    w.end();
}

std::vector<uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

// The strip decoded by the decoder in pieces of `piece` bytes, from an
// input buffer of exactly its size.
std::string decodeInPieces(const std::string& strip, const LzwDecodeRules& rules, size_t want,
                           size_t piece) {
    const std::vector<uint8_t> in = bytesOf(strip);
    LzwDecoder decoder;
    decoder.start(rules);
    std::string out(want, '\0');
    size_t got = 0;
    while (got < want) {
        const size_t n = std::min(piece, want - got);
        const size_t k =
            decoder.decode(in.data(), in.size(), reinterpret_cast<uint8_t*>(out.data() + got), n);
        got += k;
        if (k < n)
            break;
    }
    out.resize(got);
    return out;
}

// What libtiff makes of a one-strip LZW image of the strip.
std::string libtiffRows(const testsupport::TempDir& dir, const std::string& strip, uint32_t rows) {
    const auto lzw = dir.path() / "lzw.tif", plain = dir.path() / "plain.tif";
    testsupport::writeFile(lzw, greyTiff(kRowWidth, rows, strip, 5));
    const auto r = testsupport::run({"tiffcp", "-c", "none", lzw.string(), plain.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string file = testsupport::readFile(plain);
    TifHandle* h =
        TIFOpenMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size(), "plain.tif");
    std::string all;
    if (!h)
        return all;
    std::string row(kRowWidth, '\0');
    for (uint32_t y = 0; y < rows && TIFReadRow(*h, reinterpret_cast<uint8_t*>(row.data()), y, 0);
         ++y)
        all += row;
    TIFClose(h);
    return all;
}

TEST(TiffLzwDecoder, WellFormedStripsMatchLibtiffInPiecesOfAnySize) {
    TARVINE_REQUIRE_TOOL("tiffcp");
    testsupport::TempDir dir;
    struct Case {
        const char* what;
        bool oldStyle;
        void (*codes)(CodeWriter&);
    };
    const Case cases[] = {
        {"widths 9 to 12, a full table going on, CLEAR, again", false,
         [](CodeWriter& w) {
             w.clear();
             mixedCodes(w, 4400, 0);
             w.clear();
             mixedCodes(w, 900, 3);
         }},
        {"the same, least significant bit first", true,
         [](CodeWriter& w) {
             w.clear();
             mixedCodes(w, 4400, 1);
             w.clear();
             mixedCodes(w, 900, 2);
         }},
        // A quarter of a megabyte, a CLEAR, short strings, then more than a
        // quarter of a megabyte again before those strings are named.
        {"long strings over CLEARs", false,
         [](CodeWriter& w) {
             w.clear();
             growingStrings(w, 720);
             w.clear();
             mixedCodes(w, 2000, 3);
             growingStrings(w, 780);
         }},
        {"CLEAR at a width switch", false,
         [](CodeWriter& w) {
             w.clear();
             mixedCodes(w, 254, 4);
             w.clear();
             mixedCodes(w, 20, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CodeWriter w(c.oldStyle);
        c.codes(w);
        endWithWholeRows(w);
        const std::string strip = w.strip();
        const auto rows = static_cast<uint32_t>(w.bytes() / kRowWidth);
        const std::string expected = libtiffRows(dir, strip, rows);
        ASSERT_EQ(expected.size(), w.bytes());
        // libtiff finds no byte missing in the strip.
        const auto lzw = dir.path() / "lzw.tif";
        const std::string err =
            testsupport::run({"tiffcp", "-c", "none", lzw.string(), (dir / "p.tif").string()}).err;
        EXPECT_EQ(err.find("Not enough data"), std::string::npos) << err;
        for (const size_t piece :
             {size_t{1}, size_t{7}, size_t{kRowWidth}, size_t{70000}, w.bytes()}) {
            SCOPED_TRACE(piece);
            EXPECT_TRUE(decodeInPieces(strip, {.oldStyle = c.oldStyle}, w.bytes(), piece) ==
                        expected);
        }
        // Row by row through the codec, the strip's form found from its
        // first bytes.
        const std::string file = greyTiff(kRowWidth, rows, strip, 5);
        TifHandle* h =
            TIFOpenMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size(), "m.tif");
        ASSERT_NE(h, nullptr);
        std::string row(kRowWidth, '\0');
        for (uint32_t y = 0; y < rows; ++y) {
            ASSERT_EQ(TIFReadRow(*h, reinterpret_cast<uint8_t*>(row.data()), y, 0), 1) << y;
            ASSERT_TRUE(row == expected.substr(size_t{y} * kRowWidth, kRowWidth)) << y;
        }
        TIFClose(h);
    }
}

// Strips that go wrong part way: the decoder gives the bytes of the codes
// before the fault and nothing after, and reads nothing outside the input.
TEST(TiffLzwDecoder, StripsEndAtTheirFirstFault) {
    struct Case {
        const char* what;
        LzwDecodeRules rules;
        // Writes the strip; the bytes it should give.
        size_t (*codes)(CodeWriter&);
    };
    const Case cases[] = {
        {"a code beyond the table at width 12",
         {},
         [](CodeWriter& w) {
             w.clear();
             mixedCodes(w, 1900, 0);
             const size_t good = w.bytes();
             w.code(4000);
             w.code('a');
             return good;
         }},
        {"a code beyond the table right after a width switch",
         {},
         [](CodeWriter& w) {
             w.clear();
             mixedCodes(w, 254, 0);
             const size_t good = w.bytes();
             w.code(w.next() + 1);
             return good;
         }},
        {"the entry being made once the table is full",
         {},
         [](CodeWriter& w) {
             w.clear();
             mixedCodes(w, 3900, 0);
             const size_t good = w.bytes();
             w.code(kLzwTableSize - 1);
             return good;
         }},
        {"entry 4095 made where the rules allow it",
         {.lastEntry = kLzwTableSize - 1},
         [](CodeWriter& w) {
             w.clear();
             mixedCodes(w, 3900, 0);
             w.code(kLzwTableSize - 1);
             w.code(kLzwTableSize - 1);
             w.code('c');
             w.end();
             return w.bytes();
         }},
        {"an early end of information",
         {},
         [](CodeWriter& w) {
             w.clear();
             mixedCodes(w, 700, 2);
             w.end();
             const size_t good = w.bytes();
             mixedCodes(w, 50, 2);
             return good;
         }},
        {"a strip cut short inside a code",
         {},
         [](CodeWriter& w) {
             w.clear();
             mixedCodes(w, 1200, 1);
             const size_t good = w.bytes();
             // The strip stops one to eight bits into the next code.
             w.cutAt(w.bitsWritten() / 8 + 1);
             w.code('x');
             w.code('y');
             return good;
         }},
        {"a strip cut short, least significant bit first",
         {.oldStyle = true},
         [](CodeWriter& w) {
             w.clear();
             mixedCodes(w, 600, 1);
             const size_t good = w.bytes();
             // The strip stops one to eight bits into the next code.
             w.cutAt(w.bitsWritten() / 8 + 1);
             w.code('x');
             w.code('y');
             return good;
         }},
        {"CLEAR followed by a code that is not a byte",
         {},
         [](CodeWriter& w) {
             w.clear();
             mixedCodes(w, 300, 0);
             const size_t good = w.bytes();
             w.clear();
             w.code(kLzwFirstFree);
             return good;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CodeWriter w(c.rules.oldStyle, c.rules.lastEntry);
        const size_t good = c.codes(w);
        const std::string strip = w.strip();
        const size_t asked = w.bytes() + 5000;
        for (const size_t piece : {size_t{3}, size_t{1000}, asked})
            EXPECT_EQ(decodeInPieces(strip, c.rules, asked, piece).size(), good) << piece;
    }
}

// No code is read once the bit limit is passed, wherever the limit lies.
TEST(TiffLzwDecoder, BitLimitStopsBeforeTheNextCode) {
    CodeWriter w(false);
    w.clear();
    for (int i = 0; i < 10; ++i)
        w.code('a' + i);
    mixedCodes(w, 3000, 2);
    w.end();
    const std::string strip = w.strip();
    // CLEAR and four bytes take 45 bits: the limit at 45 still reads the
    // fifth byte, which starts at bit 45.
    EXPECT_EQ(decodeInPieces(strip, {.bitLimit = 44}, 10, 10), "abcd");
    EXPECT_EQ(decodeInPieces(strip, {.bitLimit = 45}, 10, 10), "abcde");
    const std::string whole = decodeInPieces(strip, {}, w.bytes(), w.bytes());
    ASSERT_EQ(whole.size(), w.bytes());
    const uint64_t bits = strip.size() * 8;
    for (const uint64_t limit : {uint64_t{46}, uint64_t{700}, uint64_t{4101}, uint64_t{20000},
                                 uint64_t{20007}, bits - 70, bits - 64, bits - 12}) {
        const size_t expected = w.bytesWithin(limit);
        for (const size_t piece : {size_t{5}, w.bytes()})
            EXPECT_TRUE(decodeInPieces(strip, {.bitLimit = limit}, w.bytes(), piece) ==
                        whole.substr(0, expected))
                << limit << " " << piece;
    }
}

} // namespace tiff_lzw_decoder_test
