// The outlier search against numpy (population SD, ddof=0, strict limits)
// on small measurement tables made for each case.
#include "core/charts/connection_chart_database.h"
#include "core/records/outlier_search.h"

#include <gtest/gtest.h>
#include <testsupport/testsupport.h>

#include <cmath>
#include <locale>
#include <optional>
#include <random>
#include <sstream>

using namespace slidebank;
using namespace slidebank::records;

namespace outlier_search_test {

using Values = std::vector<std::optional<double>>;

// DATA (mixed-case layout) with one slide per dataset; ids run from 1 in
// dataset order. SETUP has a slide name list, so datasets are slides.
struct Fixture {
    // The order of the members matters, because they are destroyed from the last to the first: the
    // chart database refers to the connection, and the connection has its file open in the folder.
    testsupport::TempDir dir;
    std::unique_ptr<db::Connection> c;
    std::unique_ptr<ConnectionChartDatabase> chart;

    // Writes the values of dataset 0 as slide S0, those of dataset 1 as S1 and so on. The chart
    // database is made last, when the tables are filled.
    explicit Fixture(const std::vector<Values>& datasets) {
        c = std::make_unique<db::Connection>(dir / "t.qdb", db::Connection::Mode::Create);
        c->Exec("CREATE TABLE SETUP (Session_ID INTEGER, Slidenames MEMO)");
        c->Exec("CREATE TABLE DATA (ID INTEGER PRIMARY KEY, Slide TEXT(255), "
                "Deleted_Record TEXT(1), Reason INTEGER, Tail_DNA DOUBLE)");
        auto insert = c->Prepare("INSERT INTO DATA (ID, Slide, Tail_DNA) VALUES (?, ?, ?)");
        std::int64_t id = 0;
        for (std::size_t d = 0; d < datasets.size(); ++d)
            for (const auto& v : datasets[d]) {
                // One prepared statement serves all rows, so it is reset before each new set of
                // values is bound.
                insert.Reset();
                // A missing value becomes a row too and uses up an id. The ids run on across
                // datasets: after 21 values in S0, the first of S1 is 22.
                insert.BindAll({++id, std::string("S").append(std::to_string(d)),
                                v ? Variant(*v) : Variant()});
                insert.Execute();
            }
        chart = std::make_unique<ConnectionChartDatabase>(*c);
    }

    // The dataset names are built the same way as in the constructor, so datasetCount must be the
    // number of datasets given there. The ids keep the order in which the search lists the cells,
    // and the comparisons depend on it.
    std::vector<std::int64_t> Find(int n, const std::string& parameter = "Tail_DNA",
                                   std::size_t datasetCount = 0) const {
        OutlierRequest r;
        r.dataTable = "DATA";
        r.parameter = parameter;
        r.multiplier = n;
        for (std::size_t d = 0; d < datasetCount; ++d)
            r.datasets.push_back(std::string("S").append(std::to_string(d)));
        std::vector<std::int64_t> ids;
        for (const auto& cell : FindOutliers(*chart, r).cells)
            ids.push_back(cell.key);
        return ids;
    }
};

struct OracleCase {
    const char* what;
    std::vector<Values> datasets;
    int n;
};

// numpy's answer for each case, in one run: the ids (numbered as the
// fixture numbers them) of the values strictly outside mean -/+ n *
// std(ddof=0) of their own dataset, missing values left out.
std::vector<std::vector<std::int64_t>> NumpyOutliers(const std::vector<OracleCase>& cases) {
    std::ostringstream data;
    // 17 significant digits bring a double back exactly, so numpy judges the same values as the
    // search and not rounded ones.
    data.precision(17);
    data << "[";
    // Writes the cases as a Python literal, where trailing commas are allowed and a missing value
    // is None. The first case becomes (2, [[1,2,3,4,100,],]), inside the outer list.
    for (const auto& c : cases) {
        data << "(" << c.n << ", [";
        for (const auto& d : c.datasets) {
            data << "[";
            for (const auto& v : d) {
                if (v)
                    data << *v << ",";
                else
                    data << "None,";
            }
            data << "],";
        }
        data << "]),";
    }
    data << "]";
    // The script prints a line for every case, a blank one if nothing lies outside. Its counter i
    // also moves on at None, as the ids of the fixture do.
    const std::string script =
        "import numpy as np\n"
        "for n, data in " +
        data.str() +
        ":\n"
        "    i, out = 0, []\n"
        "    for d in data:\n"
        "        x = np.array([v for v in d if v is not None], dtype=float)\n"
        "        m, s = (x.mean(), x.std(ddof=0)) if len(x) else (0, 0)\n"
        "        for v in d:\n"
        "            i += 1\n"
        "            if v is not None and (v > m + n * s or v < m - n * s):\n"
        "                out.append(str(i))\n"
        "    print(' '.join(out))\n";
    const auto r = testsupport::run({testsupport::python(), "-c", script});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::vector<std::int64_t>> all;
    std::istringstream lines(r.out);
    // A blank line must still add an empty list, or the answers would no longer line up with the
    // cases. If the script fails there are fewer lines, which the caller notices by the size.
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        all.emplace_back();
        for (std::int64_t id; in >> id;)
            all.back().push_back(id);
    }
    return all;
}

