// The two saves of the summary table and its remembered settings, each
// judged by an outside reader: ".xld" bytes by Python, SUMMARY tables by the
// sqlite3 shell, LastSession.ini by configparser.
#include "core/db/database_comp.h"
#include "core/summary/summary_error.h"
#include "core/summary/summary_save.h"
#include "core/summary/summary_settings.h"
#include "core/summary/xld_file.h"
#include "summary_fixture.h"

#include <gtest/gtest.h>
#include <testsupport/testsupport.h>

using namespace slidebank;
using namespace summary_test;
namespace fs = std::filesystem;

namespace summary_save_test {

SummaryChoices MeanAndSd() {
    SummaryChoices c;
    c.parameters = {"Tail_DNA"};
    c.individualStats = {"Mean", "SD"};
    c.groupStats = {"SD"};
    return c;
}

// Runs one statement in the sqlite3 shell and returns its output, one line per row with | between
// the fields. NULL prints as nothing, so an empty field in the expected text can be NULL or an
// empty string.
std::string Sqlite(const fs::path& file, const std::string& sql) {
    const auto r = testsupport::run({"sqlite3", "-separator", "|", file.string(), sql});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

const SummaryHeader kHeader{"DATA : run7.qdb", "HOST\\tester", "2026-12-13 10:20:30"};

// A part holds 256 columns, so 256 still fit in one file, 300 need two and 513 need three. The
// first part keeps the plain name and the later ones add a three-digit number to the stem. A
// missing or different extension becomes .xld.
TEST(XldFile, PartNames) {
    struct Case {
        const char* chosen;
        int columns;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"/d/run.xld", 5, {"/d/run.xld"}},
        {"/d/run", 256, {"/d/run.xld"}},
        {"/d/run.txt", 300, {"/d/run.xld", "/d/run001.xld"}},
        // The whole stem: every part of run.v2 keeps its ".v2".
        {"/d/run.v2.xld", 513, {"/d/run.v2.xld", "/d/run.v2001.xld", "/d/run.v2002.xld"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        for (const auto& p : XldPartNames(c.chosen, c.columns))
            names.push_back(p.string());
        EXPECT_EQ(names, c.names) << c.chosen;
    }
    // 101 parts show the padding at the steps from one digit to two and to three.
    const auto many = XldPartNames("/d/r.xld", 256 * 101);
    ASSERT_EQ(many.size(), 101u);
    EXPECT_EQ(many[9].string(), "/d/r009.xld");
    EXPECT_EQ(many[10].string(), "/d/r010.xld");
    EXPECT_EQ(many[100].string(), "/d/r100.xld");
}

// A grid of 300 columns is split into parts of 256 and 44. Grid column 299 must therefore turn up
// as column 299 - 256 = 43 of the second part, and column 256 as its column 0.
TEST(XldFile, BytesJudgedByPython) {
    testsupport::TempDir dir;
    SummaryGrid grid;
    grid.SetColCount(300);
    grid.SetCell(0, 0, "Group ");
    grid.SetCell(2, 0, "Area: µm");
    grid.SetCell(299, 1, "last");
    grid.SetCell(256, 2, "part two");
    grid.SetRowCount(3);
    const auto parts = XldPartNames(dir / "run.xld", grid.ColCount());
    ASSERT_EQ(WriteXldFiles(grid, parts), 2u);
    // Each cell is followed by a tab, the last one too, so a line has as many tabs as columns.
    // Three rows ending in CR LF split into four pieces, the last one empty. The micro sign must
    // be the single byte B5, not the two bytes it has in UTF-8.
    const auto r = testsupport::runPython(R"(
import sys
a = open(sys.argv[1], 'rb').read()
b = open(sys.argv[2], 'rb').read()
for data, cols in ((a, 256), (b, 44)):
    lines = data.split(b'\r\n')
    assert lines[-1] == b'', 'ends with CR LF'
    assert len(lines) == 4, len(lines)
    for line in lines[:-1]:
        assert line.count(b'\t') == cols and line.endswith(b'\t'), line
        assert b'\n' not in line
assert a.split(b'\t')[2] == b'Area: \xb5m'
assert b.split(b'\r\n')[1].split(b'\t')[43] == b'last'
assert b.split(b'\r\n')[2].split(b'\t')[0] == b'part two'
print('ok')
)",
                                          {parts[0].string(), parts[1].string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "ok\n");

    // The writer does not create a missing folder; it reports that no part was written and does
    // not throw.
    EXPECT_EQ(WriteXldFiles(grid, {dir / "missing" / "a.xld"}), 0u);
}

TEST(SummarySave, TablesReadBySqlite3) {
    testsupport::TempDir dir;
    FixtureSpec spec = ExampleSpec();
    const fs::path file = MakeAssayFile(dir / "run7.qdb", spec);
    {
        // The long field name is needed for the heading cut checked below. Its values are the
        // record IDs, so the expected percentile is easy to tell. The inner block closes this
        // connection before the database object opens the file.
        db::Connection extra(file, db::Connection::Mode::ReadWrite);
        extra.Exec("ALTER TABLE \"DATA\" ADD COLUMN \"TLength_to_HDiam\" DOUBLE");
        extra.Exec("UPDATE \"DATA\" SET \"TLength_to_HDiam\" = \"ID\"");
    }
    db::DatabaseComp db;
    ASSERT_EQ(db.OpenDatabase(file.string(), db.DefaultPassword(), false, false), 1);
    ReplicateMedians::MedianAnalyser analyser;
    SummaryChoices c = MeanAndSd();
    const SummaryTable first = BuildSummaryTable(
        *db.EngineDatabase(), {"DATA", {"D1", "D2"}, "Slide", "DATA", c}, analyser);
    // The first save takes the plain name; the next one finds it in use and gets SUMMARY_2,
    // leaving the first table as it was.
    EXPECT_EQ(SaveSummaryToDatabase(db, first, c, kHeader), "SUMMARY");

    SummaryChoices longNames = c;
    longNames.parameters = {"TLength_to_HDiam"};
    longNames.individualStats = {"Median"};
    longNames.meanChosen = false;
    longNames.percentile = 12.5;
    const SummaryTable second = BuildSummaryTable(
        *db.EngineDatabase(), {"DATA", {"D1", "D2"}, "Slide", "DATA", longNames}, analyser);
    EXPECT_EQ(SaveSummaryToDatabase(db, second, longNames, kHeader), "SUMMARY_2");
    EXPECT_TRUE(db.Modified);
    // Closed before the shell reads the file, so that the output shows what was really stored.
    db.CloseDatabase();

    // The heading "Group " keeps its trailing blank as a field name. The statistics are text
    // fields because they store the grid's formatted numbers. The word notnull is quoted since it
    // is a keyword in SQLite.
    EXPECT_EQ(Sqlite(file, "SELECT name, type, \"notnull\" FROM pragma_table_info('SUMMARY')"),
              "Summ_ID|INTEGER|1\n"
              "Databases|TEXT(1000)|0\n"
              "UserName|TEXT(64)|0\n"
              "Date_Time|DATETIME|0\n"
              "Group |TEXT(64)|0\n"
              "Individual|TEXT(64)|0\n"
              "Notes|TEXT(255)|0\n"
              "Tail_DNA: Mean|TEXT(64)|0\n"
              "Tail_DNA: SD|TEXT(64)|0\n"
              "Hedgehogs|INTEGER|0\n"
              "n|TEXT(64)|0\n");
    // Record 1 carries only the header. Grid row r becomes record r + 1, and two blank records
    // close the table. For D1 the slide means 2 and 6 give the mean 4 and the sample SD sqrt((4 +
    // 4) / 1) = 2.828. D2 has a single slide, where the SD is reported as 0 although n - 1 is 0.
    EXPECT_EQ(Sqlite(file, "SELECT * FROM SUMMARY ORDER BY Summ_ID"),
              "1|DATA : run7.qdb|HOST\\tester|2026-12-13 10:20:30|||||||\n"
              "2||||D1|S1|Raw data|2|0.816||3\n"
              "3|||||S2||6|2||3\n"
              "4||||||||||\n"
              "5|||||Mean||4|||\n"
              "6|||||SD||2.828|||\n"
              "7|||||n||2|||\n"
              "8||||||||||\n"
              "9||||D2|S3|Raw data|10|0||1\n"
              "10||||||||||\n"
              "11|||||Mean||10|||\n"
              "12|||||SD||0|||\n"
              "13|||||n||1|||\n"
              "14||||||||||\n"
              "15||||||||||\n");
    // The heading cut to 31 characters names the same field in both the
    // definition and the records.
    EXPECT_EQ(Sqlite(file, "SELECT \"TLength_to_HDiam: Percentile_12\" FROM SUMMARY_2 "
                           "WHERE Summ_ID = 2"),
              "1\n");
    EXPECT_EQ(Sqlite(file, "SELECT MIN(Summ_ID), MAX(Summ_ID), COUNT(*) FROM SUMMARY_2"),
              "1|15|15\n");
}

TEST(SummarySave, RefusedWithNothingWritten) {
    testsupport::TempDir dir;
    const fs::path file = MakeAssayFile(dir / "a.qdb", ExampleSpec());
    SummaryChoices c = MeanAndSd();
    SummaryTable table;
    table.grid.SetColCount(c.ColumnCount());
    {
        SCOPED_TRACE("headings equal after the cut");
        SummaryChoices clash = c;
        // Both names have 32 characters and differ only in the last, so they are equal once cut to
        // 31.
        clash.parameters = {"A_parameter_with_a_long_name_1_x", "A_parameter_with_a_long_name_1_y"};
        EXPECT_THROW(DefineSummaryFields(clash), SummaryError);
        SummaryChoices notes = c;
        // Collides with the fixed field Notes: field names in SQLite do not depend on case.
        notes.groupHeading = "NOTES";
        EXPECT_THROW(DefineSummaryFields(notes), SummaryError);
        db::DatabaseComp db;
        ASSERT_EQ(db.OpenDatabase(file.string(), db.DefaultPassword(), false, false), 1);
        // Caught by hand, not with EXPECT_THROW, because the message and the caption are checked
        // as well.
        try {
            SaveSummaryToDatabase(db, table, clash, kHeader);
            ADD_FAILURE() << "saved";
        } catch (const SummaryError& e) {
            EXPECT_EQ(std::string(e.what()), kSummaryTableMessage);
            EXPECT_EQ(e.caption(), "Summary Data");
        }
        EXPECT_FALSE(db.TableExists("SUMMARY"));
        EXPECT_FALSE(db.Modified);
    }
    {
        SCOPED_TRACE("the engine refuses the table");
        const fs::path other = MakeAssayFile(dir / "b.qdb", ExampleSpec());
        db::DatabaseComp db;
        ASSERT_EQ(db.OpenDatabase(other.string(), db.DefaultPassword(), false, false), 1);
        // Created straight on the engine's connection, so the database object does not know of it
        // and still picks the name SUMMARY. The engine then refuses the CREATE, and the lists of
        // tables and data sources must be back at their old length.
        db.EngineDatabase()->Exec("CREATE TABLE \"SUMMARY\" (\"x\" INTEGER)");
        const std::size_t tables = db.Tables.size();
        EXPECT_THROW(SaveSummaryToDatabase(db, table, c, kHeader), SummaryError);
        EXPECT_EQ(db.Tables.size(), tables);
        EXPECT_EQ(db.DataSources.size(), tables);
        EXPECT_FALSE(db.Modified);
    }
    {
        SCOPED_TRACE("read-only database");
        db::DatabaseComp db;
        ASSERT_EQ(db.OpenDatabase(file.string(), db.DefaultPassword(), true, false), 1);
        EXPECT_THROW(SaveSummaryToDatabase(db, table, c, kHeader), SummaryError);
        EXPECT_FALSE(db.TableExists("SUMMARY"));
    }
    // Asked of the file itself after the database objects are gone. It covers the first and the
    // third case, which share this file; the pattern would also find a numbered table.
    EXPECT_EQ(Sqlite(file, "SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'SUMMARY%'"), "0\n");
}

TEST(SummarySettings, DefaultsRoundTripAndForeignSections) {
    testsupport::TempDir dir;
    const fs::path file = dir / "settings" / "LastSession.ini";

    // Neither the folder nor the file exists yet, so this reads the defaults, and a missing file
    // is not an error.
    const SummarySettings fresh = ReadSummarySettings(file, {});
    EXPECT_TRUE(fresh.showMean);
    EXPECT_EQ(fresh.percentile, 50);
    EXPECT_EQ(fresh.decimalPlaces, 3);
    const HeadingItems items = ReadHeadingItems(file);
    EXPECT_EQ(items.group, std::vector<std::string>{"Group "});
    EXPECT_EQ(items.individual, std::vector<std::string>{"Individual"});

    fs::create_directories(file.parent_path());
    // Sections that belong to other parts of the program; both writes below must leave them in the
    // file.
    testsupport::writeFile(file,
                           "[Files]\r\nSave Directory=/data\r\n[Most Recent]\r\n1=/a.qdb\r\n");
    SummarySettings s;
    s.showMean = false;
    s.percentile = 12.5;
    s.statSEM = true;
    s.sumCV = true;
    s.decimalPlaces = 5;
    s.reportReplicateMedians = true;
    WriteSummarySettings(file, s);
    WriteHeadingItems(file, {{"Group ", "Dose"}, {"Individual"}});

    // The flags that were not set must come back false, which shows that neighbouring keys are not
    // mixed up. 12.5 has an exact binary form, so comparing the doubles for equality is sound.
    const SummarySettings back = ReadSummarySettings(file, {});
    EXPECT_FALSE(back.showMean);
    EXPECT_EQ(back.percentile, 12.5);
    EXPECT_TRUE(back.statSEM);
    EXPECT_FALSE(back.statSD);
    EXPECT_TRUE(back.sumCV);
    EXPECT_EQ(back.decimalPlaces, 5);
    EXPECT_TRUE(back.reportReplicateMedians);
    EXPECT_FALSE(back.displayHedgehogCounts);
    EXPECT_EQ(ReadHeadingItems(file).group, (std::vector<std::string>{"Group ", "Dose"}));

    // With optionxform set to str the keys must match in case too, and configparser by default
    // rejects a section or key that appears twice. Items holds the count and the entries are
    // numbered from 0, so two headings end at Item1.
    const auto r = testsupport::runPython(R"(
import configparser, sys
c = configparser.ConfigParser()
c.optionxform = str
c.read(sys.argv[1])
print(sorted(c.sections()))
print(c['Files']['Save Directory'], c['Most Recent']['1'])
print(c['Stats']['ShowMean'], c['Stats']['Percentile'], c['Stats']['Decimal Places'], c['Stats']['SEM'])
print(c['SumStats']['CV'], c['SumStats']['ReportReplicateMedians'])
print(c['Group']['Items'], repr(c['Group']['Item1']), c['Individual']['Item0'])
)",
                                          {file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "['Files', 'Group', 'Individual', 'Most Recent', 'Stats', 'SumStats']\n"
                     "/data /a.qdb\n"
                     "0 12.5 5 1\n"
                     "1 1\n"
                     "2 'Dose' Individual\n");
}

} // namespace summary_save_test
