// The database object's services on generated assay databases: opening
// with passwords, table look-ups, records appended and updated, tables and
// files created with their indexes, queries with bound values.
#include "core/db/database_comp.h"
#include "core/db/db_error.h"
#include "core/db/record_routines.h"
#include "core/db/working_copy.h"
#include "db_test_support.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace slidebank::db;
using dbtest::FakeSigner;
using dbtest::MakeSample;
using dbtest::RecordingMessages;
using dbtest::Sqlite3;
using slidebank::Variant;
namespace fs = std::filesystem;

namespace database_services_test {

// Table names in the order the database object lists them.
std::vector<std::string> Names(const DatabaseComp& db) {
    std::vector<std::string> names;
    db.GetTableNames(names);
    return names;
}

// Field definitions handed to AddTable as its callback. Summ_ID is marked as required and becomes
// NOT NULL in the created table, and the size of Notes becomes TEXT(255).
void SimpleFields(Table& t) {
    t.FieldDefsToCreate() = {{"Summ_ID", FieldType::Integer, 0, 0, true},
                             {"Notes", FieldType::Text, 255},
                             {"Date_Time", FieldType::DateTime}};
}

// Walks through what a successful open leaves behind, then shows that a wrong password returns 0
// and leaves no tables. Here the third argument of OpenDatabase is true, which opens the file
// read-only.
TEST(OpenDatabase, DefaultPasswordOpensSilentlyOthersAreRefused) {
    testsupport::TempDir dir;
    const auto path = MakeSample(dir, "a.qdb").string();
    RecordingMessages messages;
    DatabaseComp db({nullptr, nullptr, &messages});
    std::vector<std::string> shown;
    db.OnShowTable = [&](Table& t) { shown.push_back(t.TableName()); };
    ASSERT_EQ(db.OpenDatabase(path, db.DefaultPassword(), true), 1);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(Names(db), (std::vector<std::string>{"DATA", "DATA_AUDIT", "DECODE", "DetailList",
                                                   "IMAGES", "SETUP", "SYSTEM_AUDIT"}));
    // The callback ran once for each table, in the same order as the table list.
    EXPECT_EQ(shown, Names(db));
    EXPECT_EQ(db.DataSources.size(), db.Tables.size());
    // Tables and DataSources are parallel lists: the source at an index belongs to the table at
    // that index. Code that inserts into one has to insert into the other at the same place.
    for (std::size_t i = 0; i < db.Tables.size(); ++i)
        EXPECT_EQ(db.DataSources[i]->dataSet, db.Tables[i].get());
    EXPECT_EQ(db.Caption, "Database Open: " + path);
    EXPECT_EQ(db.DatabaseFolder, dir.path().string() + "/");
    EXPECT_TRUE(db.IsReadOnly());
    // DATA comes before DetailList in name order.
    EXPECT_EQ(db.DataTables, (std::vector<std::string>{"Data", "DATA"}));
    EXPECT_EQ(db.SetupTables, (std::vector<std::string>{"Setup", "SETUP"}));
    db.CloseDatabase();

    // The comparison is exact: a different first letter case or one extra character is refused.
    for (const char* wrong : {"", "Morsand", "morsand2"}) {
        DatabaseComp other({nullptr, nullptr, &messages});
        EXPECT_EQ(other.OpenDatabase(path, wrong, true), 0) << wrong;
        EXPECT_TRUE(other.Tables.empty());
    }
    EXPECT_TRUE(messages.shown.empty()) << "a refused password shows nothing here";
}

// Bytes this process has read from files so far.
std::uint64_t BytesRead() {
    // This is Linux's own count of bytes returned by read calls, pages already in the cache
    // included. A warm cache therefore does not hide a full copy of the file.
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    // Reached when the file is not there or has no such entry.
    return 0;
}

// The password is checked on the file as it lies: a wrong one reads a few
// pages, never the whole file into a working copy; the right one opens a
// signed file (its trailer behind the content) as before.
TEST(OpenDatabase, AWrongPasswordCostsNoCopyOfTheFile) {
    testsupport::TempDir dir;
    FakeSigner signer;
    const auto path = MakeSample(dir, "big.qdb", {}, &signer);
    const auto before = fs::file_size(path);
    {
        // 8 MiB more content, signed again behind it.
        const auto content = dir / "content.qdb";
        // The padding goes into the bare content, and WriteBack then puts content and a fresh
        // signature into the original path. Adding it directly to the signed file would change
        // what the signature covers.
        CopyDatabaseContent(path, content);
        Sqlite3(content,
                "CREATE TABLE padding(b BLOB); INSERT INTO padding VALUES (zeroblob(8388608));");
        ASSERT_TRUE(WriteBack(content, path, &signer));
    }
    const auto size = fs::file_size(path);
    // Makes sure the padding really arrived; otherwise the limits on bytes read below would prove
    // little.
    ASSERT_GT(size, before + 8000000);
    RecordingMessages messages;
    {
        DatabaseComp db({nullptr, nullptr, &messages});
        const std::uint64_t start = BytesRead();
        EXPECT_EQ(db.OpenDatabase(path.string(), "wrong", true), 0);
        // The file is over 8,000,000 bytes, so the limit is at least a million: ample for checking
        // a password, far too little for a copy.
        EXPECT_LT(BytesRead() - start, size / 8);
    }
    DatabaseComp db({nullptr, nullptr, &messages});
    const std::uint64_t start = BytesRead();
    ASSERT_EQ(db.OpenDatabase(path.string(), db.DefaultPassword(), true), 1);
    // The counterpart of the check above: the right password reads at least as much as the added
    // content. It also shows that the counter works, since a counter stuck at 0 would pass the
    // first check.
    EXPECT_GE(BytesRead() - start, size - before);
    EXPECT_TRUE(db.HasTable("padding"));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(fs::file_size(path), size);
}

// A configured default password takes the place of the built-in one, which applies only when there
// are no settings.
TEST(OpenDatabase, PasswordSettingReplacesTheBuiltInDefault) {
    struct Settings : SettingsSource {
        std::optional<std::string> ReadString(const std::string& s,
                                              const std::string& k) const override {
            // Answers for this one section and key only, so a look-up under another name would
            // fall back to the built-in password and fail the test.
            if (s == kPasswordSection && k == kDefaultPasswordKey)
                return std::string("s3cret pass");
            return std::nullopt;
        }
    } settings;
    EXPECT_EQ(DefaultPassword(nullptr), "morsand");
    EXPECT_EQ(DefaultPassword(&settings), "s3cret pass");

    testsupport::TempDir dir;
    slidebank::sample::SampleOptions options;
    options.password = "s3cret pass";
    const auto path = MakeSample(dir, "p.qdb", options).string();
    DatabaseComp db({nullptr, &settings, nullptr});
    // The same object can try again after a refusal: the first call returns 0 and the second opens
    // the file.
    EXPECT_EQ(db.OpenDatabase(path, "morsand", true), 0);
    EXPECT_EQ(db.OpenDatabase(path, db.DefaultPassword(), true), 1);
}

TEST(OpenDatabase, NotADatabaseAndNoTables) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "text.qdb", "just some text, not a database at all");
    RecordingMessages messages;
    DatabaseComp db({nullptr, nullptr, &messages});
    // Neither is a password matter: both are refused with a message.
    EXPECT_EQ(db.OpenDatabase((dir / "text.qdb").string(), "morsand", true),
              DatabaseComp::kFileRefused);
    EXPECT_EQ(db.OpenDatabase((dir / "missing.qdb").string(), "morsand", true),
              DatabaseComp::kFileRefused);

    // Creating the file shows no message, so the count of three below is one for each refused
    // open. The password is right here; the open returns -1 because there are no tables to show.
    ASSERT_TRUE(db.CreateDatabaseFile((dir / "empty.qdb").string(), "morsand"));
    EXPECT_EQ(db.OpenDatabase((dir / "empty.qdb").string(), "morsand", true), -1);
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_NE(messages.shown[0].text.find("neither an Access nor an SQLite database"),
              std::string::npos);
    EXPECT_NE(messages.shown[1].text.find("missing.qdb' does not exist"), std::string::npos);
    EXPECT_EQ(messages.shown[2].text,
              "Unable to read database table structure.  Cannot open database");
    for (const auto& shown : messages.shown) {
        EXPECT_EQ(shown.caption, "Open Database");
        EXPECT_EQ(shown.flags, 0x2010);
    }
}

