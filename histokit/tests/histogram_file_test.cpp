/*
 * Checks the text that HC_SaveHistogram writes and the cases it refuses. Record builds a histogram
 * in a global memory block from given counts, the fixture's Save writes it into a temporary folder
 * and reads the file back, and Lines splits the text at CR LF for checks on single rows. Saving
 * also normalises the ranges of the record passed in, so some checks look at the record after the
 * call as well as at the file. Each test frees the blocks it made.
 */
#include "histokit/histokit.h"
#include "platform/global_memory.h"

#include "testsupport/testsupport.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace histogram_file_test {

// A record over counts 0, 1, 2, ... (or the given counts), range as
// HC_CalculateHistogram leaves it.
HC_HistoData Record(std::vector<uint32_t> counts) {
    // counts must not be empty, since LastIndex would wrap around. The caller owns the block in
    // Histogram and frees it with GlobalFree.
    HC_HistoData r{};
    r.NumberOfCountsInHistogram = static_cast<uint32_t>(counts.size());
    r.LastIndex = r.NumberOfCountsInHistogram - 1;
    r.Histogram = GlobalAlloc(GHND, counts.size() * 4);
    std::memcpy(GlobalLock(r.Histogram), counts.data(), counts.size() * 4);
    GlobalUnlock(r.Histogram);
    HC_CalculateHistogramMinMax(&r);
    return r;
}

std::vector<uint32_t> Ramp(uint32_t n) {
    std::vector<uint32_t> c(n);
    for (uint32_t i = 0; i < n; ++i)
        c[i] = i * 3;
    return c;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "line without CR LF";
        // EXPECT_NE does not stop the loop, so it must be left here: npos + 2 wraps to 1 and the
        // search would go on without end.
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

class HistogramFile : public ::testing::Test {
protected:
    std::string Save(HC_HistoData& first, HC_HistoData* second) {
        const auto path = (dir_ / "histo.txt").string();
        EXPECT_EQ(HC_SaveHistogram(const_cast<char*>(path.c_str()), &first, second), 1);
        return testsupport::readFile(path);
    }
    testsupport::TempDir dir_;
};

TEST_F(HistogramFile, OneAndTwoFullRecordsAreWrittenByteForByte) {
    HC_HistoData a = Record(Ramp(256));
    // A second record without a histogram block adds nothing to the file.
    HC_HistoData none{};
    const std::string one = Save(a, &none);
    std::string expected = "Histogram\r\nCount 0 to 765\r\nGrey Level 0 to 255\r\n"
                           "Grey Level\tCount\r\n";
    for (int i = 0; i < 256; ++i)
        expected += std::to_string(i) + "\t" + std::to_string(i * 3) + "\r\n";
    EXPECT_EQ(one, expected);
    EXPECT_EQ(Lines(one).size(), 260u);

    HC_HistoData b = Record(Ramp(256));
    const std::string two = Save(a, &b);
    const auto lines = Lines(two);
    // Each record gives 4 heading lines and 256 rows, 260 in all; two of them and the two empty
    // lines between make 522.
    ASSERT_EQ(lines.size(), 522u);
    EXPECT_EQ(lines[260], "");
    EXPECT_EQ(lines[261], "");
    EXPECT_EQ(lines[262], "Histogram 2");
    EXPECT_EQ(lines[263], "Count 0 to 765");
    EXPECT_EQ(lines[521], "255\t765");
    GlobalFree(a.Histogram);
    GlobalFree(b.Histogram);
}

TEST_F(HistogramFile, RangesAreNormalisedInPlaceAndCountsPrintSigned) {
    std::vector<uint32_t> counts = Ramp(256);
    // 2^31 read as a signed 32-bit number is -2147483648. Its row is lines[9]: 4 heading lines and
    // the rows of bins 10 to 14 come before it.
    counts[15] = 2147483648u;
    HC_HistoData r = Record(counts);
    r.FirstIndex = 20;
    r.LastIndex = 10;
    r.MinimumCount = 900;
    r.MaximumCount = 4;
    const auto lines = Lines(Save(r, nullptr));
    ASSERT_EQ(lines.size(), 4u + 11u);
    EXPECT_EQ(lines[1], "Count 4 to 900");
    EXPECT_EQ(lines[2], "Grey Level 10 to 20");
    EXPECT_EQ(lines[4], "10\t30");
    EXPECT_EQ(lines[9], "15\t-2147483648");
    EXPECT_EQ(lines[14], "20\t60");
    EXPECT_EQ(r.FirstIndex, 10u);
    EXPECT_EQ(r.MaximumCount, 900u);

    r.FirstIndex = 250;
    r.LastIndex = 70000; // lowered to N - 1 and kept so
    EXPECT_EQ(Lines(Save(r, nullptr)).size(), 4u + 6u);
    EXPECT_EQ(r.LastIndex, 255u);
    GlobalFree(r.Histogram);
}

TEST_F(HistogramFile, FailuresGiveZero) {
    HC_HistoData r = Record(Ramp(256));
    // This device can be opened but refuses writes as a full disk would, so the failure comes
    // while writing; the missing folder below fails at opening.
    char full[] = "/dev/full";
    EXPECT_EQ(HC_SaveHistogram(full, &r, nullptr), 0);
    const std::string missing = (dir_ / "no-such-folder" / "h.txt").string();
    EXPECT_EQ(HC_SaveHistogram(const_cast<char*>(missing.c_str()), &r, nullptr), 0);

    // No counts, no N, or a block shorter than N counts: refused before
    // anything is normalised or created.
    const std::string path = (dir_ / "refused.txt").string();
    char* p = const_cast<char*>(path.c_str());
    HC_HistoData empty{};
    EXPECT_EQ(HC_SaveHistogram(p, &empty, nullptr), 0);
    HC_HistoData zeroBins = r;
    zeroBins.NumberOfCountsInHistogram = 0;
    zeroBins.LastIndex = 5;
    EXPECT_EQ(HC_SaveHistogram(p, &zeroBins, nullptr), 0);
    EXPECT_EQ(zeroBins.LastIndex, 5u);
    // The copy shares r's block of 256 counts, 1024 bytes, while 4096 counts need 16384. The bad
    // record comes second here, and even with a good first one no file may be created.
    HC_HistoData tooMany = r;
    tooMany.NumberOfCountsInHistogram = 4096;
    EXPECT_EQ(HC_SaveHistogram(p, &r, &tooMany), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    GlobalFree(r.Histogram);
}

} // namespace histogram_file_test
