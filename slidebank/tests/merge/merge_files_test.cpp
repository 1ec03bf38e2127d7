#include "core/merge/merge_files.h"

#include "core/db/file_kind.h"
#include "core/db/integrity_bridge.h"
#include "core/db/working_folders.h"
#include "db_test_support.h"
#include "integrity_test_util.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace mergetest {

namespace fs = std::filesystem;
using slidebank::merge::ChosenDatabase;

const char* const kAuditedSchema =
    "CREATE TABLE DATA (ID INTEGER, Session INTEGER, Reason INTEGER, Full_Image INTEGER, "
    "Slide TEXT(255));"
    "CREATE UNIQUE INDEX \"DATA.PrimaryKey\" ON DATA (ID);"
    "CREATE TABLE DATA_AUDIT (Data_ID INTEGER, Cell_ID INTEGER, Action TEXT(255));"
    "CREATE UNIQUE INDEX \"DATA_AUDIT.PrimaryKey\" ON DATA_AUDIT (Data_ID);"
    "CREATE TABLE IMAGES (ID INTEGER, Slide TEXT(255));"
    "CREATE UNIQUE INDEX \"IMAGES.PrimaryKey\" ON IMAGES (ID);"
    "CREATE TABLE SETUP (Session_ID INTEGER, UserName TEXT(255), Session_Action TEXT(255), "
    "Start_DateTime DATETIME, Slidenames MEMO, Decoded_Doses MEMO);"
    "CREATE UNIQUE INDEX \"SETUP.PrimaryKey\" ON SETUP (Session_ID);";

// A: cells 1..10 (cell 5 excluded by audit entry 2, cell 1 on image 1),
// images 1..3, audit entries 1..7, sessions 1..2.
const char* const kRowsA =
    "WITH RECURSIVE n(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM n WHERE v < 10) "
    "INSERT INTO DATA SELECT v, 1, CASE v WHEN 5 THEN 2 ELSE 0 END, "
    "CASE v WHEN 1 THEN 1 WHEN 2 THEN NULL ELSE 0 END, 'A' FROM n;"
    "INSERT INTO IMAGES VALUES (1, 'A'), (2, 'A'), (3, 'A');"
    "WITH RECURSIVE n(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM n WHERE v < 7) "
    "INSERT INTO DATA_AUDIT SELECT v, v, 'Cell Deleted' FROM n;"
    "INSERT INTO SETUP VALUES (1, 'userA', 'SCORING', '2024-03-11 09:14:05', 'A1', NULL),"
    " (2, 'userA', 'DECODING', '2024-03-12 14:03:30', 'A1;A2', NULL);";

// B: cells 1..4 with each kind of reference, images 1..2, audit entries
// 1..3, one session.
const char* const kRowsB =
    "INSERT INTO DATA VALUES (1, 1, 0, 2, 'B'), (2, 1, 3, NULL, 'B'), (3, 1, NULL, 0, 'B'),"
    " (4, 1, 0, 1, 'B');"
    "INSERT INTO IMAGES VALUES (1, 'B'), (2, 'B');"
    "INSERT INTO DATA_AUDIT VALUES (1, 2, 'x'), (2, 2, 'y'), (3, 4, 'z');"
    "INSERT INTO SETUP VALUES (1, 'userB', 'SCORING', '2024-05-01 10:00:00', 'B1;a1', NULL);";

class Merge : public ::testing::Test {
protected:
    fs::path make(const std::string& name, const std::string& sql,
                  const std::string& schema = kAuditedSchema) {
        const fs::path file = dir / name;
        dbtest::Sqlite3(file, schema + sql);
        return file;
    }

    // A source as a database window holds it: open, read-only.
    ChosenDatabase open(const fs::path& file) {
        sources.push_back(std::make_unique<slidebank::db::DatabaseComp>());
        auto& db = *sources.back();
        EXPECT_EQ(db.OpenDatabase(file.string(), db.DefaultPassword(), true, false), 1);
        ChosenDatabase chosen{file.string(), db.WorkingFile(), {}, {}};
        db.GetTableNames(chosen.tables);
        if (db.IsAccessFile())
            chosen.jetPassword = slidebank::db::ReadJetPassword(file);
        return chosen;
    }

