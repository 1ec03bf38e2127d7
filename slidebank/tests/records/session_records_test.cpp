// Session and system audit records on generated databases of both layouts,
// read back through the sqlite3 shell.
#include "core/records/session_records.h"
#include "records_fixture.h"

#include <gtest/gtest.h>

using namespace slidebank::records;
using recordstest::OpenSample;
using recordstest::When;
using slidebank::sample::Layout;

namespace session_records_test {

slidebank::sample::SampleOptions Upper() {
    slidebank::sample::SampleOptions o;
    o.layout = Layout::UpperCase;
    return o;
}

// An empty table has no last key to count on from and no last row to carry a list from, so the key
// starts at 1 and the list stays null.
TEST(SessionRecord, EmptySetupGetsKeyOneAndNoCarriedList) {
    TARVINE_REQUIRE_TOOL("sqlite3");
    OpenSample s({}, "delete from SETUP;");
    ASSERT_TRUE(AddSessionRecord(s.db, "DECODING", "D1\\u1", When()));
    EXPECT_EQ(s.Sql("select Session_ID, UserName, Start_DateTime, Session_Action, "
                    "coalesce(Decoded_Doses, 'null') from SETUP"),
              "1|D1\\u1|2026-03-07 09:05:04|DECODING|null\n");
}

TEST(SessionRecord, ActionChoosesTheCarriedColumn) {
    TARVINE_REQUIRE_TOOL("sqlite3");
    // The carried column is Slidenames for exactly "COPYING" and "MERGING DATABASES", and
    // Decoded_Doses for the other actions here. The text is compared whole and with case: file
    // names after the action, or "copying" in small letters, lead to Decoded_Doses. The column not
    // chosen stays null.
    struct Case {
        std::string action;
        std::string carried;
    } cases[] = {{"COPYING", "A;B|null"},
                 {"MERGING DATABASES", "A;B|null"},
                 {"MERGING DATABASES - a.qdb;b.qdb", "null|Dose 1;Dose 2"},
                 {"DATA EXCLUSION", "null|Dose 1;Dose 2"},
                 {"copying", "null|Dose 1;Dose 2"}};
    // The last row gets both lists, so that the new row shows which one was taken.
    OpenSample s({}, "update SETUP set Slidenames = 'A;B', Decoded_Doses = 'Dose 1;Dose 2' "
                     "where rowid = (select max(rowid) from SETUP);");
    // One key serves all cases, because each added row is deleted again before the next case.
    const std::string key =
        std::to_string(std::stoll(s.Sql("select max(Session_ID) from SETUP")) + 1);
    for (const auto& c : cases) {
        ASSERT_TRUE(AddSessionRecord(s.db, c.action, "u", When()));
        EXPECT_EQ(s.Sql("select Session_ID, Session_Action, coalesce(Slidenames, 'null'), "
                        "coalesce(Decoded_Doses, 'null') from SETUP order by rowid desc limit 1"),
                  key + "|" + c.action + "|" + c.carried + "\n")
            << c.action;
        // Back to the prepared last row for the next case.
        s.db.EngineDatabase()->Exec("DELETE FROM SETUP WHERE Session_ID = " + key);
        // The DELETE went to the engine directly, past the table object. Without re-reading, the
        // next record could be built on a row that is gone.
        s.db.FindTable("SETUP")->Refresh();
    }
}

TEST(SessionRecord, UpperCaseLayoutAndTakenKey) {
    TARVINE_REQUIRE_TOOL("sqlite3");
    // The last row's key is not the largest: last + 1 is taken.
    OpenSample s(Upper(), "insert into SETUP (IDENTIFIER) values (40);"
                          "insert into SETUP (IDENTIFIER, SLIDENAMES) values (39, 'A;B');");
    // The last row has key 39, and 40 is taken, so the first record gets 41. The second follows on
    // from that row and gets 42, and it takes 'A;B' from the first record, which carried it on.
    ASSERT_TRUE(AddSessionRecord(s.db, "COPYING", "u", When()));
    ASSERT_TRUE(AddSessionRecord(s.db, "COPYING", "u", When()));
    EXPECT_EQ(s.Sql("select IDENTIFIER, SESSION_ACTION, SLIDENAMES from SETUP order by rowid "
                    "desc limit 2"),
              "42|COPYING|A;B\n41|COPYING|A;B\n");
}

TEST(SessionRecord, WithoutSetupOrKeyNothingIsWritten) {
    TARVINE_REQUIRE_TOOL("sqlite3");
    {
        // Without the table the answer is false and not an exception. The block closes this
        // database before the next one is opened.
        OpenSample s({}, "drop table SETUP;");
        EXPECT_FALSE(AddSessionRecord(s.db, "DECODING", "u", When()));
    }
    // The table is there but has no column known as its key. The count afterwards shows that no
    // row without a key was left behind.
    OpenSample s({}, "alter table SETUP rename column Session_ID to Other_ID;");
    const std::string before = s.Sql("select count(*) from SETUP");
    EXPECT_FALSE(AddSessionRecord(s.db, "DECODING", "u", When()));
    EXPECT_EQ(s.Sql("select count(*) from SETUP"), before);
}

TEST(SystemAuditRecord, CountPlusOneUnlessTakenAndExactText) {
    TARVINE_REQUIRE_TOOL("sqlite3");
    // There are three rows, so count + 1 is 4. That id is taken, and the record gets 5.
    OpenSample s({}, "delete from SYSTEM_AUDIT; insert into SYSTEM_AUDIT (System_ID) values (1);"
                     "insert into SYSTEM_AUDIT (System_ID) values (2);"
                     "insert into SYSTEM_AUDIT (System_ID) values (4);");
    ASSERT_TRUE(AddSystemAuditRecord(s.db, "D1\\u1", When()));
    // The text holds tabs and line ends, which would break up the shell's answer, so it is
    // compared as hex, in capitals as SQLite's hex() writes it. The four backslashes in the script
    // are two for Python and one in the text. Each of the three lines ends with \r\n, the last one
    // too.
    EXPECT_EQ(
        s.Sql("select System_ID, hex(Data_Audit) from SYSTEM_AUDIT where System_ID > 4"),
        "5|" +
            testsupport::run({"/usr/bin/python3", "-c",
                              "import sys; sys.stdout.write(b'Decoded by:\\tD1\\\\u1\\r\\n"
                              "Date:\\t2026-03-07\\r\\nTime:\\t09:05:04\\r\\n'.hex().upper())"})
                .out +
            "\n");
    // Three rows holding other ids: count + 1 is free and taken as it is.
    OpenSample t({}, "delete from SYSTEM_AUDIT; insert into SYSTEM_AUDIT (System_ID) values (10);"
                     "insert into SYSTEM_AUDIT (System_ID) values (20);"
                     "insert into SYSTEM_AUDIT (System_ID) values (30);");
    // The new id is 4 although larger ones exist; counting on from the largest would give 31.
    ASSERT_TRUE(AddSystemAuditRecord(t.db, "u", When()));
    EXPECT_EQ(t.Sql("select System_ID from SYSTEM_AUDIT order by rowid desc limit 1"), "4\n");
}

TEST(SystemAuditRecord, NoTableNoRecord) {
    OpenSample s({}, "drop table SYSTEM_AUDIT;");
    EXPECT_FALSE(AddSystemAuditRecord(s.db, "u", When()));
}

} // namespace session_records_test
