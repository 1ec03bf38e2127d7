/*
 * Decodes raw slide databases into copies and reads the results back with the sqlite3 shell, which
 * does not depend on the code under test. The path is the same in most tests: open the raw file
 * read-only, make its copy, prepare the copy's setup tables, then write the decoding. The
 * preparation has to come first, because the dose list is stored in a column it provides. Further
 * tests cover the choice of the session record that holds the coded names, the order of the dose
 * list, and a decode killed halfway. Throughout, the raw file must stay byte for byte as it was.
 */
#include "core/db/db_error.h"
#include "core/db/working_folders.h"
#include "core/decode/coded_names.h"
#include "core/decode/decode_copy.h"
#include "core/decode/decode_writer.h"
#include "db_test_support.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace decodetest {

namespace fs = std::filesystem;
using slidebank::db::DatabaseComp;
using slidebank::decode::Decoding;

// A fixed time lets the tests compare whole stored texts. Its one-digit parts show the zero
// padding: 9, 5 and 4 are stored as 09:05:04.
slidebank::DateTime DecodeMoment() {
    return {2026, 3, 7, 9, 5, 4};
}

// A raw database opened as the open road opens it, its decoded copy made
// and opened for writing.
struct DecodeFixture {
    // The order matters: the raw bytes are read before anything opens the file, and the copy must
    // be finished before it can be opened for writing. The checks are EXPECT because GoogleTest's
    // ASSERT macros return from the function, which a constructor does not allow.
    explicit DecodeFixture(const fs::path& rawFile) : raw(rawFile) {
        rawBytes = testsupport::readFile(raw);
        EXPECT_EQ(rawDb.OpenDatabase(raw.string(), rawDb.DefaultPassword(), true, false), 1);
        slidebank::decode::DecodeCopy(rawDb, copy).Finish(nullptr);
        EXPECT_EQ(copyDb.OpenDatabase(copy.string(), copyDb.DefaultPassword(), false, false), 1);
    }
    // What the sqlite3 shell reads in the copy's working file.
    std::string Sql(const std::string& query) const {
        // While copyDb is open its changes are in the working file, not yet in the copy itself.
        // After CloseDatabase the tests query the copy's own path instead.
        return dbtest::Sqlite3(copyDb.WorkingFile(), query);
    }
    // The two lists are matched by position: the first dose belongs to the first coded name, and
    // so on. The field is the name of the slide column, which differs between database layouts.
    Decoding Decode(std::vector<std::string> coded, std::vector<std::string> doses,
                    const std::string& field = "Slide") const {
        return {field, std::move(coded), std::move(doses), "D1\\u1", DecodeMoment()};
    }

    // Members are built in this order and destroyed in reverse. The folder must come before the
    // copy path made from it, and the databases come last so that they are closed while the folder
    // still exists.
    testsupport::TempDir dir;
    fs::path raw;
    fs::path copy = dir / "copy_DECODED.qdb";
    std::string rawBytes;
    DatabaseComp rawDb, copyDb;
};

// Three doses give the slides S01 to S03. With decoding switched off, SETUP holds a single scoring
// row and there is no DECODE table yet.
fs::path BlindedSample(const testsupport::TempDir& dir, const std::string& name) {
    slidebank::sample::SampleOptions o;
    o.doses = {"a", "b", "c"};
    o.decoded = false;
    return dbtest::MakeSample(dir, name, o);
}

