// Generated assay databases opened for writing, and the sqlite3 shell's
// view of the file the engine works on.
#pragma once

#include "db_test_support.h"

#include <memory>

namespace recordstest {

struct OpenSample {
    testsupport::TempDir dir;
    std::filesystem::path file;
    slidebank::db::DatabaseComp db;

    // prepare runs on the file (through the sqlite3 shell) before opening.
    explicit OpenSample(slidebank::sample::SampleOptions options = {},
                        const std::string& prepare = "", bool readOnly = false) {
        file = dbtest::MakeSample(dir, "assay.qdb", options);
        if (!prepare.empty())
            dbtest::Sqlite3(file, prepare);
        EXPECT_EQ(db.OpenDatabase(file.string(), db.DefaultPassword(), readOnly, false), 1);
    }
    // The answer of the sqlite3 shell on the working file.
    std::string Sql(const std::string& query) const {
        return dbtest::Sqlite3(db.WorkingFile(), query);
    }
};

inline slidebank::DateTime When() {
    slidebank::DateTime t;
    t.year = 2026;
    t.month = 3;
    t.day = 7;
    t.hour = 9;
    t.minute = 5;
    t.second = 4;
    return t;
}

} // namespace recordstest
