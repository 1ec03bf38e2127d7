// The open road of a 100 000-cell assay database (50 MB), as the main
// window runs it without its dialogs: the signature check, the working
// copy, the engine's open and the password check, and, for a file whose
// signature fails, the record checksum pass over every table. Each against
// `cp` of the same file plus the sqlite3 shell opening the copy, in the
// same run (counter "ratio"; target 1.5 for the signed file). Beside the
// signed open, its floor: OpenSSL's MD5 of the same content bytes read from
// the page cache in this process, against the same reference (counter
// "md5_floor_ratio", and the open against it: "vs_md5_floor"); one MD5
// stream cannot be split, so no open of a signed file can be faster. The two ways of making the
// working copy while taking the digest are compared on their own (BM_SignedCopyAndDigest). Closing
// a modified database (write-back and signing) is measured beside it.
#include "assay_bench_support.h"
#include "core/db/database_comp.h"
#include "core/db/integrity_bridge.h"
#include "core/integrity/crypt_utility.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// The bytes before a signed file's trailer (its last four bytes give the
// trailer body's length).
std::uint64_t SignedContentLength(int fd) {
    struct stat st {};
    unsigned char tail[4] = {};
    if (::fstat(fd, &st) != 0 || ::pread(fd, tail, 4, st.st_size - 4) != 4)
        std::abort();
    const std::uint32_t body = tail[0] | (tail[1] << 8) | (tail[2] << 16) | (tail[3] << 24);
    return std::uint64_t(st.st_size) - body - 4;
}

// Reads [0, length) of `fd` in 1 MiB blocks into the digest and, when
// `copyTo` is open, writes each block there too.
void DigestBlocks(int fd, std::uint64_t length, int copyTo = -1) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
    std::vector<unsigned char> block(std::size_t(1) << 20);
    for (std::uint64_t offset = 0; offset < length;) {
        const auto want = std::size_t(std::min<std::uint64_t>(block.size(), length - offset));
        const ssize_t got = ::pread(fd, block.data(), want, off_t(offset));
        if (got <= 0)
            std::abort();
        EVP_DigestUpdate(ctx, block.data(), std::size_t(got));
        if (copyTo >= 0 && ::write(copyTo, block.data(), std::size_t(got)) != got)
            std::abort();
        offset += std::uint64_t(got);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(ctx, digest, &size);
    EVP_MD_CTX_free(ctx);
    benchmark::DoNotOptimize(digest);
}

// OpenSSL's MD5 of the content, from the page cache: the floor of the open.
double Md5FloorSeconds(const fs::path& file) {
    const auto start = Clock::now();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    DigestBlocks(fd, SignedContentLength(fd));
    ::close(fd);
    return std::chrono::duration<double>(Clock::now() - start).count();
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

// The best open over the iterations. With `withFloor`, the floor takes its
// turn beside each open, first every other time, and the open is set against
// the best floor: a spell in which the machine runs slower falls on both.
void OpenRoad(benchmark::State& state, const fs::path& file, double target, bool withFloor) {
    bool quiet = true;
    double best = 1e30, floor = 1e30;
    bool floorFirst = false;
    for (auto _ : state) {
        if (withFloor && floorFirst)
            floor = std::min(floor, Md5FloorSeconds(file));
        const double s = OpenRoadSeconds(file, quiet);
        if (withFloor && !floorFirst)
            floor = std::min(floor, Md5FloorSeconds(file));
        floorFirst = !floorFirst;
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
    if (withFloor) {
        state.counters["md5_floor_ms"] = floor * 1e3;
        state.counters["md5_floor_ratio"] = floor / reference;
        state.counters["vs_md5_floor"] = best / floor;
    }
}

void BM_OpenRoadSigned(benchmark::State& state) {
    OpenRoad(state, SignedDatabase(), 1.5, true);
}
BENCHMARK(BM_OpenRoadSigned)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_OpenRoadSignatureFailed(benchmark::State& state) {
    OpenRoad(state, UnsignedDatabase(), 0, false);
}
BENCHMARK(BM_OpenRoadSignatureFailed)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The working copy and the content's digest, made two ways: 0 the kernel
// copies the file while a second thread hashes it from the page cache (the
// open road's way); 1 one read of each block feeds the digest and the copy.
// Against the same reference as the open (counter "ratio").
void BM_SignedCopyAndDigest(benchmark::State& state) {
    const fs::path& file = SignedDatabase();
    const fs::path copy = Folder().Path() / "digest_copy.db";
    const bool oneRead = state.range(0) == 1;
    double best = 1e30;
    for (auto _ : state) {
        const auto start = Clock::now();
        const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        const int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const std::uint64_t length = SignedContentLength(in);
        if (oneRead) {
            DigestBlocks(in, length, out);
        } else {
            std::thread hashing([&] { DigestBlocks(in, length); });
            loff_t from = 0;
            while (std::uint64_t(from) < length)
                if (::copy_file_range(in, &from, out, nullptr, length - std::uint64_t(from), 0) <=
                    0)
                    std::abort();
            hashing.join();
        }
        ::close(out);
        ::close(in);
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        fs::remove(copy);
        best = std::min(best, s);
        state.SetIterationTime(s);
    }
    const double reference = ReferenceSeconds(file);
    state.counters["reference_ms"] = reference * 1e3;
    state.counters["ratio"] = best / reference;
}
BENCHMARK(BM_SignedCopyAndDigest)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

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
