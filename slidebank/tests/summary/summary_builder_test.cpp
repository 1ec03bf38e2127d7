// The summary table built from small databases: the worked layout cell by
// cell and its variants (percentile, hedgehogs, "-1" groups, per-slide
// rows), missing and ignored cells, the log option and the refusals that
// come before anything is built.
#include "core/summary/summary_builder.h"

#include "core/datasets/bound_sql.h"
#include "core/summary/summary_error.h"
#include "core/summary/summary_number_text.h"
#include "summary_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <testsupport/testsupport.h>

using namespace slidebank;
using namespace summary_test;
using Row = std::vector<std::string>;

namespace summary_builder_test {

// The choices that most tests start from; each test changes its own copy, so a new default here
// shifts many expected tables.
SummaryChoices MeanAndSd() {
    SummaryChoices c;
    c.parameters = {"Tail_DNA"};
    c.individualStats = {"Mean", "SD"};
    c.groupStats = {"SD"};
    return c;
}

// Writes the database, opens it read-only and builds the table, all in the constructor. The
// connection is closed when the constructor ends, so the tests read a table that must stand on its
// own. The default datasets are the two groups of ExampleSpec.
struct Built {
    testsupport::TempDir dir;
    SummaryTable table;
    ReplicateMedians::MedianAnalyser analyser;