// Parentheses pick the constructor with a count and a value: Repeat(10, 20) is twenty 10s. The
// count must not be negative, since the cast would turn it into a huge size.
Values Repeat(double v, int count) {
    return Values(static_cast<std::size_t>(count), v);
}

Values Join(Values a, const Values& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Changes nothing but the decimal point, so that a difference in the results can only come from
// the comma.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(OutlierLimits, StrictLimitsAtNPopulationDeviationsFromTheMean) {
    // The squared distances from 22 add up to 7610; divided by 5 that is 1522, whose root is
    // 39.0128. The upper limit is 22 + 2 * 39.0128 = 100.0256, so 100 stays just inside.
    const auto five = ComputeLimits({1, 2, 3, 4, 100}, 2);
    EXPECT_DOUBLE_EQ(five.mean, 22);
    EXPECT_NEAR(five.sd, 39.0128, 1e-4);
    EXPECT_NEAR(five.upper, 100.0256, 1e-4);
    EXPECT_FALSE(IsOutlier(100, five));
    // A single value has no spread, so both limits fall on the value itself. A comparison that let
    // equality count would report it.
    const auto one = ComputeLimits({5}, 3);
    EXPECT_EQ(one.sd, 0);
    EXPECT_EQ(one.upper, 5);
    EXPECT_FALSE(IsOutlier(5, one)) << "limits are strict";
    EXPECT_EQ(ComputeLimits({}, 3).count, 0u);
}

