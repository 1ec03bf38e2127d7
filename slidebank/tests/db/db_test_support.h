// Doubles and helpers shared by the engine layer's tests.
#pragma once

#include "assay_sample.h"
#include "core/db/database_comp.h"

#include <testsupport/testsupport.h>

#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace dbtest {

// Appends a recognisable tail in place of a signature trailer and counts
// calls; can be told to fail.
class FakeSigner : public slidebank::db::FileSigner {
public:
    bool SignFile(const std::string& path) override {
        ++calls;
        signedPaths.push_back(path);
        if (fail)
            return false;
        std::string bytes = testsupport::readFile(path);
        testsupport::writeFile(path, bytes + std::string(kTail));
        return true;
    }
    static constexpr const char* kTail = "--FAKE-SIGNATURE-TRAILER--";
    int calls = 0;
    bool fail = false;
    std::vector<std::string> signedPaths;
};

// Keeps every message instead of showing it.
class RecordingMessages : public slidebank::db::MessageSink {
public:
    int Execute(const std::string& text, const std::string& caption, int flags) override {
        shown.push_back({text, caption, flags});
        return 1;
    }
    struct Shown {
        std::string text, caption;
        int flags;
    };
    std::vector<Shown> shown;
};

// A small generated sample (mixed-case layout unless told otherwise).
inline std::filesystem::path MakeSample(const testsupport::TempDir& dir, const std::string& name,
                                        slidebank::sample::SampleOptions options = {},
                                        slidebank::db::FileSigner* signer = nullptr) {
    if (options.minCells == 50 && options.maxCells == 150) {
        options.minCells = 5;
        options.maxCells = 8;
    }
    options.slidesPerDose = 1;
    auto path = dir / name;
    slidebank::sample::GenerateAssayDatabase(path.string(), options, signer);
    return path;
}

// Assay files never run the triggers their schema carries. A test that
// makes the engine refuse a change through a trigger turns them on for the
// database's own connection.
inline void RunTriggers(slidebank::db::Connection& connection) {
    sqlite3_db_config(connection.Handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr);
}

inline std::string Sqlite3(const std::filesystem::path& db, const std::string& sql) {
    auto r = testsupport::run({"sqlite3", db.string(), sql});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

} // namespace dbtest
