// Excluding cells by their key in one transaction, on generated databases
// of both layouts, judged by the sqlite3 shell.
#include "core/db/db_error.h"
#include "core/records/data_exclusion.h"
#include "records_fixture.h"

#include <gtest/gtest.h>

using namespace slidebank::records;
using recordstest::OpenSample;
using recordstest::When;

namespace data_exclusion_test {

// DATA ids with gaps (3 and 8 gone), DATA_AUDIT ending at id 4.
const char* kGapsAndFourAudits = "delete from DATA where ID in (3, 8);"
                                 "delete from DATA_AUDIT;"
                                 "insert into DATA_AUDIT (Data_ID, Action) values (1, 'a'), "
                                 "(2, 'a'), (3, 'a'), (4, 'a');"
                                 "update DATA set Deleted_Record = null, Reason = null;";

// The parameter and the multiplier come back in the audit text, here as "Tail_DNA Outlier (3 SD)";
// the tests compare that text literally.
ExclusionRequest Cells(std::vector<std::int64_t> cells) {
    ExclusionRequest r;
    r.parameter = "Tail_DNA";
    r.multiplier = 3;
    r.cells = std::move(cells);
    r.user = "D1\\u1";
    r.now = When();
    return r;
}

// Puts the rows of the three tables that an exclusion writes to into one text, so that comparing
// two dumps shows a change in any column.
std::string Dump(const OpenSample& s) {
    return s.Sql("select * from DATA; select * from DATA_AUDIT; select * from SETUP;");
}

TEST(ExcludeCells, MarksExactlyTheKeyedRowsAndAudits) {
    TARVINE_REQUIRE_TOOL("sqlite3");
    // A second database is open at the same time, to show that the exclusion writes only to the
    // one it is given.
    OpenSample other;
    OpenSample s({}, kGapsAndFourAudits);
    const std::string otherBefore = Dump(other);
    const std::string checksums = s.Sql("select ID, CHECKSUM from DATA order by ID");
    const std::string sessions = s.Sql("select count(*) from SETUP");
    const auto layout = FindExclusionLayout({"ID", "Deleted_Record", "Reason"});
    ASSERT_TRUE(layout);
    // The audit ids end at 4, so the cells 7 and 9 get the audit rows 5 and 6. Each DATA row keeps
    // its audit id in Reason, and each audit row names its cell in Cell_ID, so the two can be
    // followed both ways.
    ExcludeCells(s.db, *layout, Cells({7, 9}));
    EXPECT_EQ(s.Sql("select ID, Deleted_Record, Reason from DATA where Deleted_Record is not null"),
              "7|X|5\n9|X|6\n");
    EXPECT_EQ(s.Sql("select Data_ID, Action, Reason, Cell_ID from DATA_AUDIT where Data_ID > 4"),
              "5|Cell Excluded|Tail_DNA Outlier (3 SD)|7\n"
              "6|Cell Excluded|Tail_DNA Outlier (3 SD)|9\n");
    // The whole request adds one session row, not one for each cell. stoi stops at the newline
    // that ends the shell's answer.
    EXPECT_EQ(s.Sql("select count(*) from SETUP"), std::to_string(std::stoi(sessions) + 1) + "\n");
    EXPECT_EQ(s.Sql("select Session_Action, UserName from SETUP order by rowid desc limit 1"),
              "DATA EXCLUSION|D1\\u1\n");
    EXPECT_EQ(s.Sql("select ID, CHECKSUM from DATA order by ID"), checksums)
        << "record checksums stay as they were";
    EXPECT_TRUE(s.db.Modified);
    EXPECT_EQ(Dump(other), otherBefore) << "the other database is untouched";
    // This asks the engine's own table and not the shell, so it fails if the engine still holds
    // the rows from before the exclusion.
    EXPECT_EQ(s.db.GetLastRecordInteger("DATA_AUDIT", "Data_ID"), 6) << "cursors re-read";
}

TEST(ExcludeCells, UpperCaseLayout) {
    TARVINE_REQUIRE_TOOL("sqlite3");
    slidebank::sample::SampleOptions o;
    o.layout = slidebank::sample::Layout::UpperCase;
    // The sample may come with excluded cells of its own; clearing them leaves the row marked
    // below as the only one with an X.
    OpenSample s(o, "update DATA set IGNORE_RECORD = null, REASON = null;");
    // coalesce gives 0 for an empty audit table, so the next id can be worked out as last + 1 in
    // either case.
    const std::string lastAudit = s.Sql("select coalesce(max(IDENTIFIER), 0) from DATA_AUDIT");
    const auto layout = FindExclusionLayout({"IDENTIFIER", "IGNORE_RECORD", "REASON"});
    ASSERT_TRUE(layout);
    auto r = Cells({2});
    r.multiplier = 2;
    ExcludeCells(s.db, *layout, r);
    const std::string a = std::to_string(std::stoll(lastAudit) + 1);
    EXPECT_EQ(s.Sql("select IDENTIFIER, IGNORE_RECORD, REASON from DATA where IGNORE_RECORD = 'X'"),
              "2|X|" + a + "\n");
    EXPECT_EQ(s.Sql("select IDENTIFIER, ACTION, REASON, CELL_IDENTIFIER from DATA_AUDIT order by "
                    "rowid desc limit 1"),
              a + "|Cell Excluded|Tail_DNA Outlier (2 SD)|2\n");
    EXPECT_EQ(s.Sql("select SESSION_ACTION from SETUP order by rowid desc limit 1"),
              "DATA EXCLUSION\n");
}

TEST(ExcludeCells, AnyFailureLeavesTheDatabaseAsItWas) {
    TARVINE_REQUIRE_TOOL("sqlite3");
    // In the first case row 7 can already be updated when the trigger refuses row 9, so finished
    // work has to be undone. In the second, key 8 is one of the gaps and names no row, although 7
    // does. In the third the cell itself is fine and the session row is refused.
    struct Case {
        const char* what;
        std::string prepare;
        std::vector<std::int64_t> cells;
    } cases[] = {
        {"engine refuses the second update",
         "create trigger refuse after update on DATA when new.ID = 9 begin "
         "select raise(abort, 'injected'); end;",
         {7, 9}},
        {"a key naming no row", "", {7, 8}},
        {"the session record fails",
         "create trigger refuse before insert on SETUP begin "
         "select raise(abort, 'injected'); end;",
         {7}},
    };
    for (const auto& c : cases) {
        OpenSample s({}, kGapsAndFourAudits + c.prepare);
        dbtest::RunTriggers(*s.db.EngineDatabase());
        // Taken after the open, so that whatever opening writes to the working file does not count
        // as a change.
        const std::string before = Dump(s);
        const int setupRows = s.db.FindTable("SETUP")->RecordCount();
        const auto layout = FindExclusionLayout({"ID", "Deleted_Record"});
        EXPECT_ANY_THROW(ExcludeCells(s.db, *layout, Cells(c.cells))) << c.what;
        EXPECT_EQ(Dump(s), before) << c.what;
        // The row count comes from the engine's table object, which has to return to its old state
        // just like the file.
        EXPECT_EQ(s.db.FindTable("SETUP")->RecordCount(), setupRows) << c.what;
        EXPECT_FALSE(s.db.Modified) << c.what;
    }
}

TEST(ExclusionRefusal, FirstRefusalInTheUsersOrder) {
    // Several reasons can hold at once, and the first one in the order cells, read-only, layout,
    // audit table wins. The first row has all four, and each following row takes away the reason
    // reported before it, until the empty text means no refusal.
    struct Case {
        bool noCells, readOnly, hasLayout, hasAudit;
        std::string expected;
    } cases[] = {
        {true, true, false, false, kNoDataToExclude},
        {false, true, false, false, kRawDataDatabase},
        {false, false, false, false, kNotGlpDatabase},
        {false, false, true, false, kNoAuditTable},
        {false, false, true, true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExclusionRefusal(c.noCells, c.readOnly, c.hasLayout, c.hasAudit), c.expected);
    // An exclusion field is what makes a layout: a key and a reason alone find none. With both
    // spellings present IGNORE_RECORD is chosen, and no key field is needed for that.
    EXPECT_FALSE(FindExclusionLayout({"ID", "Reason"}));
    EXPECT_EQ(FindExclusionLayout({"IGNORE_RECORD", "Deleted_Record"})->excludeField,
              "IGNORE_RECORD");
}

} // namespace data_exclusion_test
