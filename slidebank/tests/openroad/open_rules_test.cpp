/*
 * Checks the decisions taken around opening a database: whether a path counts as a plain Access
 * file, whether it opens read-only, whether its signature must hold, when the password is asked
 * for, and whether two paths are one file. A plan from planOpen is handed on to signatureFailed,
 * and a caption from databaseCaption is read back by captionPath. Real files are made in a
 * temporary folder just where permissions or file identity matter.
 */
#include "core/openroad/open_rules.h"

#include "testsupport/testsupport.h"

#include <sys/stat.h>

using namespace slidebank;

TEST(OpenRules, PlainAccessFilesByNameAnywhereInThePath) {
    struct Case {
        const char* path;
        bool plain;
    } cases[] = {
        {"/data/run1.qdb", false},           {"/data/copy.mdb", true}, {"/data/COPY.MDB", true},
        {"/data/old.mdb.qdb", true},         // ".mdb" followed by a further extension
        {"/data/exports.Mdb/run.qdb", true}, // a folder named with ".mdb"
        {"/data/mdb/run.qdb", false},
    };
    for (auto& c : cases)
        EXPECT_EQ(isPlainAccessFile(c.path), c.plain) << c.path;
}

TEST(OpenRules, WritableOnlyWithDecodedInTheNameAndWritePermission) {
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        mode_t mode;
        bool readOnly;
    } cases[] = {
        {"run_DECODED.qdb", 0644, false},
        {"run_DECODED_locked.qdb", 0444, true},
        {"run_decoded.qdb", 0644, true},
        {"run_RAW.qdb", 0644, true},
    };
    // Both conditions must hold: 0444 makes a DECODED file read-only, and 0644 does not help a
    // lower-case decoded. The mode is set after writing, as a 0444 file could refuse the write.
    for (auto& c : cases) {
        const auto file = dir / c.name;
        testsupport::writeFile(file, "x");
        chmod(file.c_str(), c.mode);
        EXPECT_EQ(opensReadOnly(file.string()), c.readOnly) << c.name;
    }
    // A missing file has no write permission to find, so it counts as read-only despite its name.
    EXPECT_TRUE(opensReadOnly((dir / "missing_DECODED.qdb").string()));
}

TEST(OpenRules, PlanVerifiesSignaturesOfSignedFilesOnly) {
    EXPECT_FALSE(planOpen("/d/copy.mdb").verifiesSignature);
    EXPECT_TRUE(planOpen("/d/missing_DECODED.qdb").readOnly);
    const OpenPlan signedFile = planOpen("/d/run.qdb");
    ASSERT_TRUE(signedFile.verifiesSignature);
    EXPECT_FALSE(signatureFailed(signedFile, true));
    EXPECT_TRUE(signatureFailed(signedFile, false));
    EXPECT_TRUE(signatureFailed(signedFile, std::nullopt)); // no signing service to ask
    // A plan that verifies no signature cannot fail on one, whatever the result passed in.
    const OpenPlan plain = planOpen("/d/copy.mdb");
    EXPECT_FALSE(signatureFailed(plain, false));
    EXPECT_FALSE(signatureFailed(plain, std::nullopt));
}

TEST(OpenRules, PasswordLoopAsksFromTheSecondRefusalOn) {
    // At 0 the retry goes ahead without a prompt; at 1 the user is asked.
    EXPECT_FALSE(asksBeforeRetry(0));
    EXPECT_TRUE(asksBeforeRetry(1));
    EXPECT_EQ(passwordPrompt("run_RAW.qdb"), "Password for 'run_RAW'");
    EXPECT_EQ(alreadyOpenMessage("/d/a.qdb"), "Database '/d/a.qdb' already open!");
}

TEST(OpenRules, CaptionsCarryThePath) {
    EXPECT_EQ(databaseCaption("/d/a.qdb"), "Database Open: /d/a.qdb");
    EXPECT_EQ(captionPath(databaseCaption("/d/a b.qdb")), "/d/a b.qdb");
    // Text too short to hold the caption's prefix gives an empty path.
    EXPECT_EQ(captionPath("short"), "");
    EXPECT_EQ(baseNameWithoutExtension("/d/run_RAW.qdb"), "run_RAW");
    // Just the last extension goes, so inner dots stay in the name.
    EXPECT_EQ(baseNameWithoutExtension("/d/a.b.mdb"), "a.b");
}

TEST(OpenRules, SameFileThroughAnotherSpellingOfItsPath) {
    testsupport::TempDir dir;
    // The folder must exist, or sub/.. would not resolve on disk.
    std::filesystem::create_directories(dir / "sub");
    testsupport::writeFile(dir / "a.qdb", "x");
    testsupport::writeFile(dir / "b.qdb", "y");
    std::filesystem::create_symlink(dir / "a.qdb", dir / "link.qdb");
    const std::string a = (dir / "a.qdb").string();
    EXPECT_TRUE(sameDatabaseFile(a, a));
    EXPECT_TRUE(sameDatabaseFile(a, (dir / "sub/../a.qdb").string()));
    EXPECT_TRUE(sameDatabaseFile(a, (dir / "link.qdb").string()));
    EXPECT_FALSE(sameDatabaseFile(a, (dir / "b.qdb").string()));
    // A path with no file behind it compares as different.
    EXPECT_FALSE(sameDatabaseFile(a, (dir / "missing.qdb").string()));
}