    bool merge(const std::vector<ChosenDatabase>& chosen,
               slidebank::merge::MergeOptions options = {}) {
        if (!options.readNames)
            options.readNames = [](const slidebank::SetupRecord& r) {
                return slidebank::DatasetNames{r.value("Slidenames").value_or(""), "Slide"};
            };
        options.progress = [this](int p) { positions.push_back(p); };
        options.user = "merger";
        options.now = {2026, 3, 7, 9, 5, 4};
        slidebank::merge::MergeTarget target;
        target.signer = services.signer;
        target.hook = hook;
        target.open = [this](const std::string& path) -> slidebank::db::DatabaseComp* {
            target_ = std::make_unique<slidebank::db::DatabaseComp>(services);
            return target_->OpenDatabase(path, password, false, false) == 1 ? target_.get()
                                                                            : nullptr;
        };
        return slidebank::merge::MergeDatabaseFiles(newFile.string(), chosen, std::move(options),
                                                    target, error);
    }

    std::string sql(const std::string& query) {
        return dbtest::Sqlite3(target_->WorkingFile(), query);
    }
    std::string keys(const std::string& table, const std::string& key) {
        return sql("SELECT group_concat(k) FROM (SELECT " + key + " AS k FROM " + table +
                   " ORDER BY rowid);");
    }

    testsupport::TempDir dir;
    fs::path newFile = dir / "merged.qdb";
    slidebank::db::DatabaseComp::Services services;
    std::vector<std::unique_ptr<slidebank::db::DatabaseComp>> sources;
    std::unique_ptr<slidebank::db::DatabaseComp> target_;
    std::vector<int> positions;
    std::string error;
    std::string password; // what the finished file is opened with
    std::function<void(slidebank::merge::MergeStep)> hook;
};

