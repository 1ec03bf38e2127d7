// A database opened read/write is worked on as a private copy; its file is
// replaced only by a complete, flushed and signed copy, and a failure at
// any step leaves the original file as it was.
#include "core/db/database_comp.h"
#include "core/db/db_error.h"
#include "db_test_support.h"

#include <gtest/gtest.h>

using namespace slidebank::db;
using dbtest::FakeSigner;
using dbtest::MakeSample;
using dbtest::RecordingMessages;
using dbtest::Sqlite3;
namespace fs = std::filesystem;

namespace write_back_test {

// Counts the direct entries of the folder, subfolders included but not searched. Each test's
// folder starts with just the sample database, so a result of 2 after closing would mean a
// temporary file was left beside it.
int FilesIn(const fs::path& dir) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir))
        ++n;
    return n;
}

// Changes the data and marks the database modified, which are two separate acts: the mark is what
// asks for a signature at closing. The last test makes the same change without the mark and gets
// an unsigned file.
void AddNote(DatabaseComp& db) {
    db.UpdateRecord("SETUP", {"Study_ID"}, -1, {"changed"});
    db.SetModified();
}

TEST(WriteBack, ModifiedDatabaseIsWrittenBackAndSigned) {
    testsupport::TempDir dir;
    FakeSigner signer;
    const auto path = MakeSample(dir, "x_DECODED.qdb", {}, &signer);
    // Making the sample signs it once, so this is the starting count. The 2 expected further down
    // then stands for exactly one signature at closing.
    ASSERT_EQ(signer.calls, 1);
    const std::string before = testsupport::readFile(path);
    ASSERT_TRUE(before.ends_with(FakeSigner::kTail));
    {
        DatabaseComp db({&signer, nullptr, nullptr});
        ASSERT_EQ(db.OpenDatabase(path.string(), "morsand", false), 1);
        AddNote(db);
        EXPECT_EQ(testsupport::readFile(path), before) << "nothing is written while open";
        // Closing is what writes the file back. A failure there is not thrown but left as text in
        // LastCloseError, so a caller that ignores that field misses it.
        db.CloseDatabase();
        EXPECT_TRUE(db.LastCloseError.empty()) << db.LastCloseError;
    }
    EXPECT_EQ(signer.calls, 2);
    const std::string after = testsupport::readFile(path);
    EXPECT_TRUE(after.ends_with(FakeSigner::kTail));
    // find gives the first trailer in the file. If that one already sits at the very end, there is
    // no second one further up.
    EXPECT_EQ(after.find(FakeSigner::kTail), after.size() - std::string(FakeSigner::kTail).size())
        << "the old trailer is not carried into the content";
    // The sqlite3 shell reads the signed file (it stops at the last page).
    EXPECT_EQ(Sqlite3(path, "select Study_ID from SETUP order by rowid desc limit 1"), "changed\n");
    EXPECT_EQ(FilesIn(dir.path()), 1) << "no temporary file is left";
}

TEST(WriteBack, UnmodifiedAndReadOnlyDatabasesLeaveTheFileAlone) {
    testsupport::TempDir dir;
    FakeSigner signer;
    const auto path = MakeSample(dir, "y_DECODED.qdb", {}, &signer);
    const std::string before = testsupport::readFile(path);
    {
        DatabaseComp db({&signer, nullptr, nullptr});
        ASSERT_EQ(db.OpenDatabase(path.string(), "morsand", false), 1);
        // Moving through a table only reads, so closing after it must neither rewrite the file nor
        // sign it again.
        db.FindTable("DATA")->Last();
    }
    {
        DatabaseComp db({&signer, nullptr, nullptr});
        ASSERT_EQ(db.OpenDatabase(path.string(), "morsand", true), 1);
        // The database is opened read-only here, and the change is refused with an exception at
        // once rather than dropped at closing.
        EXPECT_THROW(AddNote(db), DbError);
    }
    EXPECT_EQ(testsupport::readFile(path), before);
    EXPECT_EQ(signer.calls, 1);
}

TEST(WriteBack, FailureAtAnyStepKeepsTheOriginal) {
    // Both steps are reached before the original is replaced, so stopping at either must leave the
    // old bytes in place.
    for (WriteBackStep failAt : {WriteBackStep::TemporaryWritten, WriteBackStep::Signed}) {
        testsupport::TempDir dir;
        FakeSigner signer;
        const auto path = MakeSample(dir, "z_DECODED.qdb", {}, &signer);
        const std::string before = testsupport::readFile(path);
        RecordingMessages messages;
        DatabaseComp db({&signer, nullptr, &messages});
        ASSERT_EQ(db.OpenDatabase(path.string(), "morsand", false), 1);
        AddNote(db);
        // The hook is called during CloseDatabase, so it has to be set before that call. Throwing
        // from it plays the part of a disk error at the chosen step.
        db.WriteBackHook = [failAt](WriteBackStep step) {
            if (step == failAt)
                throw DbError("disk unplugged");
        };
        // The hook's exception must not escape from here: its text turns up in LastCloseError and
        // the user is shown a message.
        db.CloseDatabase();
        EXPECT_NE(db.LastCloseError.find("disk unplugged"), std::string::npos);
        EXPECT_EQ(testsupport::readFile(path), before) << static_cast<int>(failAt);
        EXPECT_EQ(FilesIn(dir.path()), 1) << "the temporary file is removed";
        ASSERT_FALSE(messages.shown.empty());
        EXPECT_EQ(messages.shown.back().caption, "Database Error");
    }
}

TEST(WriteBack, FailedSigningStillKeepsTheData) {
    testsupport::TempDir dir;
    FakeSigner signer;
    const auto path = MakeSample(dir, "s_DECODED.qdb", {}, &signer);
    // Set only after the sample is made, so the sample itself carries a signature and just the
    // signing at closing fails.
    signer.fail = true;
    DatabaseComp db({&signer, nullptr, nullptr});
    ASSERT_EQ(db.OpenDatabase(path.string(), "morsand", false), 1);
    AddNote(db);
    db.CloseDatabase();
    // Unlike a failure thrown from the hook, a failed signature does not stop the replacement: the
    // error is reported, yet the changed row is in the file.
    EXPECT_EQ(db.LastCloseError, "the file could not be signed");
    EXPECT_EQ(Sqlite3(path, "select Study_ID from SETUP order by rowid desc limit 1"), "changed\n");
}

TEST(WriteBack, ChangedButNotModifiedIsWrittenUnsigned) {
    testsupport::TempDir dir;
    FakeSigner signer;
    const auto path = MakeSample(dir, "t_DECODED.qdb", {}, &signer);
    {
        DatabaseComp db({&signer, nullptr, nullptr});
        ASSERT_EQ(db.OpenDatabase(path.string(), "morsand", false), 1);
        // SetModified is left out on purpose of the case: the content differs, but the database
        // does not count as modified.
        db.UpdateRecord("SETUP", {"Study_ID"}, -1, {"quiet"});
    }
    EXPECT_EQ(signer.calls, 1) << "signing is for modified databases";
    // The old trailer belonged to the old content, so the rewritten file must not keep it.
    EXPECT_FALSE(testsupport::readFile(path).ends_with(FakeSigner::kTail));
    EXPECT_EQ(Sqlite3(path, "select Study_ID from SETUP order by rowid desc limit 1"), "quiet\n");
}

} // namespace write_back_test