// The ID of the last row tells how many rows are read, from the top. With IDs 1, 5, 3, 2 the last
// is 2, so only A and B are taken; with 1, 2, 5 the limit is 5 and the three rows there are all
// read. 4000000000 does not fit in 32 bits and must not wrap. In these cases "Data" stands first,
// and an empty list adds one pair with an empty name.
TEST(OpenDatabase, DetailListPairsFollowTheLastIdWithinTheRows) {
    struct Case {
        std::vector<std::pair<std::int64_t, std::string>> rows; // ID, Data
        std::vector<std::string> pairs;
    } cases[] = {
        {{{1, "A"}, {2, "B"}, {3, "C"}}, {"Data", "A", "B", "C"}},
        {{{1, "A"}, {5, "B"}, {3, "C"}, {2, "D"}}, {"Data", "A", "B"}},
        // An ID beyond the rows reads the rows there are, however large.
        {{{1, "A"}, {2, "B"}, {5, "C"}}, {"Data", "A", "B", "C"}},
        {{{1, "A"}, {4000000000, "B"}}, {"Data", "A", "B"}},
        {{}, {"Data", ""}},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        const auto path = MakeSample(dir, "d.qdb").string();
        {
            // Opened for writing in a scope of its own, so the changed list is back in the file
            // before the second object opens it.
            DatabaseComp db;
            ASSERT_EQ(db.OpenDatabase(path, "morsand", false), 1);
            Query* q = db.CreateQuery();
            q->SetSql("DELETE FROM \"DetailList\"");
            q->ExecSQL();
            for (const auto& [id, data] : c.rows) {
                q->SetSql(
                    "INSERT INTO \"DetailList\" (\"ID\", \"Data\", \"Setup\") VALUES (?,?,?)");
                q->SetParams({Variant(id), Variant(data), Variant(data + "Setup")});
                q->ExecSQL();
            }
        }
        DatabaseComp db;
        ASSERT_EQ(db.OpenDatabase(path, "morsand", true), 1);
        EXPECT_EQ(db.DataTables, c.pairs);
        // Each measurement table needs a setup table at the same index.
        ASSERT_EQ(db.SetupTables.size(), c.pairs.size());
    }
}

