// The engine layer together with the signature utility and the record
// checksum routines: signed samples verify, a modified database is written
// back with a valid trailer, checksums are judged over imported and
// generated tables.
#include "core/db/integrity_bridge.h"
#include "db_test_support.h"

#include <gtest/gtest.h>

using namespace slidebank;
using namespace slidebank::db;
using dbtest::MakeSample;
using dbtest::Sqlite3;

namespace {

TCryptUtility MakeCrypt() {
    return TCryptUtility(TCryptUtility::kContainerName, TCryptUtility::kProviderName,
                         TCryptUtility::kProviderType, 0,
                         [](const std::string&, const std::string&) {});
}

} // namespace

TEST(IntegrityBridge, WrittenBackDatabaseCarriesAValidTrailer) {
    testsupport::TempDir dir;
    TCryptUtility crypt = MakeCrypt();
    CryptFileSigner signer(crypt);
    const auto path = MakeSample(dir, "v_DECODED.qdb", {}, &signer);
    ASSERT_TRUE(crypt.VerifyFile(path));
    {
        DatabaseComp db({&signer, nullptr, nullptr});
        ASSERT_EQ(db.OpenDatabase(path.string(), "morsand", false), 1);
        db.UpdateRecord("SETUP", {"Study_ID"}, -1, {"re-signed"});
        db.SetModified();
    }
    EXPECT_TRUE(crypt.VerifyFile(path));
    EXPECT_EQ(Sqlite3(path, "select Study_ID from SETUP order by rowid desc limit 1"),
              "re-signed\n");
    std::string bytes = testsupport::readFile(path);
    bytes[200] = static_cast<char>(bytes[200] ^ 1);
    testsupport::writeFile(path, bytes);
    EXPECT_FALSE(crypt.VerifyFile(path));
}

TEST(IntegrityBridge, RecordChecksumsOverEngineTables) {
    struct Case {
        const char* fixture;
        bool ok;
        std::vector<std::string> failed;
    } cases[] = {{"jet/assay_small.qdb", true, {}},
                 {"jet/assay_blinded.qdb", true, {}},
                 {"jet/assay_small_tampered.qdb", false, {"DATA"}},
                 {"jet/assay_small_tampered_freespace.qdb", true, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        DatabaseComp db;
        ASSERT_EQ(db.OpenDatabase(testsupport::testData(c.fixture).string(), "morsand", true), 1);
        DatabaseChecksumSource source(db);
        DataHashAlgorithm hash;
        const auto result = VerifyRecordChecksums(source, hash, nullptr);
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.failedTables, c.failed);
    }
}

TEST(IntegrityBridge, ChecksumsOfAChangedRecordAreRewrittenByIdentity) {
    testsupport::TempDir dir;
    DatabaseComp db;
    ASSERT_EQ(db.OpenDatabase(MakeSample(dir, "c.qdb").string(), "morsand", false), 1);
    DatabaseChecksumSource source(db);
    DataHashAlgorithm hash;
    ASSERT_TRUE(VerifyRecordChecksums(source, hash, nullptr).ok);
    db.UpdateRecord("DATA", {"Notes"}, 3, {"edited"});
    EXPECT_EQ(VerifyRecordChecksums(source, hash, nullptr).failedTables,
              std::vector<std::string>{"DATA"});
    Transaction t(*db.EngineDatabase());
    ASSERT_TRUE(UpdateRecordChecksums(source, hash, nullptr).ok);
    t.Commit();
    EXPECT_TRUE(VerifyRecordChecksums(source, hash, nullptr).ok);

    DatabaseComp readOnly;
    ASSERT_EQ(readOnly.OpenDatabase(MakeSample(dir, "r.qdb").string(), "morsand", true), 1);
    DatabaseChecksumSource roSource(readOnly);
    EXPECT_FALSE(UpdateRecordChecksums(roSource, hash, nullptr).ok);
}