TEST(DecodeWriter, BlindedSqliteDatabaseDecodesIntoItsCopy) {
    testsupport::TempDir src;
    DecodeFixture f(BlindedSample(src, "Study_RAW.qdb"));
    const auto prepared = slidebank::decode::PrepareSetupTables(f.copyDb, f.rawDb);
    EXPECT_EQ(prepared.tables, std::vector<std::string>{"SETUP"});
    EXPECT_EQ(f.Sql("SELECT type FROM pragma_table_info('SETUP') WHERE name = 'Decoded_Doses'"),
              "TEXT(5000)\n");
    ASSERT_TRUE(slidebank::decode::WriteDecoding(
        f.copyDb, f.Decode({"S01", "S02", "S03"}, {"10 mg", "Negative Control", "10 mg"})));
    // Closing writes the working file back, so from here on the finished copy is queried rather
    // than the working file.
    f.copyDb.CloseDatabase();

    auto sql = [&](const std::string& q) { return dbtest::Sqlite3(f.copy, q); };
    // The user and the time are stored in the first row alone; the later rows leave both empty.
    EXPECT_EQ(sql("SELECT Decode_ID, UserName, Date_Time, Slide, Decoded_Slide FROM DECODE "
                  "ORDER BY rowid"),
              "1|D1\\u1|2026-03-07 09:05:04|S01|10 mg\n2|||S02|Negative Control\n"
              "3|||S03|10 mg\n");
    EXPECT_EQ(sql("SELECT group_concat(type, ',') FROM pragma_table_info('DECODE')"),
              "INTEGER,TEXT(50),DATETIME,TEXT(64),TEXT(64)\n");
    // The scoring row receives the dose list too, not just the new decoding row. "10 mg" was given
    // for two slides but is listed once.
    EXPECT_EQ(sql("SELECT Session_ID, Session_Action, UserName, Start_DateTime, Decoded_Doses, "
                  "Slidenames FROM SETUP ORDER BY rowid"),
              "1|SCORING|CYTOLAB\\analyst|2024-05-06 09:12:30|10 mg;Negative Control|S01;S02;S03\n"
              "2|DECODING|D1\\u1|2026-03-07 09:05:04|10 mg;Negative Control|\n");
    // Comparing in hex shows the tabs and the carriage return and line feed pairs exactly. The
    // expected side is built by the same shell, so it brings its own closing newline.
    EXPECT_EQ(sql("SELECT System_ID, hex(Data_Audit) FROM SYSTEM_AUDIT WHERE System_ID = 2"),
              "2|" + sql("SELECT hex(CAST('Decoded by:' || char(9) || 'D1\\u1' || char(13, 10) || "
                         "'Date:' || char(9) || '2026-03-07' || char(13, 10) || 'Time:' || "
                         "char(9) || '09:05:04' || char(13, 10) AS BLOB))"));
    // Every measurement row came along, and the raw file was only read.
    EXPECT_EQ(sql("SELECT count(*) FROM DATA"),
              dbtest::Sqlite3(f.raw, "SELECT count(*) FROM DATA"));
    EXPECT_EQ(testsupport::readFile(f.raw), f.rawBytes);
}

