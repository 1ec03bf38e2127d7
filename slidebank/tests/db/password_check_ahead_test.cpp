// The password check begun ahead of an open: the open takes the key derived
// ahead only for the same password, salt and rounds, and answers exactly as
// it does without it whatever happened to the file in between.
#include "core/db/database_comp.h"
#include "core/db/password_check_ahead.h"
#include "core/db/password_verifier.h"
#include "db_test_support.h"

#include <gtest/gtest.h>

using namespace slidebank::db;
using dbtest::MakeSample;
using dbtest::RecordingMessages;
namespace fs = std::filesystem;

namespace password_check_ahead_test {

PasswordRecord RecordOf(const fs::path& file) {
    const Connection connection(file, Connection::Mode::Immutable);
    auto record = ReadPasswordRecord(connection);
    EXPECT_TRUE(record.has_value());
    return record.value_or(PasswordRecord{});
}

TEST(PasswordCheckAhead, GivesTheKeyOnceForTheSameInputsOnly) {
    testsupport::TempDir dir;
    const auto path = MakeSample(dir, "a.qdb");
    const PasswordRecord record = RecordOf(path);
    const std::string password = DefaultPassword(nullptr);
    {
        PasswordCheckAhead ahead(path, password);
        EXPECT_FALSE(TakeKeyDerivedAhead("other", record.salt, record.iterations));
        Blob otherSalt = record.salt;
        otherSalt[0] ^= 1;
        EXPECT_FALSE(TakeKeyDerivedAhead(password, otherSalt, record.iterations))
            << "another salt is another verifier";
        EXPECT_FALSE(TakeKeyDerivedAhead(password, record.salt, record.iterations))
            << "the key was given out with the refusal above";
    }
    {
        PasswordCheckAhead ahead(path, password);
        const auto key = TakeKeyDerivedAhead(password, record.salt, record.iterations);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(*key, record.verifier);
        EXPECT_FALSE(TakeKeyDerivedAhead(password, record.salt, record.iterations));
    }
    EXPECT_FALSE(TakeKeyDerivedAhead(password, record.salt, record.iterations))
        << "nothing stands once the check ahead is gone";
}

TEST(PasswordCheckAhead, FilesWithoutAVerifierLeaveNothing) {
    testsupport::TempDir dir;
    const auto sample = MakeSample(dir, "a.qdb");
    const PasswordRecord record = RecordOf(sample);
    RecordingMessages messages;
    const auto plain = dir / "plain.qdb";
    ASSERT_TRUE(DatabaseComp({nullptr, nullptr, &messages}).CreateDatabaseFile(plain.string(), ""));
    testsupport::writeFile(dir / "text.qdb", "not a database at all");
    for (const fs::path& file : {plain, dir / "text.qdb", dir / "missing.qdb",
                                 testsupport::testData("jet/assay_small.qdb")}) {
        PasswordCheckAhead ahead(file, "morsand");
        EXPECT_FALSE(TakeKeyDerivedAhead("morsand", record.salt, record.iterations)) << file;
    }
}

// The open with a check ahead standing, table of what stood and what the
// file and the user then did.
TEST(PasswordCheckAhead, OpensAnswerAsWithoutIt) {
    struct Case {
        const char* name;
        std::string aheadPassword;
        std::string newFilePassword; // set after the check began; "" keeps it
        std::string openPassword;
        int opened;
    };
    const std::string standard = DefaultPassword(nullptr);
    const Case cases[] = {
        {"default password ahead and at the open", standard, "", standard, 1},
        {"another password ahead", "other", "", standard, 1},
        {"a wrong password at the open", standard, "", "wrong", 0},
        {"the file's password changed meanwhile, old one tried", standard, "second", standard, 0},
        {"the file's password changed meanwhile, new one tried", standard, "second", "second", 1},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const auto path = MakeSample(dir, "a.qdb");
        RecordingMessages messages;
        PasswordCheckAhead ahead(path, c.aheadPassword);
        if (!c.newFilePassword.empty()) {
            DatabaseComp change({nullptr, nullptr, &messages});
            ASSERT_TRUE(
                change.SetDatabasePassword(path.string(), standard, false, c.newFilePassword))
                << c.name;
        }
        DatabaseComp db({nullptr, nullptr, &messages});
        EXPECT_EQ(db.OpenDatabase(path.string(), c.openPassword, true), c.opened) << c.name;
        EXPECT_TRUE(messages.shown.empty()) << c.name;
    }
}

} // namespace password_check_ahead_test
