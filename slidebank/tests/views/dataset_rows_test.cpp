/*
 * Checks how the rows of one dataset are picked out of a table and read as numbers or labelled
 * bars, and where a printout's study name comes from. The row tests fill an SQLite file through
 * ChartFixture, narrow a table with NarrowToDataset, and pass the resulting DatasetRows on to
 * ParameterValues or BarRows together with the same database. Column names are taken from the
 * fixture by position, so one test body serves both field layouts. Expected values come from the
 * sqlite3 shell, from the arithmetic behind the cells, or from a second connection to the same
 * file.
 */
#include "chart_fixture.h"

#include "core/charts/connection_chart_database.h"
#include "core/charts/dataset_rows.h"
#include "core/db/connection.h"

#include <testsupport/testsupport.h>

#include <cmath>
#include <sstream>

using namespace slidebank;

namespace dataset_rows_test {

// One run of the suite: the layout the fixture builds, and the text that ends the test's name.
struct LayoutCase {
    FieldLayout layout;
    const char* name;
};

class DatasetRowsTest : public ::testing::TestWithParam<LayoutCase> {
protected:
    testsupport::TempDir dir;
    // Built from dir, so it has to stay declared after it: members are initialised in declaration
    // order.
    std::filesystem::path file = dir / "assay.qdb";

