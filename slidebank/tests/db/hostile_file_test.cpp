// Assay files are outside input: whatever their schema carries (triggers,
// views, tables a cursor cannot walk, a million rows) the file opens with
// its data, and nothing of the schema runs when the program writes it.
#include "core/db/database_comp.h"
#include "db_test_support.h"

#include <gtest/gtest.h>

using namespace slidebank::db;
using dbtest::FakeSigner;
using dbtest::MakeSample;
using dbtest::RecordingMessages;
using dbtest::Sqlite3;

namespace hostile_file_test {

// Each trigger would leave a trace if it ran: the row counts of DATA, SETUP and DATA_AUDIT are
// taken before the triggers are added and compared again after the program has written and closed
// the file.
TEST(HostileFile, SchemaTriggersNeverRunAndViewsLeaveTheDataShown) {
    TARVINE_REQUIRE_TOOL("sqlite3");
    testsupport::TempDir dir;
    FakeSigner signer;
    const auto path = MakeSample(dir, "t_DECODED.qdb");
    const std::string counts = "SELECT (SELECT count(*) FROM DATA) || ' ' || "
                               "(SELECT count(*) FROM SETUP) || ' ' || "
                               "(SELECT count(*) FROM DATA_AUDIT)";
    // The output has the form "40 3 90" plus a newline, which is why the comparisons below add or
    // keep a trailing newline.
    const std::string before = Sqlite3(path, counts);
    // The edits further down hit these triggers: updating DATA would empty SETUP, updating SETUP
    // would abort with 'refused', and inserting into SETUP would empty DATA.
    Sqlite3(path, "CREATE TRIGGER wipe_setup AFTER UPDATE ON DATA BEGIN DELETE FROM SETUP; END;"
                  "CREATE TRIGGER wipe_data BEFORE INSERT ON SETUP BEGIN DELETE FROM DATA; END;"
                  "CREATE TRIGGER refuse BEFORE UPDATE ON SETUP BEGIN "
                  "SELECT RAISE(ABORT, 'refused'); END;"
                  "CREATE VIEW every_cell AS SELECT * FROM DATA JOIN SETUP;"
                  "CREATE TRIGGER through_view INSTEAD OF DELETE ON every_cell BEGIN "
                  "DELETE FROM DATA_AUDIT; END;");
    {
        RecordingMessages messages;
        DatabaseComp db({&signer, nullptr, &messages});
        ASSERT_EQ(db.OpenDatabase(path.string(), "morsand", false), 1);
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_EQ(std::to_string(db.FindTable("DATA")->RecordCount()) + " " +
                      std::to_string(db.FindTable("SETUP")->RecordCount()) + " " +
                      std::to_string(db.FindTable("DATA_AUDIT")->RecordCount()) + "\n",
                  before);
        EXPECT_EQ(db.FindTable("every_cell"), nullptr) << "views are not tables";
        // Position -1 is expected to reach the last record, which the query at the end finds by
        // highest rowid. SETUP is searched by value there instead, because the append makes a
        // newer row the last one.
        db.UpdateRecord("DATA", {"Notes"}, -1, {"looked at"});
        db.UpdateRecord("SETUP", {"Study_ID"}, -1, {"changed"});
        db.AppendRecord("SETUP", {"Session_ID", "Session_Action"}, {"99", "CHECKED"});
        db.SetModified();
        // Closing explicitly, rather than leaving it to the destructor, lets LastCloseError be
        // read while the object still exists.
        db.CloseDatabase();
        EXPECT_TRUE(db.LastCloseError.empty()) << db.LastCloseError;
    }
    EXPECT_EQ(signer.calls, 1);
    // With "40 3 90", the substring starts at the first space; stoi skips that space, reads 3 and
    // stops, giving 4 for the one appended row. The expected text is then "40 4 90".
    const std::string setupRows = std::to_string(std::stoi(before.substr(before.find(' '))) + 1);
    EXPECT_EQ(Sqlite3(path, counts), before.substr(0, before.find(' ')) + " " + setupRows +
                                         before.substr(before.rfind(' ')));
    EXPECT_EQ(Sqlite3(path, "SELECT Notes FROM DATA ORDER BY rowid DESC LIMIT 1;"
                            "SELECT Study_ID FROM SETUP WHERE Study_ID = 'changed';"),
              "looked at\nchanged\n");
}

TEST(HostileFile, TablesWithoutRowIdentityAreLeftOutAndTheRestOpens) {
    TARVINE_REQUIRE_TOOL("sqlite3");
    testsupport::TempDir dir;
    const auto path = MakeSample(dir, "w.qdb");
    // A declared column called ROWID hides SQLite's built-in name. The unknown table has to be
    // created with rtree first, since SQLite refuses an unregistered module; rewriting its schema
    // text afterwards leaves a table whose module cannot be found.
    Sqlite3(path, "CREATE TABLE keyed(k PRIMARY KEY, v) WITHOUT ROWID;"
                  "INSERT INTO keyed VALUES (1, 'one');"
                  "CREATE VIRTUAL TABLE notes USING fts5(t);"
                  "INSERT INTO notes VALUES ('hello');"
                  "CREATE TABLE hides(\"ROWID\" TEXT, a);"
                  "INSERT INTO hides VALUES ('x', 1);"
                  "CREATE VIRTUAL TABLE unknown USING rtree(id, a, b);"
                  "PRAGMA writable_schema = ON;"
                  "UPDATE sqlite_schema SET sql = 'CREATE VIRTUAL TABLE unknown USING "
                  "nomodule(a)' WHERE name = 'unknown';");
    for (bool readOnly : {true, false}) {
        RecordingMessages messages;
        DatabaseComp db({nullptr, nullptr, &messages});
        ASSERT_EQ(db.OpenDatabase(path.string(), "morsand", readOnly), 1);
        // All four tables must share a single message, and the check also guards the index below.
        ASSERT_EQ(messages.shown.size(), 1u);
        const std::string& text = messages.shown[0].text;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(text.rfind("These tables have no row identity and cannot be shown: ", 0), 0u)
            << text;
        // The quotes are part of the search, so a longer name such as notes_data cannot pass for
        // notes.
        for (const char* name : {"'hides'", "'keyed'", "'notes'", "'unknown'"})
            EXPECT_NE(text.find(name), std::string::npos) << name << " in " << text;
        EXPECT_EQ(messages.shown[0].caption, "Open Database");
        for (const char* name : {"keyed", "notes", "hides", "unknown"})
            EXPECT_EQ(db.FindTable(name), nullptr) << name;
        ASSERT_NE(db.FindTable("DATA"), nullptr);
        EXPECT_GT(db.FindTable("DATA")->RecordCount(), 0);
        EXPECT_EQ(db.DataTables, (std::vector<std::string>{"Data", "DATA"}));
    }
}

TEST(HostileFile, AMillionRowsOpen) {
    TARVINE_REQUIRE_TOOL("sqlite3");
    testsupport::TempDir dir;
    const auto path = MakeSample(dir, "m.qdb");
    // IDs run from 1000001 to 2000000, on top of the sample's own rows. The DetailList ID of
    // 4000000000 exceeds the signed 32-bit maximum of 2147483647, and the file must still open.
    Sqlite3(path, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                  "WHERE i < 1000000) INSERT INTO DATA (ID, Slide) SELECT 1000000 + i, 'S' "
                  "FROM n;"
                  "UPDATE DetailList SET ID = 4000000000;");
    const int rows = std::stoi(Sqlite3(path, "SELECT count(*) FROM DATA"));
    ASSERT_GT(rows, 1000000);
    DatabaseComp db;
    ASSERT_EQ(db.OpenDatabase(path.string(), "morsand", true), 1);
    EXPECT_EQ(db.FindTable("DATA")->RecordCount(), rows);
    db.FindTable("DATA")->Last();
    // The row inserted last has i = 1000000, hence ID 2000000; reaching it shows that the cursor
    // gets to the true end of the table.
    EXPECT_EQ(db.FindTable("DATA")->FieldText("ID"), "2000000");
    EXPECT_EQ(db.DataTables.size(), 2u);
}

} // namespace hostile_file_test
