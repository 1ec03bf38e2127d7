// The open road of a 100 000-cell assay database (50 MB), as the main
// window runs it without its dialogs: the signature check, the working
// copy, the engine's open and the password check, and, for a file whose
// signature fails, the record checksum pass over every table. Each against
// `cp` of the same file plus the sqlite3 shell opening the copy, in the
// same run (counter "ratio"; target 1.5 for the signed file). Closing a
// modified database (write-back and signing) is measured beside it.
#include "assay_bench_support.h"
#include "core/db/database_comp.h"
#include "core/db/integrity_bridge.h"
#include "core/integrity/crypt_utility.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace fs = std::filesystem;
using namespace slidebank;
using namespace benchsupport;

namespace {

using Clock = std::chrono::steady_clock;

TCryptUtility& Crypt() {
    static TCryptUtility crypt(TCryptUtility::kContainerName, TCryptUtility::kProviderName,
                               TCryptUtility::kProviderType, 0,
                               [](const std::string&, const std::string&) {});
    return crypt;
}

// The generated database signed, and a copy whose trailer no longer fits.
const fs::path& SignedDatabase() {
    static const fs::path path = [] {
        const fs::path p = Folder().Path() / "signed.qdb";
        fs::copy_file(LargeDatabase(), p, fs::copy_options::overwrite_existing);
        if (!Crypt().SignFile(p))
            std::abort();
        return p;
    }();
    return path;
}

const fs::path& UnsignedDatabase() {
    static const fs::path path = [] {
        const fs::path p = Folder().Path() / "unsigned.qdb";
        fs::copy_file(LargeDatabase(), p, fs::copy_options::overwrite_existing);
        return p;
    }();
    return path;
}

// cp of the file, then the shell opening the copy and reading its schema.
double ReferenceSeconds(const fs::path& file) {
    const fs::path copy = Folder().Path() / "reference_copy.qdb";
    return Best(3, [&] {
        const double s = RunQuiet({"cp", file.string(), copy.string()}) +
                         RunQuiet({"sqlite3", copy.string(), "select count(*) from sqlite_master"});
        fs::remove(copy);
        return s;
    });
}

// The road up to an open window; false when it would have asked the user.
double OpenRoadSeconds(const fs::path& file, bool& quiet) {
    const auto start = Clock::now();
    PendingSignatureCheck signature = Crypt().BeginCheckFile(file);
    db::DatabaseComp database;
    quiet = database.OpenDatabase(file.string(), "morsand", true) == 1;
    const bool signatureFailed = !signature.Verified();
    if (quiet && signatureFailed) {
        db::DatabaseChecksumSource source(database);
        DataHashAlgorithm hash;
        quiet = VerifyRecordChecksums(source, hash, nullptr).ok;
    }
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    database.CloseDatabase();
    return s;
}

void OpenRoad(benchmark::State& state, const fs::path& file, double target) {
    bool quiet = true;
    double best = 1e30;
    for (auto _ : state) {
        const double s = OpenRoadSeconds(file, quiet);
        best = std::min(best, s);
        state.SetIterationTime(s);
    }
    if (!quiet) {
        state.SkipWithError("the database did not open without a question");
        return;
    }
    const double reference = ReferenceSeconds(file);
    state.counters["reference_ms"] = reference * 1e3;
    state.counters["ratio"] = best / reference;
    if (target > 0)
        state.counters["target"] = target;
}

void BM_OpenRoadSigned(benchmark::State& state) {
    OpenRoad(state, SignedDatabase(), 1.5);
}
BENCHMARK(BM_OpenRoadSigned)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenRoadSignatureFailed(benchmark::State& state) {
    OpenRoad(state, UnsignedDatabase(), 0);
}
BENCHMARK(BM_OpenRoadSignatureFailed)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Closing a modified database: written back beside the original through a
// temporary file, flushed, signed and renamed over it. Reference: cp of
// the file followed by sync of the copy.
void BM_CloseModifiedDatabase(benchmark::State& state) {
    const fs::path file = Folder().Path() / "close_DECODED.qdb";
    fs::copy_file(SignedDatabase(), file, fs::copy_options::overwrite_existing);
    db::CryptFileSigner signer(Crypt());
    double best = 1e30;
    for (auto _ : state) {
        db::DatabaseComp database({&signer, nullptr, nullptr});
        if (database.OpenDatabase(file.string(), "morsand", false) != 1) {
            state.SkipWithError("the database did not open");
            return;
        }
        database.UpdateRecord("SETUP", {"Study_ID"}, -1, {"benchmark"});
        database.SetModified();
        const auto start = Clock::now();
        database.CloseDatabase();
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        best = std::min(best, s);
        state.SetIterationTime(s);
    }
    const fs::path copy = Folder().Path() / "reference_close.qdb";
    const double reference = Best(3, [&] {
        const double s =
            RunQuiet({"cp", file.string(), copy.string()}) + RunQuiet({"sync", copy.string()});
        fs::remove(copy);
        return s;
    });
    fs::remove(file);
    state.counters["reference_ms"] = reference * 1e3;
    state.counters["ratio"] = best / reference;
}
BENCHMARK(BM_CloseModifiedDatabase)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