    // The leading cells run downwards in id (index 0 is 40, index 5 is 35), so key order in a
    // result has to come from the query and not from the order of insertion.
    std::vector<CellRow> cells() {
        auto c = FortyAndTenCells();
        c[0].ignored = true;         // id 40 of slide A
        c[5].tailDna = std::nullopt; // id 35: a missing measurement
        return c;
    }
};

// The sqlite3 shell's answer to one query, one line per row.
std::vector<std::string> ShellRows(const std::filesystem::path& file, const std::string& sql) {
    // Opened read-only because the fixture still holds the same file. A NULL would come back as an
    // empty line, which is why the caller's query turns it into a word.
    const auto r = testsupport::run({"sqlite3", "-readonly", file.string(), sql});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> out;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

TEST_P(DatasetRowsTest, ParameterValuesAreTheDatasetRowsInKeyOrderWithoutIgnoredOnes) {
    TARVINE_REQUIRE_TOOL("sqlite3");
    ChartFixture db(file, GetParam().layout, cells());
    const auto& n = db.names();
    const DatasetRows rows = NarrowToDataset(db, "DATA", n[2], std::vector<std::string>{"A"});
    const std::vector<double> values = ParameterValues(db, rows, n[3]);

    // The IS NULL arm is needed: in SQL a NULL flag compared with 'X' gives NULL, not true, and
    // those rows would drop out.
    const auto expected = ShellRows(file, "SELECT coalesce(" + n[3] + ", 'null') FROM DATA WHERE " +
                                              n[2] + " = 'A' AND (" + n[4] + " IS NULL OR " + n[4] +
                                              " <> 'X') ORDER BY " + n[0]);
    ASSERT_EQ(values.size(), expected.size());
    // Forty cells of slide A less the ignored id 40. The cell without a measurement still counts
    // and arrives as NaN.
    ASSERT_EQ(values.size(), 39u);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (expected[i] == "null")
            EXPECT_TRUE(std::isnan(values[i])) << i;
        else
            EXPECT_DOUBLE_EQ(values[i], std::stod(expected[i])) << i;
    }
}

TEST_P(DatasetRowsTest, BarRowsAreLabelledByKeyOrByName) {
    ChartFixture db(file, GetParam().layout, cells());
    const auto& n = db.names();
    const DatasetRows rows = NarrowToDataset(db, "DATA", n[2], std::vector<std::string>{"B"});
    const auto byKey = BarRows(db, rows, n[3], n[0]);
    const auto byName = BarRows(db, rows, n[3], n[1]);
    ASSERT_EQ(byKey.size(), 10u);
    ASSERT_EQ(byName.size(), 10u);
    // 41 % 17 is 7, so the first bar is 7.5 high; for id 50 the remainder is 16 and the bar 16.5.
    EXPECT_EQ(byKey.front(), (BarRow{"41", (41 % 17) + 0.5}));
    EXPECT_EQ(byName.back(), (BarRow{"cell50", (50 % 17) + 0.5}));

    // Every row when no values are given (no filter at all, so the ignored
    // cell too), the missing measurement kept in its place without a value.
    const auto all = BarRows(db, NarrowToDataset(db, "DATA", n[2], std::nullopt), n[3], n[0]);
    ASSERT_EQ(all.size(), 50u);
    // With ids 1 to 50 in key order, index 34 holds id 35.
    EXPECT_EQ(all[34], (BarRow{"35", std::nullopt}));
}

TEST_P(DatasetRowsTest, AFieldTheTableLacksIsRefused) {
    ChartFixture db(file, GetParam().layout, cells());
    const DatasetRows rows = NarrowToDataset(db, "DATA", db.names()[2], std::nullopt);
    // A quoted name that is no column would read as a text constant: it must
    // never reach the query.
    EXPECT_THROW(ParameterValues(db, rows, "No_Such_Field"), DatasetError);
    // The label field is checked like the parameter field. Its embedded quote would close a quoted
    // identifier, and the table check below shows that the DROP did not run.
    EXPECT_THROW(BarRows(db, rows, db.names()[3], "Label\"; DROP TABLE DATA; --"), DatasetError);
    EXPECT_TRUE(db.hasTable("DATA"));
}

TEST_P(DatasetRowsTest, ADatasetValueIsBoundNeverSpliced) {
    ChartFixture db(file, GetParam().layout, {{1, "O'Brien", "O'Brien", 2.5, 1.0}});
    const auto& n = db.names();
    // Both values hold an apostrophe that would end a text literal. Bound as parameters, the first
    // finds its one cell and the second matches nothing.
    const DatasetRows rows =
        NarrowToDataset(db, "DATA", n[2], std::vector<std::string>{"O'Brien", "x' OR 1=1 --"});
    EXPECT_EQ(ParameterValues(db, rows, n[3]), std::vector<double>{2.5});
}

TEST_P(DatasetRowsTest, PrintHeaderStudyComesFromTheFirstSetupRecord) {
    {
        // The inner scope ends this fixture before its file is removed and built again without a
        // study.
        ChartFixture db(file, GetParam().layout, cells(), "S1");
        EXPECT_EQ(PrintHeaderStudy(db, ""), std::optional<std::string>("S1"));
    }
    std::filesystem::remove(file);
    ChartFixture db(file, GetParam().layout, cells());
    EXPECT_EQ(PrintHeaderStudy(db, "VFractionSetup"), std::nullopt);
    // The current setup table of the pair stands in for a missing SETUP.
    db.exec("CREATE TABLE VFractionSetup (Study_ID TEXT)");
    EXPECT_EQ(PrintHeaderStudy(db, "VFractionSetup"), std::nullopt);
    db.exec("INSERT INTO VFractionSetup VALUES ('V7')");
    EXPECT_EQ(PrintHeaderStudy(db, "VFractionSetup"), std::optional<std::string>("V7"));
    // A setup table without a study field gives no study part.
    db.exec("CREATE TABLE SETUP (Session INTEGER)");
    db.exec("INSERT INTO SETUP VALUES (1)");
    // SETUP takes precedence even here, where it has no study to give and the other table still
    // holds V7.
    EXPECT_EQ(PrintHeaderStudy(db, "VFractionSetup"), std::nullopt);
}

TEST_P(DatasetRowsTest, TheEngineConnectionAnswersAsTheFixtureDoes) {
    std::vector<CellRow> c = cells();
    // An apostrophe in a label, to be compared through both connections in BarRows.
    c[3].name = "O'Brien";
    ChartFixture fixture(file, GetParam().layout, c, "S9");
    const db::Connection connection(file, db::Connection::Mode::ReadOnly);
    const ConnectionChartDatabase engine(connection);
    const auto& n = fixture.names();
    // One pass with a filter and one with no filter at all.
    for (const std::optional<std::vector<std::string>>& values :
         {std::optional<std::vector<std::string>>{{"A"}},
          std::optional<std::vector<std::string>>{}}) {
        const DatasetRows viaEngine = NarrowToDataset(engine, "DATA", n[2], values);
        const DatasetRows viaFixture = NarrowToDataset(fixture, "DATA", n[2], values);
        EXPECT_EQ(viaEngine.fields, viaFixture.fields);
        const auto a = ParameterValues(engine, viaEngine, n[3]);
        const auto b = ParameterValues(fixture, viaFixture, n[3]);
        ASSERT_EQ(a.size(), b.size());
        // NaN is unequal to itself, so two missing values have to be matched separately.
        for (std::size_t i = 0; i < a.size(); ++i)
            EXPECT_TRUE(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))) << i;
        EXPECT_EQ(BarRows(engine, viaEngine, n[3], n[1]), BarRows(fixture, viaFixture, n[3], n[1]));
    }
    EXPECT_EQ(PrintHeaderStudy(engine, ""), std::optional<std::string>("S9"));
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, DatasetRowsTest,
                         ::testing::Values(LayoutCase{FieldLayout::Current, "Current"},
                                           LayoutCase{FieldLayout::Older, "Older"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace dataset_rows_test