TEST(DecodeWriter, AccessFixturesDecodeInBothLayouts) {
    struct Case {
        const char* fixture;
        std::vector<std::string> coded;
        std::vector<std::string> doses;
        const char* field;
        std::vector<std::string> setupTables;
        const char* lastSetupRows; // Decoded_Doses of each setup table's last row
        const char* sessionRows;   // the SETUP rows' actions
        const char* auditRows;     // SYSTEM_AUDIT row count, "" without the table
    } cases[] = {
        {"assay_blinded.qdb",
         {"B101", "B102", "B103", "B104"},
         {"Vehicle", "MMS 40 mg/kg", "Vehicle", "MMS 40 mg/kg"},
         "Slide",
         {"SETUP"},
         "MMS 40 mg/kg;Vehicle\n",
         "SCORING\nDECODING\n",
         "2\n"},
        {"assay_upper.qdb",
         {"12", "13", "14", "15"},
         {"0 mg", "5 mg", "0 mg", "5 mg"},
         "SLIDE",
         {"SETUP"},
         "0 mg;5 mg\n",
         "SCORING\nDECODING\n",
         ""},
        {"assay_mixedcase.qdb",
         {"P01", "P02"},
         {"Kidney control", "Kidney treated"},
         "Slide",
         {"Setup", "MacroAreaSetup"},
         "Kidney control;Kidney treated\n",
         "",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        DecodeFixture f(testsupport::testData(std::string("jet/") + c.fixture));
        EXPECT_EQ(slidebank::decode::PrepareSetupTables(f.copyDb, f.rawDb).tables, c.setupTables);
        ASSERT_TRUE(
            slidebank::decode::WriteDecoding(f.copyDb, f.Decode(c.coded, c.doses, c.field)));
        f.copyDb.CloseDatabase();
        auto sql = [&](const std::string& q) { return dbtest::Sqlite3(f.copy, q); };
        // Builds the expected table from the case's own lists, numbered from 1. For the third
        // fixture the first line is "1|P01|Kidney control".
        std::string rows;
        for (std::size_t i = 0; i < c.coded.size(); ++i)
            rows += std::to_string(i + 1) + "|" + c.coded[i] + "|" + c.doses[i] + "\n";
        EXPECT_EQ(sql(std::string("SELECT Decode_ID, ") + c.field +
                      ", Decoded_Slide FROM DECODE ORDER BY rowid"),
                  rows);
        for (const auto& table : c.setupTables) {
            // The highest rowid is the row added last. Both setup tables of the third fixture must
            // have received the dose list, not just the first one.
            EXPECT_EQ(sql("SELECT Decoded_Doses FROM \"" + table +
                          "\" WHERE rowid = (SELECT max(rowid) FROM \"" + table + "\")"),
                      c.lastSetupRows)
                << table;
        }
        // An empty expectation skips the query instead of expecting no rows; the third fixture
        // uses this.
        if (*c.sessionRows != '\0') {
            EXPECT_EQ(sql("SELECT Session_Action FROM SETUP ORDER BY rowid"), c.sessionRows);
        }
        if (*c.auditRows != '\0') {
            EXPECT_EQ(sql("SELECT count(*) FROM SYSTEM_AUDIT"), c.auditRows);
        }
        EXPECT_EQ(testsupport::readFile(f.raw), f.rawBytes);
        // The copy is guarded by the raw file's password.
        DatabaseComp again;
        EXPECT_EQ(again.OpenDatabase(f.copy.string(), "wrong", false, false), 0);
        EXPECT_EQ(again.OpenDatabase(f.copy.string(), again.DefaultPassword(), false, false), 1);
    }
}

// The source already holds a decoding here, so the old DECODE rows have to give way to the new
// ones. Rows that survived, such as the one for S02, would show up in the full listing below.
TEST(DecodeWriter, DecodingAgainPairsEveryCodeWithItsOwnDose) {
    testsupport::TempDir src;
    slidebank::sample::SampleOptions o;
    o.doses = {"Vehicle", "MMS"};
    o.slidesPerDose = 2;
    o.minCells = 5;
    o.maxCells = 8;
    // Two doses with two slides each give S01 to S04, which is why S05 counts as new.
    slidebank::sample::GenerateAssayDatabase((src / "Study.qdb").string(), o, nullptr);
    DecodeFixture f(src / "Study.qdb");
    slidebank::decode::PrepareSetupTables(f.copyDb, f.rawDb);
    // S02 was renamed T02 in the slide-ID editor, and S05 is new.
    ASSERT_TRUE(slidebank::decode::WriteDecoding(
        f.copyDb, f.Decode({"S01", "T02", "S03", "S04", "S05"},
                           {"Vehicle", "MMS", "Vehicle", "MMS", "Vehicle"})));
    EXPECT_EQ(f.Sql("SELECT Decode_ID, UserName, Date_Time, Slide, Decoded_Slide FROM DECODE "
                    "ORDER BY rowid"),
              "1|D1\\u1|2026-03-07 09:05:04|S01|Vehicle\n2|||T02|MMS\n3|||S03|Vehicle\n"
              "4|||S04|MMS\n5|||S05|Vehicle\n");
}

TEST(DecodeWriter, DecodingIsOneTransaction) {
    testsupport::TempDir src;
    DecodeFixture f(BlindedSample(src, "Study_RAW.qdb"));
    // Without the prepared setup table the dose list has nowhere to go:
    // the rows written before it must go too.
    EXPECT_THROW(slidebank::decode::WriteDecoding(f.copyDb,
                                                  f.Decode({"S01", "S02", "S03"}, {"A", "B", "A"})),
                 slidebank::db::DbError);
    // Even the creation of the DECODE table is undone, not only its rows. The audit and setup
    // tables are back to the one row they began with.
    EXPECT_EQ(f.Sql("SELECT count(*) FROM sqlite_master WHERE name = 'DECODE'"), "0\n");
    EXPECT_EQ(f.Sql("SELECT count(*) FROM SYSTEM_AUDIT"), "1\n");
    EXPECT_EQ(f.Sql("SELECT count(*) FROM SETUP"), "1\n");
}

TEST(DecodeWriter, SetupRowTheCopyWouldSkipIsAnError) {
    testsupport::TempDir src;
    slidebank::sample::SampleOptions o;
    o.doses = {"a", "b"};
    DecodeFixture f(dbtest::MakeSample(src, "Study.qdb", o));
    // Both SETUP rows carry the same user; a unique index on the user in the
    // copy would drop the second row.
    f.copyDb.CloseDatabase();
    // The copy is edited while closed, because an open database works on a private copy and would
    // not see the change. The second row must go before the index is made, as two rows with one
    // user would make its creation fail. The raw file still has both rows, so refilling SETUP from
    // it meets the conflict.
    dbtest::Sqlite3(f.copy, "DELETE FROM SETUP WHERE Session_ID = 2; "
                            "CREATE UNIQUE INDEX one_user ON SETUP(UserName)");
    ASSERT_EQ(f.copyDb.OpenDatabase(f.copy.string(), f.copyDb.DefaultPassword(), false, false), 1);
    // Selecting by tbl_name takes in the table and its indexes, so the comparison after the
    // failure covers the unique index as well.
    const std::string schema = f.Sql("SELECT sql FROM sqlite_master WHERE tbl_name = 'SETUP'");
    EXPECT_THROW(slidebank::decode::PrepareSetupTables(f.copyDb, f.rawDb), slidebank::db::DbError);
    EXPECT_EQ(f.Sql("SELECT sql FROM sqlite_master WHERE tbl_name = 'SETUP'"), schema);
    EXPECT_EQ(f.Sql("SELECT count(*) FROM SETUP"), "1\n");
}

TEST(DecodeWriter, CodedNamesSkipATrailingSessionRecordWithoutNames) {
    testsupport::TempDir src;
    slidebank::sample::SampleOptions decoded;
    decoded.doses = {"a", "b"};
    DecodeFixture f(dbtest::MakeSample(src, "Decoded.qdb", decoded));
    // The decoded sample ends with its "DECODING" record, which carries no
    // slide names; a blinded one has only its scoring session.
    auto names = [](DatabaseComp& db) {
        // The record chosen is the last one that has slide names. The decoded sample's final row
        // has none, so the scoring row before it is used; once that final row is given X1, it is
        // chosen itself.
        const auto record = slidebank::decode::CodedNamesRecord(*db.FindTable("SETUP"));
        return record.value("Session_Action").value_or("") + "|" +
               record.value("Slidenames").value_or("");
    };
    EXPECT_EQ(names(f.rawDb), "SCORING|S01;S02");
    // This changes the file on disk, while f.copyDb still holds its own private copy. A second
    // DatabaseComp is therefore opened to read the new value.
    dbtest::Sqlite3(f.copy, "UPDATE SETUP SET Slidenames = 'X1' WHERE Session_ID = 2");
    DatabaseComp changed;
    ASSERT_EQ(changed.OpenDatabase(f.copy.string(), changed.DefaultPassword(), true, false), 1);
    EXPECT_EQ(names(changed), "DECODING|X1");
}

// Doses that differ only in letter case count as one, and the spelling met first is kept: b, A, a,
// B, c gives "A;b;c". Numbers inside names are ordered by value, so 50 mg/kg comes before 200
// mg/kg, which plain text order would reverse. An empty input gives an empty text.
TEST(DecodeWriter, DoseListInDoseOrderEachDoseOnce) {
    struct Case {
        std::vector<std::string> doses;
        const char* list;
    } cases[] = {
        {{"10 mg", "Negative Control", "10 mg"}, "10 mg;Negative Control"},
        {{"b", "A", "a", "B", "c"}, "A;b;c"},
        {{"Vehicle"}, "Vehicle"},
        {{"EMS 200 mg/kg", "Negative Control", "EMS 50 mg/kg", "ems 50 MG/KG"},
         "EMS 50 mg/kg;EMS 200 mg/kg;Negative Control"},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(slidebank::decode::DoseList(c.doses), c.list);
}

// Hidden files and working folders left in a folder.
std::vector<std::string> Leftovers(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        // rfind starting at position 0 can match only at the beginning, so this tests for a
        // prefix. A directory entry always has a name, so front() has a character to read.
        if (name.front() == '.' || name.rfind(slidebank::db::kWorkingFolderPrefix, 0) == 0)
            found.push_back(name);
    }
    return found;
}

// The decoded file appears only whole: a decode stopped by SIGKILL or a
// termination signal before its file is renamed into place leaves no file
// under the decoded name, and one stopped after leaves the whole decoding.
// The termination signal takes the hidden file and the private folders
// with it; after SIGKILL the next start removes them.
TEST(DecodeWriter, InterruptedDecodeLeavesNoFileOrTheWholeOne) {
    testsupport::TempDir src;
    const fs::path raw = BlindedSample(src, "Study_RAW.qdb");
    const std::string rawBytes = testsupport::readFile(raw);
    const fs::path target = src / "Study_DECODED.qdb";
    // Decoded stands for the moment before the write-back begins, so the other values lie one
    // above the write-back steps they are compared with.
    enum Stop { Decoded, TemporaryWritten, Signed, Replaced };
    for (int sig : {SIGKILL, SIGTERM}) {
        for (Stop stop : {Decoded, TemporaryWritten, Signed, Replaced}) {
            SCOPED_TRACE(std::to_string(sig) + " at step " + std::to_string(int(stop)));
            // A fresh folder for each round, so anything found in it later was left by this
            // round's child.
            testsupport::TempDir tmp;
            // The signal has to end a real process, so the decode runs in a child while the parent
            // lives on to look at what is left.
            const pid_t child = ::fork();
            if (child == 0) {
                ::setenv("TMPDIR", tmp.path().c_str(), 1);
                // Must be in place before the child opens a database, since that is when working
                // folders begin to appear. It can help only with SIGTERM; a process cannot catch
                // SIGKILL.
                slidebank::db::RemoveWorkingFoldersOnTermination();
                DatabaseComp rawDb;
                // _exit leaves without running destructors, which could tidy up and hide a
                // leftover. Code 4 means the raw file did not open, code 3 further down that no
                // signal came; either one fails the parent's check.
                if (rawDb.OpenDatabase(raw.string(), rawDb.DefaultPassword(), true, false) != 1)
                    ::_exit(4);
                slidebank::decode::DecodeCopy copy(rawDb, target);
                slidebank::decode::PrepareSetupTables(copy.Db(), rawDb);
                slidebank::decode::WriteDecoding(
                    copy.Db(),
                    {"Slide", {"S01", "S02", "S03"}, {"a", "b", "a"}, "u", DecodeMoment()});
                if (stop == Decoded)
                    ::raise(sig);
                copy.Finish(nullptr, [&](slidebank::db::WriteBackStep step) {
                    // The shift by one matches the two enums: a step of value 0 raises the signal
                    // when stop is 1, TemporaryWritten.
                    if (int(step) + 1 == int(stop))
                        ::raise(sig);
                });
                ::_exit(3);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            // The child must have died of this very signal. Cleaning up on SIGTERM and then
            // exiting normally would not pass.
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
            if (stop == Replaced)
                EXPECT_EQ(dbtest::Sqlite3(target, "SELECT group_concat(Decoded_Slide) FROM DECODE"),
                          "a,b,a\n");
            else
                EXPECT_FALSE(fs::exists(target));
            // Plays the part of the next program start. It is handed only the temporary folder,
            // yet the source folder is checked for hidden files as well.
            if (sig == SIGKILL)
                slidebank::db::RemoveStaleWorkingFolders(tmp.path());
            EXPECT_EQ(Leftovers(src.path()), std::vector<std::string>{});
            EXPECT_EQ(Leftovers(tmp.path()), std::vector<std::string>{});
            // The Replaced round leaves a finished file, which would make the next signal's first
            // round fail its check that none exists. Removing a file that is not there is no
            // error.
            fs::remove(target);
        }
    }
    EXPECT_EQ(testsupport::readFile(raw), rawBytes);
}

} // namespace decodetest