// Look-ups by name are exact in letter case, and each service has its own way to say "not found".
TEST(TableServices, FindingTablesByExactName) {
    testsupport::TempDir dir;
    DatabaseComp db;
    ASSERT_EQ(db.OpenDatabase(MakeSample(dir, "f.qdb").string(), "morsand", true), 1);
    // Starts at a value that is neither result, so both calls must set it: 5 for the sixth table,
    // -1 when nothing matches.
    int index = 7;
    EXPECT_EQ(db.FindTableIndex("SETUP", index), db.Tables[5].get());
    EXPECT_EQ(index, 5);
    EXPECT_EQ(db.FindTableIndex("setup", index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(db.TableExists("DetailList"));
    EXPECT_FALSE(db.HasTable("DETAILLIST"));
    // The table that holds the password check is kept out of the table list and out of the
    // look-ups.
    EXPECT_FALSE(db.HasTable("__slidebank_password"));

    // An unknown name leaves the caller's pointer as it was instead of clearing it, so a caller
    // has to set it before the call.
    Table* kept = db.Tables[0].get();
    db.GetTable("nothing", kept);
    EXPECT_EQ(kept, db.Tables[0].get());
    db.GetTable("IMAGES", kept);
    EXPECT_EQ(kept, db.FindTable("IMAGES"));

    // A closed table can still be found by name, but not as an open one. Its last record reads as
    // -1 or empty text, whereas an open table without records gives 0 for the number.
    db.FindTable("IMAGES")->Close();
    EXPECT_EQ(db.FindOpenTable("IMAGES"), nullptr);
    EXPECT_NE(db.FindTable("IMAGES"), nullptr);
    EXPECT_EQ(db.GetLastRecordInteger("IMAGES", "ID"), -1);
    EXPECT_EQ(db.GetLastRecordText("IMAGES", "ID"), "");
}

TEST(TableServices, AddTableKeepsNameOrderAndMakesThePrimaryIndex) {
    testsupport::TempDir dir;
    slidebank::sample::SampleOptions raw;
    // Leaves DECODE out of the sample, so that AddTable can create it.
    raw.decoded = false;
    const auto path = MakeSample(dir, "r.qdb", raw);
    {
        DatabaseComp db;
        ASSERT_EQ(db.OpenDatabase(path.string(), "morsand", false), 1);
        ASSERT_TRUE(db.AddTable("DECODE", "Summ_ID", false, SimpleFields));
        EXPECT_EQ(Names(db), (std::vector<std::string>{"DATA", "DATA_AUDIT", "DECODE", "DetailList",
                                                       "IMAGES", "SETUP", "SYSTEM_AUDIT"}));
        // The new source was inserted at the table's own index, 2, and not added at the end.
        EXPECT_EQ(db.DataSources[2]->dataSet, db.FindTable("DECODE"));
        EXPECT_FALSE(db.DataSources[2]->autoEdit);
        // An empty key field means a table without a primary index. SUMMARY sorts between SETUP
        // and SYSTEM_AUDIT, so SYSTEM_AUDIT stays last.
        ASSERT_TRUE(db.AddTable("SUMMARY", "", false, SimpleFields));
        EXPECT_EQ(db.Tables.back()->TableName(), "SYSTEM_AUDIT");

        // A table that exists fails in the engine; the lists stay as they were.
        EXPECT_THROW(db.AddTable("DECODE", "Summ_ID", false, SimpleFields), DbError);
        // Seven tables from before plus SUMMARY: the failed call added no entry to either list.
        EXPECT_EQ(db.Tables.size(), 8u);
        EXPECT_EQ(db.DataSources.size(), 8u);
    }
    // The written-back file shows the new tables, declared types and index.
    EXPECT_EQ(Sqlite3(path, "select sql || ';' from sqlite_master where tbl_name='DECODE'"),
              "CREATE TABLE \"DECODE\" (\"Summ_ID\" INTEGER NOT NULL, \"Notes\" TEXT(255), "
              "\"Date_Time\" DATETIME);\nCREATE UNIQUE INDEX \"DECODE.PRIMARY\" ON \"DECODE\" "
              "(\"Summ_ID\");\n");
    // The name query lists indexes too, so this single line shows that SUMMARY has none.
    EXPECT_EQ(Sqlite3(path, "select name from sqlite_master where tbl_name='SUMMARY'"),
              "SUMMARY\n");

    DatabaseComp readOnly;
    ASSERT_EQ(readOnly.OpenDatabase(path.string(), "morsand", true), 1);
    EXPECT_THROW(readOnly.AddTable("OTHER", "", false, SimpleFields), DbError);
}

// Follows one table from empty to four records, then changes records counted from the end, and
// last tries changes that must fail.
TEST(RecordServices, AppendUpdateAndLastRecord) {
    testsupport::TempDir dir;
    DatabaseComp db;
    ASSERT_EQ(db.OpenDatabase(MakeSample(dir, "u.qdb").string(), "morsand", false), 1);
    ASSERT_TRUE(db.AddTable("SUMMARY", "Summ_ID", false, SimpleFields));
    EXPECT_EQ(db.GetLastRecordInteger("SUMMARY", "Summ_ID"), 0) << "empty table";
    EXPECT_EQ(db.GetLastRecordText("SUMMARY", "Notes"), "");

    const std::vector<std::string> fields = {"Summ_ID", "Notes", "Date_Time"};
    for (int i = 1; i <= 4; ++i)
        db.AppendRecord("SUMMARY", fields, {std::to_string(i), "n" + std::to_string(i), ""});
    // Appending to a table that does not exist is silently ignored: no exception, and the checks
    // below still find 4 as the last key.
    db.AppendRecord("nothing", fields, {"9", "", ""});
    EXPECT_EQ(db.GetLastRecordInteger("SUMMARY", "Summ_ID"), 4);
    EXPECT_EQ(db.GetLastRecordText("SUMMARY", "Notes"), "n4");
    EXPECT_TRUE(db.FindTable("SUMMARY")->FieldValue("Date_Time").isNull()) << "empty value unset";
    // Text that is no number and an unset value both read as 0, the same as an empty table, so 0
    // alone does not tell these apart.
    EXPECT_EQ(db.GetLastRecordInteger("SUMMARY", "Notes"), 0) << "text that is no number";
    EXPECT_EQ(db.GetLastRecordInteger("SUMMARY", "Date_Time"), 0) << "null";

    struct Case {
        int n;
        int changedKey; // 0: nothing changes
    } cases[] = {{-1, 4}, {1, 4}, {4, 1}, {2, 3}, {5, 0}};
    // The number counts records from the end: 1 is the last (key 4), 2 is key 3 and 4 is key 1. -1
    // also means the last record, and 5 goes past the first, so nothing is changed. Each case
    // writes a note of its own, so the query finds only what that case changed.
    for (const auto& c : cases) {
        const std::string note = "u" + std::to_string(c.n);
        db.UpdateRecord("SUMMARY", {"Notes", "Date_Time"}, c.n, {note, "2024-01-02 03:04:05"});
        Query* q = db.CreateQuery();
        q->SetSql("SELECT \"Summ_ID\" FROM \"SUMMARY\" WHERE \"Notes\" = ?");
        q->SetParams({Variant(note)});
        q->Open();
        if (c.changedKey) {
            ASSERT_EQ(q->RecordCount(), 1) << c.n;
            EXPECT_EQ(q->FieldValue("Summ_ID").get<std::int64_t>(), c.changedKey) << c.n;
        } else {
            EXPECT_EQ(q->RecordCount(), 0) << c.n;
        }
    }
    // A change that cannot be made is reported and the table stays usable.
    EXPECT_THROW(db.UpdateRecord("SUMMARY", {"Summ_ID"}, 1, {"1"}), DbError) << "duplicate key";
    // Text that is no date is refused rather than stored as it is or as null.
    EXPECT_THROW(db.UpdateRecord("SUMMARY", {"Date_Time"}, 1, {"yesterday"}), DbError);
    EXPECT_EQ(db.GetLastRecordInteger("SUMMARY", "Summ_ID"), 4);
    EXPECT_THROW(db.AppendRecord("SUMMARY", fields, {"4", "dup", ""}), DbError);
    // The refused append leaves no half-made record behind.
    EXPECT_EQ(db.FindTable("SUMMARY")->RecordCount(), 4);
}

// Creates a linked pair of tables in a new file, fills them, then checks the indexes and data in
// the file once the object is gone.
TEST(CreateOrOpenDatabase, NewFileWithLinkedTablesAndPassword) {
    testsupport::TempDir dir;
    const auto path = (dir / "temp.qdb").string();
    {
        DatabaseComp db;
        // Called for each table about to be created, and tells them apart by name.
        db.FieldDefinitionHandler = [](Table& t) {
            if (t.TableName() == "MASTER")
                t.FieldDefsToCreate() = {{"Slide", FieldType::Text, 64, 0, true},
                                         {"Dose", FieldType::Text, 64}};
            else
                t.FieldDefsToCreate() = {{"ID", FieldType::Integer, 0, 0, true},
                                         {"Slide", FieldType::Text, 64},
                                         {"Tail_DNA", FieldType::Double}};
        };
        const std::vector<std::string> names = {"MASTER", "CELLS"};
        // Runs parallel to the names: no primary index for MASTER, one on ID for CELLS.
        const std::vector<std::string> keys = {"", "ID"};
        // Master table, detail table, then the two fields that join them.
        const std::vector<std::string> links = {"MASTER", "CELLS", "Slide", "Slide"};
        ASSERT_TRUE(db.CreateOrOpenDatabase(path, 2, "morsand", &keys, &links, names));
        EXPECT_FALSE(db.IsReadOnly());
        EXPECT_EQ(db.MasterTable, db.FindTable("MASTER"));
        EXPECT_EQ(db.DetailTable, db.FindTable("CELLS"));
        EXPECT_EQ(db.MasterSource->dataSet, db.MasterTable);
        EXPECT_EQ(db.Caption, "Database Open: " + path);

        // The master record has to be appended first: it is then the current one, and the new
        // CELLS record takes its Slide from it although that field is not given. The quote in the
        // name shows that values are not pasted into SQL.
        db.AppendRecord("MASTER", {"Slide", "Dose"}, {"S'07", "10 mg"});
        db.AppendRecord("CELLS", {"ID", "Tail_DNA"}, {"1", "12.5"});
        EXPECT_EQ(db.FindTable("CELLS")->FieldText("Slide"), "S'07") << "filled from the master";
    }
    const std::string indexes =
        Sqlite3(path, "select name || ' ' || sql from sqlite_master where type='index' order by 1");
    // The link index is unique on the master side only, because one slide can have many cells.
    EXPECT_EQ(indexes, "CELLS.DETAILLINK CREATE INDEX \"CELLS.DETAILLINK\" ON \"CELLS\" "
                       "(\"Slide\")\nCELLS.PRIMARY CREATE UNIQUE INDEX \"CELLS.PRIMARY\" ON "
                       "\"CELLS\" (\"ID\")\nMASTER.MASTERLINK CREATE UNIQUE INDEX "
                       "\"MASTER.MASTERLINK\" ON \"MASTER\" (\"Slide\")\n");
    EXPECT_EQ(Sqlite3(path, "select Slide, Tail_DNA from CELLS"), "S'07|12.5\n");

    DatabaseComp wrong;
    EXPECT_EQ(wrong.OpenDatabase(path, "other", true), 0);
    // An existing file with no names given opens every table.
    DatabaseComp again;
    ASSERT_TRUE(again.CreateOrOpenDatabase(path, 0, "morsand", nullptr, nullptr, {}));
    EXPECT_EQ(Names(again), (std::vector<std::string>{"CELLS", "MASTER"}));
    // Opened this way, the tables start with their controls disabled.
    EXPECT_TRUE(again.Tables[0]->ControlsDisabled());
}

// The key names a field the table lacks, so creation fails after the file has been made. The file
// must not stay behind, or a later call would take it for an existing database.
TEST(CreateOrOpenDatabase, FailedTableCreationRemovesTheNewFile) {
    testsupport::TempDir dir;
    const auto path = (dir / "bad.qdb").string();
    RecordingMessages messages;
    DatabaseComp db({nullptr, nullptr, &messages});
    db.FieldDefinitionHandler = [](Table& t) {
        t.FieldDefsToCreate() = {{"A", FieldType::Integer}};
    };
    const std::vector<std::string> keys = {"NoSuchField"};
    EXPECT_FALSE(db.CreateOrOpenDatabase(path, 1, "morsand", &keys, nullptr, {"T"}));
    EXPECT_FALSE(fs::exists(path));
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().text, "Unable to create database tables.  BDE installed?");
    // The failure is remembered by the object: from here on both AddTable and CreateOrOpenDatabase
    // return false, even with arguments that name no missing field.
    EXPECT_FALSE(db.CanCreateTables);
    EXPECT_FALSE(db.AddTable("T2", "", false, nullptr));
    EXPECT_FALSE(db.CreateOrOpenDatabase(path, 1, "morsand", nullptr, nullptr, {"T"}));
}

// The signer is passed in so that its call count can show whether a password change signs the
// file.
TEST(PasswordServices, CreateAndChangeTheFilePassword) {
    testsupport::TempDir dir;
    const auto path = (dir / "pw.qdb").string();
    RecordingMessages messages;
    FakeSigner signer;
    DatabaseComp db({&signer, nullptr, &messages});
    ASSERT_TRUE(db.CreateDatabaseFile(path, "first"));
    EXPECT_FALSE(db.CreateDatabaseFile(path, "first")) << "an existing file is not replaced";
    EXPECT_EQ(messages.shown.back().text,
              "Unable to create file '" + path + "'.  DAO installed correctly?");

    // The third argument decides whether a failure is reported. Both calls return false; only this
    // one shows a message, as the count below confirms.
    EXPECT_FALSE(db.SetDatabasePassword(path, "wrong", true, "second"));
    EXPECT_EQ(messages.shown.back().text, "Unable to change database password!");
    EXPECT_EQ(messages.shown.back().caption, "Change password");
    const std::size_t count = messages.shown.size();
    EXPECT_FALSE(db.SetDatabasePassword(path, "wrong", false, "second"));
    EXPECT_EQ(messages.shown.size(), count) << "no report asked for";
    ASSERT_TRUE(db.SetDatabasePassword(path, "first", false, "second"));
    EXPECT_EQ(signer.calls, 0) << "an unsigned file stays unsigned";

    // The verifier sits in a table no one sees; no password text is stored.
    const std::string dump = Sqlite3(path, ".dump");
    EXPECT_EQ(dump.find("second"), std::string::npos);
    EXPECT_EQ(dump.find("first"), std::string::npos);

    // After changing to an empty password the file opens with whatever password is given.
    ASSERT_TRUE(db.SetDatabasePassword(path, "second", false, ""));
    DatabaseComp open({nullptr, nullptr, &messages});
    ASSERT_TRUE(open.CreateOrOpenDatabase(path, 0, "anything", nullptr, nullptr, {}));
    EXPECT_FALSE(db.SetDatabasePassword(testsupport::testData("jet/assay_small.qdb").string(),
                                        "morsand", false, "x"))
        << "Access files are only read";
}

// Values given to a query are compared as plain data, and a query cannot write to a database
// opened read-only.
TEST(RecordServices, QueriesBindTheirValues) {
    testsupport::TempDir dir;
    DatabaseComp db;
    ASSERT_EQ(db.OpenDatabase(MakeSample(dir, "q.qdb").string(), "morsand", true), 1);
    Query* q = db.CreateQuery();
    q->SetSql("SELECT count(*) AS n FROM \"DATA\" WHERE \"Slide\" = ? OR \"Slide\" = ?");
    q->SetParams({Variant("S01"), Variant("x' OR '1'='1")});
    q->Open();
    const auto perSlide = q->FieldValue("n").get<std::int64_t>();
    // The second value names no slide, so only the cells of S01 are counted. Had its text become
    // part of the condition, every row would match and the count would exceed one slide's 5 to 8.
    EXPECT_GE(perSlide, 5);
    EXPECT_LE(perSlide, 8);
    // The same query object is given new SQL here; the statement is valid, so the exception comes
    // from the read-only state.
    q->SetSql("DELETE FROM \"DATA\"");
    EXPECT_THROW(q->ExecSQL(), DbError) << "read-only database";
    EXPECT_EQ(db.EscapeReservedWord("Date"), "Date ");
    db.CloseDatabase();
    // Without an open database there is nothing to query, and the call throws instead of returning
    // null.
    EXPECT_THROW(db.CreateQuery(), DbError);
}

// While controls are disabled, moving through a table sends no change notice.
TEST(RecordServices, ControlsStayDetachedUntilEnabled) {
    testsupport::TempDir dir;
    DatabaseComp db;
    ASSERT_EQ(db.OpenDatabase(MakeSample(dir, "c.qdb").string(), "morsand", true), 1);
    int changes = 0;
    Table* data = db.FindTable("DATA");
    data->SetOnDataChange([&](Table&) { ++changes; });
    db.DisableAllControls();
    // Disabled twice but enabled only once below: the calls do not nest.
    db.DisableAllControls();
    data->Next();
    data->Last();
    EXPECT_EQ(changes, 0);
    db.EnableAllControls();
    // The two moves made in between arrive as a single notice when the controls return.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(db.ControlsDisabled);
    data->First();
    EXPECT_EQ(changes, 2);
}

// Covers the small text helpers first, then the routines that write a list of values into the
// records of a table.
TEST(RecordRoutines, TextsAndColumnWrites) {
    struct Split {
        const char* text;
        std::vector<std::string> parts;
    } splits[] = {{"", {""}}, {"a;", {"a", ""}}, {"a;;b", {"a", "", "b"}}, {"x", {"x"}}};
    for (const auto& s : splits) {
        // Starts with an old entry to show that the list is replaced, not extended. Separators are
        // all kept: "a;" has two parts, the second empty, and empty text still has one.
        std::vector<std::string> parts = {"old"};
        EXPECT_EQ(SplitText(s.text, ';', &parts), static_cast<int>(s.parts.size()));
        EXPECT_EQ(parts, s.parts) << s.text;
    }
    // Without a list to fill, the count is 0 even though the text has two parts.
    EXPECT_EQ(SplitText("a;b", ';', nullptr), 0);

    struct Find {
        const char* text;
        const char* pattern;
        // Positions count from 0 in the whole text, so "bc" searched from 2 is found at 4. A start
        // below 0, or at the end of the text, finds nothing.
        int start, result;
    } finds[] = {{"abcabc", "bc", 0, 1}, {"abcabc", "bc", 2, 4}, {"abc", "x", 0, -1},
                 {"abc", "a", 3, -1},    {"abc", "a", -1, -1},   {"", "", 0, -1}};
    for (const auto& f : finds)
        EXPECT_EQ(FindTextFrom(f.text, f.pattern, f.start), f.result) << f.text << f.start;
    EXPECT_EQ(ProgressStep(0), 1);
    EXPECT_EQ(ProgressStep(99), 1);
    // The step is about a hundredth of the count and at least 1: 250 gives 2, while 99 would give
    // 0 and is raised to 1. A step of 0 would be no use to a caller that divides by it.
    EXPECT_EQ(ProgressStep(250), 2);

    testsupport::TempDir dir;
    DatabaseComp db;
    ASSERT_EQ(db.OpenDatabase(MakeSample(dir, "w.qdb").string(), "morsand", false), 1);
    Table& audit = *db.FindTable("SYSTEM_AUDIT"); // System_ID 1, 2
    // The column is written from the current record onwards, so the caller has to move to the
    // first one before each call.
    audit.First();
    WriteFieldColumn(2, {"A", "B"}, audit, nullptr, "CHECKSUM");
    audit.First();
    EXPECT_EQ(audit.FieldText("CHECKSUM"), "A");
    audit.Next();
    EXPECT_EQ(audit.FieldText("CHECKSUM"), "B");
    audit.First();
    // The table has two records, so C and D are stored before E finds no place. What was written
    // stays: a caller that catches the error has a partly changed column.
    EXPECT_THROW(WriteFieldColumn(3, {"C", "D", "E"}, audit, nullptr, "CHECKSUM"), DbError)
        << "more values than records";
    audit.Last();
    EXPECT_EQ(audit.FieldText("CHECKSUM"), "D") << "the last record is not overwritten again";

    // Here the records are found by key, K1 going to System_ID 1 and K2 to System_ID 2, so the
    // current record does not matter. Three values fail because there is no System_ID 3.
    WriteFieldByKey(2, {"K1", "K2"}, audit, "System_ID", "QC_Audit");
    audit.First();
    EXPECT_EQ(audit.FieldText("QC_Audit"), "K1");
    EXPECT_THROW(WriteFieldByKey(3, {"1", "2", "3"}, audit, "System_ID", "QC_Audit"), DbError);
    PostAndLast(audit);
    // Ends past the last record, so code that goes on reading has to move the table first.
    EXPECT_TRUE(audit.Eof());
    EXPECT_TRUE(LocateRecord(audit, "System_ID", 1));
    EXPECT_FALSE(LocateRecord(audit, "System_ID", 99));
}

} // namespace database_services_test