    Built(const FixtureSpec& spec, const SummaryChoices& choices,
          std::vector<std::string> datasets = {"D1", "D2"}) {
        WriteTables(dir / "a.db", spec);
        db::Connection c(dir / "a.db", db::Connection::Mode::ReadOnly);
        table =
            BuildSummaryTable(c, {"DATA", std::move(datasets), "Slide", "DATA", choices}, analyser);
    }
    // Cell takes the column before the row.
    Row RowAt(int row) const {
        Row r;
        for (int col = 0; col < table.grid.ColCount(); ++col)
            r.push_back(table.grid.Cell(col, row));
        return r;
    }
};

// The row count is asserted first, so the loop does not ask for rows the grid lacks.
void ExpectRows(const Built& b, const std::vector<Row>& rows) {
    ASSERT_EQ(b.table.grid.RowCount(), int(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(b.RowAt(int(i)), rows[i]) << "row " << i;
}

// The two SDs are computed differently. Within an individual the SD divides by the number of
// values: 1, 2, 3 gives 0.816. Within a group it divides by one less: the means 2 and 6 give
// sqrt(8) = 2.828, where dividing by 2 would give 2. A group of one individual shows 0. The n of
// an individual counts cells, the n of a group counts individuals.
TEST(SummaryBuilder, WorkedLayoutCellByCell) {
    const Built b(ExampleSpec(), MeanAndSd());
    EXPECT_EQ(b.table.note, "Raw data");
    EXPECT_EQ(b.table.grid.ColCount(), 5);
    // S1 without its ignored cell: 1, 2, 3. S2: 4, 8 and a NULL that is
    // missing, though the cell counts in n. Group D1: means 2 and 6.
    ExpectRows(b, {
                      {"Group ", "Individual", "Tail_DNA: Mean", "Tail_DNA: SD", "n"},
                      {"D1", "S1", "2", "0.816", "3"},
                      {"", "S2", "6", "2", "3"},
                      {"", "", "", "", ""},
                      {"", "Mean", "4", "", ""},
                      {"", "SD", "2.828", "", ""},
                      {"", "n", "2", "", ""},
                      {"", "", "", "", ""},
                      {"D2", "S3", "10", "0", "1"},
                      {"", "", "", "", ""},
                      {"", "Mean", "10", "", ""},
                      {"", "SD", "0", "", ""},
                      {"", "n", "1", "", ""},
                  });
}

TEST(SummaryBuilder, Variants) {
    {
        SCOPED_TRACE("Percentile 75, all group statistics");
        SummaryChoices c = MeanAndSd();
        c.individualStats = {"Median"};
        // The flag goes along with the list: "Mean" is no longer among the statistics either.
        c.meanChosen = false;
        c.percentile = 75;
        c.groupStats = {"SD", "SEM", "H", "CV"};
        const Built b(ExampleSpec(), c);
        EXPECT_EQ(b.RowAt(0), (Row{"Group ", "Individual", "Tail_DNA: Percentile_75", "n"}));
        // {1,2,3} index 2; {4,8} index 1; the group takes the percentiles.
        EXPECT_EQ(b.RowAt(1), (Row{"D1", "S1", "3", "3"}));
        EXPECT_EQ(b.RowAt(2), (Row{"", "S2", "8", "3"}));
        // From the percentiles 3 and 8: the mean is 5.5, the SD 3.5355, the SEM 3.5355 / sqrt(2) =
        // 2.5, H the variance over the mean, 12.5 / 5.5 = 2.2727, and CV the SD over the mean,
        // 0.6428. The digits after the third decimal are cut, not rounded, hence 3.535, 2.272 and
        // 0.642.
        EXPECT_EQ(b.RowAt(4), (Row{"", "Mean", "5.5", ""}));
        EXPECT_EQ(b.RowAt(5), (Row{"", "SD", "3.535", ""}));
        EXPECT_EQ(b.RowAt(6), (Row{"", "SEM", "2.5", ""}));
        EXPECT_EQ(b.RowAt(7), (Row{"", "H", "2.272", ""}));
        EXPECT_EQ(b.RowAt(8), (Row{"", "CV", "0.642", ""}));
        EXPECT_EQ(b.RowAt(9), (Row{"", "n", "2", ""}));
        // One heading, nine rows for D1, a blank row and eight rows for D2, which has one
        // individual fewer.
        EXPECT_EQ(b.table.grid.RowCount(), 19);
    }
    {
        SCOPED_TRACE("Median at 50 is the upper middle value");
        SummaryChoices c = MeanAndSd();
        c.individualStats = {"Median"};
        c.meanChosen = false;
        const Built b(ExampleSpec(), c);
        EXPECT_EQ(b.RowAt(0)[2], "Tail_DNA: Median");
        // For {4, 8} the index is trunc(0.5 x 2) = 1, so S2 shows 8 and not the average 6.
        EXPECT_EQ(b.RowAt(2)[2], "8");
    }
    {
        SCOPED_TRACE("Hedgehogs: each cell once, any letter case");
        FixtureSpec spec = ExampleSpec();
        // Cell 1 has two entries but counts once, so S1 has 2 with cell 2, and S2 has 1 from cell
        // 5. The word may stand anywhere in the reason; "blurred" does not count. The group row
        // adds its individuals up to 3, and the n column is unaffected.
        spec.audit = std::vector<Audit>{{1, "Hedgehog"},
                                        {1, "HEDGEHOG cell"},
                                        {2, "hedgehog"},
                                        {5, "a hedgehog"},
                                        {6, "blurred"}};
        SummaryChoices c = MeanAndSd();
        c.hedgehogCounts = true;
        c.groupStats = {"SD", "Hedgehogs"};
        const Built b(spec, c);
        EXPECT_EQ(b.RowAt(0), (Row{"Group ", "Individual", "Tail_DNA: Mean", "Tail_DNA: SD",
                                   "Hedgehogs", "n"}));
        EXPECT_EQ(b.RowAt(1), (Row{"D1", "S1", "2", "0.816", "2", "3"}));
        EXPECT_EQ(b.RowAt(2), (Row{"", "S2", "6", "2", "1", "3"}));
        EXPECT_EQ(b.RowAt(6), (Row{"", "Hedgehogs", "3", "", "", ""}));
        EXPECT_EQ(b.RowAt(9), (Row{"D2", "S3", "10", "0", "0", "1"}));
        EXPECT_EQ(b.RowAt(13), (Row{"", "Hedgehogs", "0", "", "", ""}));
    }
    {
        SCOPED_TRACE("Hedgehogs of a database without DECODE: groups count by slide");
        FixtureSpec spec = ExampleSpec();
        // An empty list keeps WriteTables from creating the DECODE table. The datasets asked for
        // below are then slide names, and each group holds the one slide of that name.
        spec.decode.clear();
        spec.audit = std::vector<Audit>{{1, "hedgehog"}, {3, "Hedgehog"}, {8, "hedgehog"}};
        SummaryChoices c = MeanAndSd();
        c.hedgehogCounts = true;
        c.groupStats = {"Hedgehogs"};
        const Built b(spec, c, {"S1", "S3"});
        EXPECT_EQ(b.RowAt(1), (Row{"S1", "S1", "2", "0.816", "2", "3"}));
        EXPECT_EQ(b.RowAt(4), (Row{"", "Hedgehogs", "2", "", "", ""}));
        EXPECT_EQ(b.RowAt(7), (Row{"S3", "S3", "10", "0", "1", "1"}));
        EXPECT_EQ(b.RowAt(10), (Row{"", "Hedgehogs", "1", "", "", ""}));
    }
    {
        SCOPED_TRACE("A dataset -1 and a repeated dataset join the group before");
        FixtureSpec spec = ExampleSpec();
        // S2 is decoded to "-1", which opens no group of its own, so the D1 block equals that of
        // the worked layout. D2 is asked for twice: S3 is listed twice under one heading and also
        // counts twice, so n is 2 and the SD of 10 and 10 is 0.
        spec.decode = {{"S1", "D1"}, {"S2", "-1"}, {"S3", "D2"}};
        const Built b(spec, MeanAndSd(), {"D1", "-1", "D2", "D2"});
        ExpectRows(b, {
                          {"Group ", "Individual", "Tail_DNA: Mean", "Tail_DNA: SD", "n"},
                          {"D1", "S1", "2", "0.816", "3"},
                          {"", "S2", "6", "2", "3"},
                          {"", "", "", "", ""},
                          {"", "Mean", "4", "", ""},
                          {"", "SD", "2.828", "", ""},
                          {"", "n", "2", "", ""},
                          {"", "", "", "", ""},
                          {"D2", "S3", "10", "0", "1"},
                          {"", "S3", "10", "0", "1"},
                          {"", "", "", "", ""},
                          {"", "Mean", "10", "", ""},
                          {"", "SD", "0", "", ""},
                          {"", "n", "2", "", ""},
                      });
    }
}

// After each individual come a blank row, one median row per replicate name and the mean of those
// medians. The group rows still follow at the end of each group.
TEST(SummaryBuilder, PerSlideRowsLeaveIgnoredCellsOut) {
    SummaryChoices c = MeanAndSd();
    c.perSlide = true;
    c.parameters = {"Tail_DNA", "Tail_Length"};
    const Built b(ExampleSpec(), c);
    // Seven columns: group, individual, two statistics for each of two parameters, and n.
    const Row none(7, "");
    ASSERT_EQ(b.table.grid.RowCount(), 28);
    EXPECT_EQ(b.RowAt(1), (Row{"D1", "S1", "2", "0.816", "20", "8.164", "3"}));
    EXPECT_EQ(b.RowAt(2), none);
    // Cell 4 (R2, ignored) would make R2's medians 51.5 and 515.
    EXPECT_EQ(b.RowAt(3), (Row{"Replicate", "R1: median", "1.5", "", "15", "", ""}));
    // R2 of S1 has only the 3 left, so the mean below is (1.5 + 3) / 2 = 2.25. This differs from
    // the slide's own mean of 2, because each replicate weighs the same whatever its number of
    // cells.
    EXPECT_EQ(b.RowAt(4), (Row{"", "R2: median", "3", "", "30", "", ""}));
    EXPECT_EQ(b.RowAt(5), (Row{"", "mean", "2.25", "", "22.5", "", ""}));
    EXPECT_EQ(b.RowAt(6), none);
    EXPECT_EQ(b.RowAt(7)[1], "S2");
    // The NULL Tail_DNA of cell 7 is missing; its Tail_Length counts.
    EXPECT_EQ(b.RowAt(9), (Row{"Replicate", "R1: median", "6", "", "70", "", ""}));
    // S2 has no cells in R2, yet the replicate keeps its row because S1 has it. Its blank median
    // is left out of the mean below, which stays 6 and does not drop to 3.
    EXPECT_EQ(b.RowAt(10), (Row{"", "R2: median", "", "", "", "", ""}));
    EXPECT_EQ(b.RowAt(11), (Row{"", "mean", "6", "", "70", "", ""}));
    // For Tail_Length the individual means are 20 and (40 + 80 + 70) / 3 = 63.333, which average
    // to 41.666 after the cut.
    EXPECT_EQ(b.RowAt(14), (Row{"", "Mean", "4", "", "41.666", "", ""}));
    EXPECT_EQ(b.RowAt(18)[0], "D2");
    EXPECT_EQ(b.RowAt(22), (Row{"", "mean", "10", "", "100", "", ""}));
    EXPECT_EQ(b.RowAt(27), (Row{"", "n", "1", "", "1", "", ""}));
}

TEST(SummaryBuilder, NaturalLogOfTheSameFilteredCells) {
    FixtureSpec spec = ExampleSpec();
    spec.cells[0].tailDna = -2; // below 0: missing under the log
    SummaryChoices c = MeanAndSd();
    c.naturalLog = true;
    c.decimals = 6;
    const Built b(spec, c);
    EXPECT_EQ(b.table.note, "log(d + 0.001) applied");
    // Cells 2 and 3 remain for S1. Cell 1 has no logarithm, since -2 + 0.001 is below 0, but it
    // still counts in the n of 3 checked below.
    const double s1 = (std::log(2.001) + std::log(3.001)) / 2;
    EXPECT_EQ(b.RowAt(1)[2], SummaryNumberText(s1, 6));
    EXPECT_EQ(b.RowAt(1)[4], "3");
    EXPECT_EQ(b.RowAt(2)[2], SummaryNumberText((std::log(4.001) + std::log(8.001)) / 2, 6));
}

// A blank and a 0 mean different things here. A single value has a spread of 0, an individual
// without values has blanks, and a ratio to a mean of 0 is blank too.
TEST(SummaryBuilder, EmptyIndividualsAndMeansOfZero) {
    FixtureSpec spec = ExampleSpec();
    spec.decode.push_back({"S9", "D2"}); // a slide without cells
    spec.cells.push_back({9, "S4", "R1", -1, 0});
    spec.cells.push_back({10, "S4", "R1", 1, 0});
    spec.decode.push_back({"S4", "D3"});
    SummaryChoices c = MeanAndSd();
    c.individualStats = {"Mean", "SD", "SEM", "H", "CV"};
    c.groupStats = {"H", "CV"};
    const Built b(spec, c, {"D2", "D3"});
    EXPECT_EQ(b.RowAt(1), (Row{"D2", "S3", "10", "0", "0", "0", "0", "1"}));
    // S9 is listed because DECODE names it, with n 0 and no statistics. It is not taken as a 0,
    // which would pull the group mean down to 5.
    EXPECT_EQ(b.RowAt(2), (Row{"", "S9", "", "", "", "", "", "0"}));
    // m counts only the individual with values.
    EXPECT_EQ(b.RowAt(4), (Row{"", "Mean", "10", "", "", "", "", ""}));
    EXPECT_EQ(b.RowAt(7), (Row{"", "n", "1", "", "", "", "", ""}));
    // S4: mean 0, SD 1: no H and no CV.
    EXPECT_EQ(b.RowAt(9), (Row{"D3", "S4", "0", "1", "0.707", "", "", "2"}));
}

// Each case spoils one thing in a request that otherwise works, so the message has to name exactly
// that cause. The messages are compared in full, and a change of wording needs a change here.
TEST(SummaryBuilder, RefusalsComeBeforeAnything) {
    struct Case {
        const char* what;
        FixtureSpec spec;
        SummaryChoices choices;
        const char* message;
    };
    FixtureSpec noSlides = ExampleSpec();
    // DATA then has the column Sample in place of Slide and Replicate, and the request below
    // groups by Sample to match.
    noSlides.slideAndReplicate = false;
    noSlides.decode.clear();
    SummaryChoices none = MeanAndSd();
    none.parameters.clear();
    SummaryChoices noHeading = MeanAndSd();
    noHeading.individualHeading.clear();
    SummaryChoices perSlide = MeanAndSd();
    perSlide.perSlide = true;
    SummaryChoices logArea = MeanAndSd();
    logArea.naturalLog = true;
    logArea.parameters = {"Tail_DNA", "Area_Ratio"};
    SummaryChoices unknown = MeanAndSd();
    // The double quote is part of the name and would end a quoted SQL identifier early. The
    // message must show the name unchanged.
    unknown.parameters = {"Tail\"DNA"};
    const Case cases[] = {
        {"no parameter", ExampleSpec(), none, kNoParametersMessage},
        {"no heading", ExampleSpec(), noHeading, kNoHeadingsMessage},
        {"per slide without Slide", noSlides, perSlide,
         "Per Slide needs the fields Slide and Replicate in the table DATA."},
        {"log of a field it does not transform", ExampleSpec(), logArea,
         "The parameter 'Area_Ratio' cannot be used with log(d + 0.001): it is not a "
         "measurement the logarithm applies to."},
        {"unknown field", ExampleSpec(), unknown,
         "The field 'Tail\"DNA' is not in the table DATA."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        WriteTables(dir / "a.db", c.spec);
        db::Connection connection(dir / "a.db", db::Connection::Mode::ReadOnly);
        ReplicateMedians::MedianAnalyser analyser;
        analyser.AddValue("", "old", "old", "old", 1);
        try {
            BuildSummaryTable(
                connection,
                {"DATA", {"S1"}, c.spec.slideAndReplicate ? "Slide" : "Sample", "DATA", c.choices},
                analyser);
            // Reached only if nothing was thrown. An exception of another type is not caught here
            // and fails the test as well.
            ADD_FAILURE() << "not refused";
        } catch (const SummaryError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.caption(), "Create Summary");
        }
    }
}

// The number is first written out in plain digits and then cut, so 2.999 gives "2.99". Cutting the
// text of 1.2345e-6 in exponent form would show 1.234; in plain digits it gives "0.000". Whole
// numbers get no decimals, and NaN and infinity give an empty text.
TEST(SummaryNumberText, FixedNotationBeforeTheCut) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {1.23789, 2, "1.23"},
        {2.999, 2, "2.99"},
        {4, 3, "4"},
        {1.2345e-6, 3, "0.000"},
        {1.5e-5, 3, "0.000"},
        {1.2345e-6, 6, "0.000001"},
        {1.5e20, 3, "150000000000000000000"},
        {-0.5, 1, "-0.5"},
        {0, 3, "0"},
        {std::nan(""), 3, ""},
        {INFINITY, 3, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SummaryNumberText(c.value, c.decimals), c.text) << c.value;
    // The last argument is the decimal mark.
    EXPECT_EQ(SummaryNumberText(1.23789, 2, ','), "1,23");
}

// The value must lie above 0 and may be at most 99.9: 99.91 is already refused. Fractions such as
// 0.5 and blanks around the number are accepted, and text that is no number gives no value.
TEST(SummaryChoicesTest, Percentages) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {{"0", std::nullopt},   {"-5", std::nullopt}, {"100", std::nullopt},
                          {"abc", std::nullopt}, {"", std::nullopt},   {"99.91", std::nullopt},
                          {"0.5", 0.5},          {"99.9", 99.9},       {" 75 ", 75}};
    for (const auto& c : cases)
        EXPECT_EQ(ParsePercentage(c.text), c.value) << c.text;
    // The comma is read as the decimal mark only because it is passed in.
    EXPECT_EQ(ParsePercentage("12,5", ','), 12.5);
}

} // namespace summary_builder_test