// The new file starts as the first database; each further database's
// records come after the earlier ones, which move up by its largest key.
TEST_F(Merge, KeysInBothOrders) {
    const fs::path a = make("A.qdb", kRowsA), b = make("B.qdb", kRowsB);
    struct Case {
        std::vector<fs::path> order;
        const char* data;
        const char* images;
    };
    const Case cases[] = {
        {{a, b}, "5,6,7,8,9,10,11,12,13,14,1,2,3,4\n", "3,4,5,1,2\n"},
        {{b, a}, "11,12,13,14,1,2,3,4,5,6,7,8,9,10\n", "4,5,1,2,3\n"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(merge({open(c.order[0]), open(c.order[1])})) << error;
        EXPECT_EQ(keys("DATA", "ID"), c.data);
        EXPECT_EQ(keys("IMAGES", "ID"), c.images);
        target_->CloseDatabase();
    }
    // Tables 4 + 1 share 100: 20 per table, one further database.
    EXPECT_EQ(positions.front(), 0);
    EXPECT_EQ(positions.back(), 100);
    EXPECT_EQ(dbtest::Sqlite3(a, "SELECT COUNT(*) FROM DATA;"), "10\n");
}

// Merging A into the copy of B: B's references move with the tables they
// point into; 0 and null mean "none" and stay; cells keep their session.
TEST_F(Merge, CrossReferencesMoveWithTheirTables) {
    ASSERT_TRUE(merge({open(make("B.qdb", kRowsB)), open(make("A.qdb", kRowsA))})) << error;
    EXPECT_EQ(sql("SELECT ID, Session, Reason, Full_Image FROM DATA WHERE Slide = 'B' "
                  "ORDER BY rowid;"),
              "11|3|0|5\n12|3|10|\n13|3||0\n14|3|0|4\n");
    EXPECT_EQ(sql("SELECT ID, Session, Reason, Full_Image FROM DATA WHERE ID IN (1, 2, 5) "
                  "ORDER BY rowid;"),
              "1|1|0|1\n2|1|0|\n5|1|2|0\n");
    EXPECT_EQ(sql("SELECT Data_ID, Cell_ID FROM DATA_AUDIT ORDER BY rowid LIMIT 4;"),
              "8|12\n9|12\n10|14\n1|1\n");
    EXPECT_EQ(sql("SELECT DISTINCT d.Slide, s.UserName FROM DATA d JOIN SETUP s "
                  "ON s.Session_ID = d.Session ORDER BY 1;"),
              "A|userA\nB|userB\n");
    EXPECT_EQ(sql("SELECT Session_ID, UserName, Session_Action, Slidenames FROM SETUP "
                  "ORDER BY rowid;"),
              "3|userB|SCORING|B1;a1\n1|userA|SCORING|A1\n2|userA|DECODING|A1;A2\n"
              "4|merger|MERGING DATABASES - B.qdb;A.qdb|B1;a1;A2\n");
    EXPECT_EQ(sql("SELECT Start_DateTime FROM SETUP WHERE Session_ID = 4;"),
              "2026-03-07 09:05:04\n");
}

// Offsets are the largest keys: a table whose last record holds a lower
// key than another loses nothing. A source whose records would still meet
// a taken key stops the merge, naming the table, and leaves no file.
TEST_F(Merge, NoRecordIsSkipped) {
    const fs::path a = make("A.qdb", kRowsA);
    const fs::path unordered =
        make("U.qdb", "INSERT INTO DATA VALUES (1, 1, 0, 0, 'U'), (2, 1, 0, 0, 'U'),"
                      " (4, 1, 0, 0, 'U'), (3, 1, 0, 0, 'U');"
                      "INSERT INTO SETUP VALUES (1, 'userU', 'SCORING', NULL, 'U1', NULL);");
    ASSERT_TRUE(merge({open(a), open(unordered)})) << error;
    EXPECT_EQ(keys("DATA", "ID"), "5,6,7,8,9,10,11,12,13,14,1,2,4,3\n");
    target_->CloseDatabase();
    target_.reset();
    fs::remove(newFile);

    std::string schema = kAuditedSchema;
    schema.replace(schema.find("CREATE UNIQUE INDEX \"DATA.PrimaryKey\" ON DATA (ID);"),
                   std::string("CREATE UNIQUE INDEX \"DATA.PrimaryKey\" ON DATA (ID);").size(), "");
    const fs::path twice =
        make("T.qdb", "INSERT INTO DATA VALUES (1, 1, 0, 0, 'T'), (1, 1, 0, 0, 'T');", schema);
    EXPECT_FALSE(merge({open(a), open(twice)}));
    EXPECT_NE(error.find("DATA"), std::string::npos) << error;
    EXPECT_NE(error.find("T.qdb"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(newFile));
    EXPECT_EQ(target_, nullptr);
}

TEST_F(Merge, DifferentTableListsAreRefused) {
    const fs::path a = make("A.qdb", kRowsA);
    const fs::path other = make("O.qdb", "CREATE TABLE EXTRA (ID INTEGER);");
    const fs::path renamed =
        make("R.qdb", "", std::string(kAuditedSchema) + "ALTER TABLE IMAGES RENAME TO IMAGEZ;");
    for (const auto& second : {other, renamed}) {
        EXPECT_FALSE(merge({open(a), open(second)}));
        EXPECT_EQ(error, "Databases have incompatible table structures");
        EXPECT_FALSE(fs::exists(newFile));
        EXPECT_TRUE(positions.empty());
    }
}

// Without DATA_AUDIT no session record is written, and the united names go
// into the last SETUP record once the records are appended.
TEST_F(Merge, WithoutAuditNamesUniteWithoutARecord) {
    const std::string schema = "CREATE TABLE DATA (ID INTEGER, Session INTEGER, Slide TEXT(255));"
                               "CREATE TABLE SETUP (Session_ID INTEGER, Slidenames MEMO);";
    const fs::path a = make("A.qdb",
                            "INSERT INTO DATA VALUES (1, 1, 'A1'), (2, 2, 'A2');"
                            "INSERT INTO SETUP VALUES (1, 'A1'), (2, 'A1;A2');",
                            schema);
    const fs::path b = make("B.qdb",
                            "INSERT INTO DATA VALUES (1, 1, 'B1');"
                            "INSERT INTO SETUP VALUES (1, 'a2;B1');",
                            schema);
    ASSERT_TRUE(merge({open(a), open(b)})) << error;
    EXPECT_EQ(sql("SELECT Session_ID, Slidenames FROM SETUP ORDER BY rowid;"),
              "2|A1\n3|A1;A2\n1|A1;A2;B1\n");
    EXPECT_EQ(sql("SELECT ID, Session FROM DATA ORDER BY rowid;"), "2|2\n3|3\n1|1\n");
}

// A failure half-way leaves no file: the merge is built in a private
// folder, and nothing reaches the new file's folder.
TEST_F(Merge, InjectedFailureLeavesNoFile) {
    slidebank::merge::MergeOptions options;
    options.afterTable = [](const std::string& table) {
        if (table == "IMAGES")
            throw std::runtime_error("disk full");
    };
    EXPECT_FALSE(merge({open(make("A.qdb", kRowsA)), open(make("B.qdb", kRowsB))}, options));
    EXPECT_EQ(error, "disk full");
    EXPECT_FALSE(fs::exists(newFile));
    EXPECT_EQ(target_, nullptr);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// One chosen database gives its plain copy with the session record; a
// dataset field outside the names table writes no names.
TEST_F(Merge, OneDatabaseIsAPlainCopyWithItsRecord) {
    slidebank::merge::MergeOptions options;
    options.readNames = [](const slidebank::SetupRecord& r) {
        return slidebank::DatasetNames{r.value("Slidenames").value_or(""), "Individual"};
    };
    ASSERT_TRUE(merge({open(make("A.qdb", kRowsA))}, options)) << error;
    EXPECT_EQ(keys("DATA", "ID"), "1,2,3,4,5,6,7,8,9,10\n");
    EXPECT_EQ(sql("SELECT Session_ID, Session_Action, Slidenames IS NULL FROM SETUP "
                  "ORDER BY rowid DESC LIMIT 1;"),
              "3|MERGING DATABASES - A.qdb|1\n");
    EXPECT_EQ(positions, (std::vector<int>{0, 20, 40, 60, 80, 100}));
}

// The merged file is written back and signed when it closes modified; its
// signature then holds, and it opens with the first database's password.
TEST_F(Merge, ResultVerifiesAfterCloseAndKeepsThePassword) {
    integrity_test::Reports reports;
    slidebank::TCryptUtility crypt = integrity_test::MakeUtility(reports);
    slidebank::db::CryptFileSigner signer(crypt);
    services.signer = &signer;
    slidebank::sample::SampleOptions sample;
    sample.password = "s3cret";
    sample.minCells = 5;
    sample.maxCells = 8;
    sample.slidesPerDose = 1;
    const fs::path a = dir / "A.qdb", b = dir / "B.qdb";
    slidebank::sample::GenerateAssayDatabase(a.string(), sample, &signer);
    sample.seed = 7;
    slidebank::sample::GenerateAssayDatabase(b.string(), sample, &signer);
    std::vector<ChosenDatabase> chosen;
    for (const auto& file : {a, b}) {
        sources.push_back(std::make_unique<slidebank::db::DatabaseComp>());
        ASSERT_EQ(sources.back()->OpenDatabase(file.string(), "s3cret", true, false), 1);
        chosen.push_back({file.string(), sources.back()->WorkingFile(), {}, {}});
        sources.back()->GetTableNames(chosen.back().tables);
    }
    password = "s3cret";
    ASSERT_TRUE(merge(chosen)) << error;
    const std::string cells = sql("SELECT COUNT(*) FROM DATA;");
    target_->SetModified();
    target_->CloseDatabase();
    EXPECT_TRUE(crypt.VerifyFile(newFile));
    slidebank::db::DatabaseComp again;
    EXPECT_EQ(again.OpenDatabase(newFile.string(), "wrong", true, false), 0);
    ASSERT_EQ(again.OpenDatabase(newFile.string(), "s3cret", true, false), 1);
    EXPECT_EQ(dbtest::Sqlite3(again.WorkingFile(), "SELECT COUNT(*) FROM DATA;"), cells);
    EXPECT_TRUE(reports.seen.empty());
}

// Two copies of the Access fixture, each through its import: the second
// copy's records take the low keys and the new file keeps the Access
// file's password.
TEST_F(Merge, TwoCopiesOfTheAccessFixture) {
    const fs::path fixture = testsupport::testData("jet/assay_small.qdb");
    const fs::path copy = dir / "assay_small_2.qdb";
    fs::copy_file(fixture, copy);
    password = "morsand";
    ASSERT_TRUE(merge({open(fixture), open(copy)})) << error;
    EXPECT_EQ(sql("SELECT COUNT(*), MIN(ID), MAX(ID) FROM DATA;"), "200|1|200\n");
    EXPECT_EQ(sql("SELECT ID FROM DATA ORDER BY rowid LIMIT 1;"), "101\n");
    // Cell 38 of the first copy, excluded by audit entry 1, is now cell 138
    // with entry 3 (2 entries in the second copy).
    EXPECT_EQ(sql("SELECT Reason, Full_Image FROM DATA WHERE ID = 138;"), "3|\n");
    EXPECT_EQ(sql("SELECT Reason, Full_Image FROM DATA WHERE ID = 126;"), "0|6\n");
    EXPECT_EQ(sql("SELECT Cell_ID FROM DATA_AUDIT WHERE Data_ID = 3;"), "138\n");
    EXPECT_EQ(sql("SELECT Session_Action FROM SETUP ORDER BY rowid DESC LIMIT 1;"),
              "MERGING DATABASES - assay_small.qdb;assay_small_2.qdb\n");
    target_->CloseDatabase();
    slidebank::db::DatabaseComp again;
    EXPECT_EQ(again.OpenDatabase(newFile.string(), "", true, false), 0);
    EXPECT_EQ(again.OpenDatabase(newFile.string(), "morsand", true, false), 1);
}

// Files in a folder whose names start with the prefix.
std::vector<std::string> Named(const fs::path& folder, const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(e.path().filename().string());
    return found;
}

// A merge stopped at any step of writing its result, by SIGKILL or by a
// termination signal, leaves the old file at the new file's name or the
// whole signed merge, never part of one. A termination signal takes the
// hidden temporary file and the private folders with it; after a kill the
// next start removes them.
TEST_F(Merge, InterruptedAtEachStepLeavesTheOldFileOrTheWholeMerge) {
    using slidebank::merge::MergeStep;
    integrity_test::Reports reports;
    slidebank::TCryptUtility crypt = integrity_test::MakeUtility(reports);
    slidebank::db::CryptFileSigner signer(crypt);
    services.signer = &signer;
    const fs::path a = make("A.qdb", kRowsA), b = make("B.qdb", kRowsB);
    for (int sig : {SIGKILL, SIGTERM}) {
        for (MergeStep stop : {MergeStep::Merged, MergeStep::TemporaryWritten, MergeStep::Signed,
                               MergeStep::Replaced}) {
            SCOPED_TRACE(std::to_string(sig) + " at step " + std::to_string(int(stop)));
            testsupport::TempDir tmp;
            testsupport::writeFile(newFile, "the file that was here");
            const pid_t child = ::fork();
            if (child == 0) {
                ::setenv("TMPDIR", tmp.path().c_str(), 1);
                slidebank::db::RemoveWorkingFoldersOnTermination();
                hook = [stop, sig](MergeStep step) {
                    if (step == stop)
                        ::raise(sig);
                };
                // Opened here: the working copies are the child's own.
                merge({open(a), open(b)});
                ::_exit(3);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;

            if (stop == MergeStep::Replaced) {
                EXPECT_TRUE(crypt.VerifyFile(newFile));
                slidebank::db::DatabaseComp merged;
                ASSERT_EQ(merged.OpenDatabase(newFile.string(), "", true, false), 1);
                EXPECT_EQ(dbtest::Sqlite3(merged.WorkingFile(), "SELECT COUNT(*) FROM DATA;"),
                          "14\n");
            } else {
                EXPECT_EQ(testsupport::readFile(newFile), "the file that was here");
            }
            if (sig == SIGKILL) {
                const bool writing =
                    stop == MergeStep::TemporaryWritten || stop == MergeStep::Signed;
                EXPECT_EQ(Named(dir.path(), ".merged.qdb.").size(), writing ? 1u : 0u);
                slidebank::db::RemoveStaleWorkingFolders(tmp.path());
            }
            EXPECT_EQ(Named(dir.path(), "."), std::vector<std::string>{});
            EXPECT_EQ(Named(tmp.path(), slidebank::db::kWorkingFolderPrefix),
                      std::vector<std::string>{});
        }
    }
    EXPECT_EQ(dbtest::Sqlite3(dir / "A.qdb", "SELECT COUNT(*) FROM DATA;"), "10\n");
}

} // namespace mergetest
