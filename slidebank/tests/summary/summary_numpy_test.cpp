// The statistics of a generated database with ignored cells and missing
// measurements, judged by numpy reading the same file through Python's
// sqlite3: population SD per individual, sample SD per group, the
// extended-precision percentile index, and the replicate medians.
#include "core/summary/summary_builder.h"
#include "summary_fixture.h"

#include <cctype>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sstream>
#include <testsupport/testsupport.h>

using namespace slidebank;
using namespace summary_test;

namespace summary_numpy_test {

// Makes four doses, D0 to D3, of four slides each, S00 to S33, with two or three replicates per
// slide and 5 to 40 cells per replicate. The fixed seed repeats the same cells on every run with
// one standard library. Another library may draw different values from these distributions, which
// does not matter, because the expected numbers are computed from the file that was written.
FixtureSpec Generated() {
    FixtureSpec spec;
    std::mt19937 rng(20261213);
    std::lognormal_distribution<double> value(2.0, 0.7);
    std::uniform_int_distribution<int> cellsPer(5, 40);
    std::uniform_real_distribution<double> u(0, 1);
    int id = 0;
    for (int dose = 0; dose < 4; ++dose) {
        for (int s = 0; s < 4; ++s) {
            // Found recognises a slide row by this shape, an S and two digits, so both loop counts
            // must stay below ten or Found has to change too.
            const std::string slide = std::string("S") + std::to_string(dose) + std::to_string(s);
            spec.decode.push_back({slide, std::string("D") + std::to_string(dose)});
            const int replicates = 2 + (s % 2);
            for (int r = 0; r < replicates; ++r) {
                const int n = cellsPer(rng);
                for (int i = 0; i < n; ++i) {
                    // The members of a braced list are evaluated left to right, so tail DNA is
                    // drawn before tail length and the sequence of random numbers is fixed.
                    Cell c{++id, slide, std::string("R") + std::to_string(r + 1), value(rng),
                           value(rng) * 10};
                    // Each measurement is dropped by its own draw, so a cell can lack one and
                    // still count for the other.
                    if (u(rng) < 0.05)
                        c.tailDna.reset();
                    if (u(rng) < 0.05)
                        c.tailLength.reset();
                    c.ignored = u(rng) < 0.06;
                    spec.cells.push_back(c);
                }
            }
        }
    }
    return spec;
}

// key -> expected value, for keys such as "IND S01 Tail_DNA SD".
std::map<std::string, double> Expected(const std::filesystem::path& file, double percentile) {
    // The script prints one key and value per line. N counts a slide's cells that are not ignored,
    // even those whose measurement is NULL, while the mean, SD and SEM use only the values
    // present. The percentile index is cut to an integer and clamped: 33.3 percent of 60 values is
    // 19.98, so index 19, the 20th smallest. The printed repr gives back the same double when it
    // is parsed.
    const auto r = testsupport::runPython(R"(
import sqlite3, sys, numpy as np
con = sqlite3.connect(sys.argv[1])
p = float(sys.argv[2])
decode = {}
for slide, dose in con.execute('SELECT Slide, DECODED_SLIDE FROM DECODE'):
    decode.setdefault(dose, []).append(slide)
rows = con.execute("SELECT Slide, Replicate, Tail_DNA, Tail_Length FROM DATA "
                   "WHERE IGNORE_RECORD IS NULL OR IGNORE_RECORD <> 'X'").fetchall()
def out(key, v):
    print(key, repr(float(v)))
for k, name in ((2, 'Tail_DNA'), (3, 'Tail_Length')):
    for dose, slides in decode.items():
        means, pcts = [], []
        for s in slides:
            cells = [row for row in rows if row[0] == s]
            x = np.array([row[k] for row in cells if row[k] is not None], dtype=np.float64)
            out('N %s %s' % (s, name), len(cells))
            m, sd = x.mean(), x.std(ddof=0)
            i = int((np.longdouble('0.01') * np.longdouble(p)) * np.longdouble(len(x)))
            pct = np.sort(x)[min(max(i, 0), len(x) - 1)]
            means.append(m); pcts.append(pct)
            for stat, v in (('Mean', m), ('SD', sd), ('SEM', sd / np.sqrt(len(x))),
                            ('H', sd * sd / m), ('CV', sd / m), ('PCT', pct)):
                out('IND %s %s %s' % (s, name, stat), v)
            medians = []
            for rep in sorted({row[1] for row in cells}):
                y = [row[k] for row in cells if row[1] == rep and row[k] is not None]
                if y:
                    medians.append(np.median(y))
                    out('REP %s %s %s' % (s, name, rep), np.median(y))
            out('RMEAN %s %s' % (s, name), np.mean(medians))
        for label, vals in (('GM', means), ('GP', pcts)):
            y = np.array(vals)
            sd = y.std(ddof=1)
            for stat, v in (('Mean', y.mean()), ('SD', sd), ('SEM', sd / np.sqrt(len(y))),
                            ('H', sd * sd / y.mean()), ('CV', sd / y.mean()), ('n', len(y))):
                out('%s %s %s %s' % (label, dose, name, stat), v)
)",
                                          {file.string(), std::to_string(percentile)});
    // A failed script is only recorded here; the caller's check for an empty map stops the test
    // before anything is compared.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, double> expected;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        // Keys contain blanks themselves, so the value starts after the last one.
        const auto at = line.rfind(' ');
        expected[line.substr(0, at)] = std::stod(line.substr(at + 1));
    }
    return expected;
}