TEST(FindOutliers, AgreesWithNumpy) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    // A fixed seed repeats the same values in each run. Standard libraries may draw different
    // ones, which does no harm because both sides get the same list.
    std::mt19937 rng(7);
    std::normal_distribution<double> normal(20, 4);
    Values spread;
    for (int i = 0; i < 300; ++i)
        spread.push_back(normal(rng));
    // In the two-dataset case the ids 21 and 42 are found only because each dataset has its own
    // limits: pooled, the mean is about 54 and the SD about 44, and nothing lies beyond 3 SD. In
    // the case with missing values the 40 has id 22, as the gap before it counts.
    const std::vector<OracleCase> cases = {
        {"1..4 and 100 at 2 SD", {{1, 2, 3, 4, 100}}, 2},
        {"1..4 and 100 at 3 SD", {{1, 2, 3, 4, 100}}, 3},
        {"twenty 10s and a 40", {Join(Repeat(10, 20), {40})}, 3},
        {"one value", {{7.5}}, 2},
        {"two datasets judged apart", {Join(Repeat(10, 20), {40}), Join(Repeat(100, 20), {40})}, 3},
        {"missing values are missing", {Join(Repeat(10, 20), {std::nullopt, 40, std::nullopt})}, 3},
        {"a dataset without values", {{std::nullopt, std::nullopt}, {1, 1, 1, 9}}, 2},
        {"spread at 2 SD", {spread}, 2},
        {"spread at 3 SD", {spread}, 3},
    };
    const auto expected = NumpyOutliers(cases);
    ASSERT_EQ(expected.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Fixture f(cases[i].datasets);
        EXPECT_EQ(f.Find(cases[i].n, "Tail_DNA", cases[i].datasets.size()), expected[i])
            << cases[i].what;
    }
    // These two check numpy's answers themselves, so that two equally empty results cannot pass
    // for agreement. For the twenty 10s the mean is 11.43 and the SD 6.39, which puts the upper
    // limit at about 30.6.
    EXPECT_EQ(expected[2], (std::vector<std::int64_t>{21}))
        << "twenty 10s: the 40 lies beyond 3 SD";
    EXPECT_TRUE(expected[0].empty()) << "one far value among five stays inside 2 SD";
}

TEST(FindOutliers, TwoSdListsAtLeastTheThreeSdCells) {
    std::mt19937 rng(11);
    // The long upper tail of a lognormal distribution supplies cells beyond 3 SD. Without them the
    // loop at the end would check nothing, hence the assertion before it.
    std::lognormal_distribution<double> tail(1.0, 0.8);
    Values values;
    for (int i = 0; i < 500; ++i)
        values.push_back(tail(rng));
    Fixture f({values});
    const auto two = f.Find(2, "Tail_DNA", 1);
    const auto three = f.Find(3, "Tail_DNA", 1);
    ASSERT_FALSE(three.empty());
    EXPECT_GT(two.size(), three.size());
    for (auto id : three)
        EXPECT_NE(std::find(two.begin(), two.end(), id), two.end()) << id;
}

TEST(FindOutliers, ExcludedCellsAndUnknownParametersTakeNoPart) {
    Fixture f({Join(Repeat(10, 20), {40})});
    // An excluded far value would widen the limits and hide the 40.
    f.c->Exec("INSERT INTO DATA (ID, Slide, Deleted_Record, Tail_DNA) VALUES (99, 'S0', 'X', "
              "100000)");
    // If the excluded row counted, the mean would rise to about 4556 and the upper limit to about
    // 67000, and 99 would be listed instead of 21.
    EXPECT_EQ(f.Find(3, "Tail_DNA", 1), (std::vector<std::int64_t>{21}));
    EXPECT_TRUE(f.Find(3, "No_Such_Field", 1).empty());
}

TEST(FindOutliers, DecimalCommaLocaleFindsTheSameCells) {
    Fixture f({Join(Repeat(10.5, 20), {40.25}), Join(Repeat(0.5, 30), {0.75, 9.5})});
    const auto plain = f.Find(3, "Tail_DNA", 2);
    // Streams made from here on write and read numbers with a comma. The locale owns the facet and
    // deletes it. The old locale is put back before the expectations, so that their messages and
    // the later tests are not affected.
    const std::locale before =
        std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    const auto comma = f.Find(3, "Tail_DNA", 2);
    std::locale::global(before);
    EXPECT_EQ(comma, plain);
    // S0 takes the ids 1 to 21. In S1 the thirty 0.5s are 22 to 51 and 0.75 is 52, so 9.5 is 53.
    EXPECT_EQ(plain, (std::vector<std::int64_t>{21, 53}));
}

TEST(OutlierCaption, NamesParameterCriterionFileAndDatasets) {
    EXPECT_EQ(OutlierCaption("Tail_Length", 3, "assay.qdb", {"Dose 1", "Dose 2"}),
              "Tail_Length Outliers (3 SDs) : assay.qdb;Dose 1;Dose 2");
}

} // namespace outlier_search_test
