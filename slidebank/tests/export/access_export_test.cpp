/*
 * Checks the export of a database to a file with the .mdb extension: how names are refused,
 * proposed and completed, what the exported file holds, and what a failure leaves behind. An
 * export is the source's content without its signature trailer, so an Access source gives an
 * Access file and an SQLite source an SQLite file. The results are judged with outside tools, and
 * tests that need one name it at their start.
 */
#include "core/db/integrity_bridge.h"
#include "core/export/access_export.h"
#include "core/export/file_extension.h"

#include "db_test_support.h"
#include "integrity_test_util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace export_test {

namespace fs = std::filesystem;

// The name rules work on text alone; none of these paths has to exist.
TEST(AccessExportNames, SourcesTargetsAndProposals) {
    struct Case {
        const char* source;
        bool refused;
        const char* proposed;
    };
    const Case cases[] = {
        {"/data/assay_RAW.qdb", false, "assay_RAW.mdb"}, {"/data/plain.mdb", true, "plain.mdb"},
        {"/data/plain.MDB", false, "plain.mdb"},        // only the lower-case text refuses
        {"/data/x.mdb.d/assay.qdb", true, "assay.mdb"}, // anywhere in the path
        {"/data.v2/assay", false, "assay.mdb"},         // a folder's dot is no extension
    };
    // A refused source still gets a proposed name, so the two functions are checked independently
    // for each path.
    for (const auto& c : cases) {
        EXPECT_EQ(slidebank::IsAccessExportRefused(c.source), c.refused) << c.source;
        EXPECT_EQ(slidebank::ProposedExportName(c.source), c.proposed) << c.source;
    }
    EXPECT_EQ(slidebank::AccessExportTarget("/out/result.txt"), "/out/result.mdb");
    EXPECT_EQ(slidebank::AccessExportTarget("/out/result"), "/out/result.mdb");
    // Only the last extension is replaced, and dots in folder names do not count: result.tar.gz
    // gives result.tar.mdb.
    EXPECT_EQ(slidebank::AccessExportTarget("/out.d/result.tar.gz"), "/out.d/result.tar.mdb");
    EXPECT_EQ(slidebank::ChangeFileExt("/a.b/c", ".qdb"), "/a.b/c.qdb");
}

class AccessExport : public ::testing::Test {
protected:
    // Declared before crypt, which is built from it.
    integrity_test::Reports reports;
    slidebank::TCryptUtility crypt = integrity_test::MakeUtility(reports);
    testsupport::TempDir dir;
};

// The Access fixture leaves as the Access database it holds: the bytes
// before its trailer, which mdbtools reads.
TEST_F(AccessExport, JetSourceGivesItsContentAsAnAccessFile) {
    TARVINE_REQUIRE_TOOL("mdb-tables");
    TARVINE_REQUIRE_TOOL("md5sum");
    const fs::path source = testsupport::testData("jet/assay_small.qdb");
    // The target is asked for as out.txt but written as out.mdb; the next two checks show that
    // nothing is left under the requested name.
    ASSERT_TRUE(slidebank::ExportAccessFile(crypt, source.string(), (dir / "out.txt").string()));
    EXPECT_FALSE(fs::exists(dir / "out.txt"));
    const fs::path target = dir / "out.mdb";
    ASSERT_EQ(fs::file_size(target), 344064u);
    // md5sum prints the 32 hex digits first and the path after them, so only the digits are
    // compared.
    EXPECT_EQ(testsupport::run({"md5sum", target.string()}).out.substr(0, 32),
              "fc049da51f09819a209572c3c393fe36");
    const auto tables = testsupport::run({"mdb-tables", "-1", target.string()});
    ASSERT_EQ(tables.exitCode, 0) << tables.err;
    EXPECT_EQ(tables.out, "DATA\nSETUP\nDATA_AUDIT\nSYSTEM_AUDIT\nIMAGES\nDetailList\nDECODE\n");
    const auto count = testsupport::run({"mdb-count", target.string(), "DATA"});
    EXPECT_EQ(count.out, "100\n");
}

// A database this program wrote is an SQLite file: its export is a plain
// SQLite database the sqlite3 shell opens, signed or not.
TEST_F(AccessExport, SqliteSourceGivesAPlainSqliteDatabase) {
    TARVINE_REQUIRE_TOOL("sqlite3");
    slidebank::db::CryptFileSigner signer(crypt);
    // Signed on purpose: only a file with a trailer can show that the export leaves it out.
    const fs::path source = dbtest::MakeSample(dir, "assay_RAW.qdb", {}, &signer);
    ASSERT_EQ(crypt.CheckFile(source), slidebank::SignatureCheck::Verified);
    const std::string signedBytes = testsupport::readFile(source);
    const fs::path target = dir / "export.mdb";
    // An existing target has to be replaced as a whole, with nothing of the older text remaining.
    testsupport::writeFile(target, "an older export");
    ASSERT_TRUE(slidebank::ExportAccessFile(crypt, source.string(), target.string()));
    const std::string exported = testsupport::readFile(target);
    ASSERT_LT(exported.size(), signedBytes.size());
    // The export must equal the beginning of the signed file, the rest being the trailer.
    // Comparing inside EXPECT_TRUE keeps a failure from printing both files.
    EXPECT_TRUE(signedBytes.compare(0, exported.size(), exported) == 0);
    EXPECT_EQ(crypt.CheckFile(target), slidebank::SignatureCheck::NoTrailer);
    EXPECT_EQ(dbtest::Sqlite3(target, "PRAGMA integrity_check;"), "ok\n");
    EXPECT_NE(dbtest::Sqlite3(target, "SELECT COUNT(*) FROM DATA;"), "0\n");
    EXPECT_TRUE(testsupport::readFile(source) == signedBytes);
}

// A failed export leaves whatever the target held, and no temporary file.
TEST_F(AccessExport, FailureLeavesTheTargetAsItWas) {
    // The first failure is a missing source; the target already exists and must keep its text.
    const fs::path target = dir / "kept.mdb";
    testsupport::writeFile(target, "earlier export");
    EXPECT_FALSE(
        slidebank::ExportAccessFile(crypt, (dir / "missing.qdb").string(), target.string()));
    EXPECT_EQ(testsupport::readFile(target), "earlier export");

    const fs::path locked = dir / "locked";
    fs::create_directory(locked);
    ::chmod(locked.c_str(), 0500);
    // Some users, root among them, can write in spite of the folder's mode. The export would then
    // succeed, so this part runs only where writing is really denied.
    if (::access((locked / ".").c_str(), W_OK) != 0) {
        EXPECT_FALSE(slidebank::ExportAccessFile(
            crypt, testsupport::testData("jet/assay_small.qdb").string(),
            (locked / "x.mdb").string()));
        EXPECT_TRUE(fs::is_empty(locked));
    }
    ::chmod(locked.c_str(), 0700);
    // The folder is writable again by now, so it can be removed with the rest. Counting the
    // entries would reveal a temporary file left beside the target.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 2u); // kept.mdb and the folder
}

} // namespace export_test