// The grid's numbers under the same keys.
std::map<std::string, double> Found(const SummaryTable& t, const SummaryChoices& c,
                                    const std::string& groupKey) {
    // Walks the rows below the heading and tells their kind from the text in column 1. The group
    // name stands only on the first row of its group and the slide name only on its own row, so
    // both are carried along for the rows that follow.
    std::map<std::string, double> found;
    const SummaryGrid& g = t.grid;
    const int k = c.IndividualCount();
    std::string group, individual;
    // An empty or non-numeric cell makes stod throw, which fails the test instead of comparing a
    // made-up number.
    auto number = [&](int col, int row) { return std::stod(g.Cell(col, row)); };
    for (int row = 1; row < g.RowCount(); ++row) {
        const std::string& c0 = g.Cell(0, row);
        const std::string& c1 = g.Cell(1, row);
        if (!c0.empty() && c0 != "Replicate")
            group = c0;
        // The digit check is needed because the statistic label SEM also has three characters and
        // starts with S.
        const bool slide = c1.size() == 3 && c1[0] == 'S' && std::isdigit((unsigned char)c1[1]);
        if (slide) {
            individual = c1;
            for (std::size_t p = 0; p < c.parameters.size(); ++p) {
                for (int s = 0; s < k; ++s) {
                    // The percentile column is chosen as Median, but its expected value has the
                    // key PCT, since the percentage need not be 50.
                    const std::string stat = c.individualStats[std::size_t(s)] == "Median"
                                                 ? "PCT"
                                                 : c.individualStats[std::size_t(s)];
                    // Columns 0 and 1 hold labels, then each parameter has k columns. With k = 5
                    // the SD of the second parameter is in column 2 + 1 * 5 + 1 = 8.
                    found["IND " + individual + " " + c.parameters[p] + " " + stat] =
                        number(2 + int(p) * k + s, row);
                }
                // The last column holds one cell count for the whole slide, so it is checked under
                // each parameter's key.
                found["N " + individual + " " + c.parameters[p]] = number(g.ColCount() - 1, row);
            }
        } else if (c1.size() > 8 && c1.substr(c1.size() - 8) == ": median") {
            // A replicate without any value for a parameter has an empty cell here and no key from
            // the script. The label loses its last 8 characters: "R1: median" becomes "R1".
            for (std::size_t p = 0; p < c.parameters.size(); ++p)
                if (!g.Cell(2 + int(p) * k, row).empty())
                    found["REP " + individual + " " + c.parameters[p] + " " +
                          c1.substr(0, c1.size() - 8)] = number(2 + int(p) * k, row);
        } else if (c1 == "mean") {
            // Lower-case "mean" is the mean of the replicate medians; the group statistic is
            // spelled "Mean" and falls into the last branch.
            for (std::size_t p = 0; p < c.parameters.size(); ++p)
                found["RMEAN " + individual + " " + c.parameters[p]] = number(2 + int(p) * k, row);
        } else if (!c1.empty()) {
            // Group statistics, n included, stand in the first column of each parameter.
            for (std::size_t p = 0; p < c.parameters.size(); ++p)
                found[groupKey + " " + group + " " + c.parameters[p] + " " + c1] =
                    number(2 + int(p) * k, row);
        }
    }
    return found;
}

TEST(SummaryNumpy, GeneratedDatabaseAgreesWithNumpy) {
    testsupport::TempDir dir;
    const auto file = dir / "generated.db";
    WriteTables(file, Generated());
    db::Connection connection(file, db::Connection::Mode::ReadOnly);

    struct Case {
        const char* what;
        std::vector<std::string> individualStats;
        bool perSlide;
        const char* groupKey;
    };
    // The group key picks what the group rows summarise: GM the slide means, GP the slide
    // percentiles.
    const Case cases[] = {
        {"mean", {"Mean", "SD", "SEM", "H", "CV"}, true, "GM"},
        {"percentile", {"Median"}, false, "GP"},
    };
    const double percentile = 33.3;
    const auto expected = Expected(file, percentile);
    ASSERT_FALSE(expected.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SummaryChoices choices;
        choices.parameters = {"Tail_DNA", "Tail_Length"};
        choices.individualStats = c.individualStats;
        choices.meanChosen = c.individualStats.front() == "Mean";
        choices.percentile = percentile;
        choices.groupStats = {"SD", "SEM", "H", "CV"};
        choices.perSlide = c.perSlide;
        choices.decimals = 6;
        ReplicateMedians::MedianAnalyser analyser;
        const SummaryTable t = BuildSummaryTable(
            connection, {"DATA", {"D0", "D1", "D2", "D3"}, "Slide", "DATA", choices}, analyser);
        const auto found = Found(t, choices, c.groupKey);
        int compared = 0;
        // Only keys found in the grid are looked up, so a row missing from the grid is not noticed
        // here but by the count below.
        for (const auto& [key, value] : found) {
            const auto it = expected.find(key);
            ASSERT_NE(it, expected.end()) << key;
            // Decimals are cut at 6 places: within 1e-6 of the exact value.
            EXPECT_NEAR(value, it->second, 1.01e-6 + 1e-12 * std::abs(it->second)) << key;
            ++compared;
        }
        // A full table gives 352 keys in the first case: 160 slide statistics, 32 counts, 80
        // replicate medians, 32 means of these and 48 group values. Without the replicate rows it
        // would be 240, below the limit. The percentile case gives 32 + 32 + 48 = 112.
        EXPECT_GT(compared, c.perSlide ? 300 : 100);
    }
}

} // namespace summary_numpy_test
