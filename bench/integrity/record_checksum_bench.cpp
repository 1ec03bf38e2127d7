// Verifying and updating the record checksums of the DATA table of a
// 100 000-cell database, against `openssl dgst -md5` over a file holding the
// same field texts (written once by the benchmark), in the same run.
// Target: verify within 2x of openssl (counter "vs_openssl_dgst"). Ours and
// openssl run in turns, one pair per iteration; the ratio is the median of
// the pairs' ratios.
#include "assay_bench_support.h"
#include "core/db/connection.h"
#include "core/db/integrity_bridge.h"
#include "core/db/table.h"
#include "core/integrity/record_checksums.h"
#include "in_turns.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;
using namespace slidebank;
using namespace benchsupport;

namespace {

// The texts that enter the DATA digests, every record's joined without
// separators, as one file.
const fs::path& FieldTextFile() {
    static const fs::path path = [] {
        const fs::path p = Folder().Path() / "data_field_texts.txt";
        db::Connection c(LargeDatabase(), db::Connection::Mode::ReadOnly);
        db::Table data(c, "DATA");
        data.Open();
        db::TableChecksumSource source(data);
        std::ofstream out(p, std::ios::binary);
        source.ForEachRecord(SplitFieldList(kDataChecksumFields),
                             [&](std::int64_t, const std::vector<Variant>& values) {
                                 for (const auto& v : values)
                                     out << VariantToText(v);
                                 return true;
                             });
        return p;
    }();
    return path;
}

// One run of openssl over the texts, in seconds.
double OpensslSeconds() {
    return RunQuiet({"openssl", "dgst", "-md5", FieldTextFile().string()});
}

// Runs `ours` (which gives its own seconds) and openssl in turns, one pair
// per iteration, each iteration's time ours; the median over the pairs of
// ours / openssl, and the index of the pair that gave it.
template <class Ours>
double MedianVsOpenssl(benchmark::State& state, Ours ours, std::size_t& medianPair) {
    OpensslSeconds();
    const auto times = bench_support::TurnsOf(
        state,
        [&] {
            const double s = ours();
            state.SetIterationTime(s);
            return s;
        },
        OpensslSeconds, [] {});
    const double median = times.medianRatio();
    medianPair = 0;
    for (std::size_t i = 0; i < times.ours.size(); ++i) {
        const double ratio = times.ours[i] / times.reference[i];
        const double best = times.ours[medianPair] / times.reference[medianPair];
        if (std::abs(ratio - median) < std::abs(best - median))
            medianPair = i;
    }
    return median;
}

// CPU seconds of MD5 alone over the same texts in this process, one digest
// per record as verifying makes them: the floor of the verify's CPU. Best
// of five.
double Md5OfRecordsSeconds() {
    static const double best = [] {
        std::vector<std::string> records;
        db::Connection c(LargeDatabase(), db::Connection::Mode::ReadOnly);
        db::Table data(c, "DATA");
        data.Open();
        db::TableChecksumSource source(data);
        source.ForEachRecord(SplitFieldList(kDataChecksumFields),
                             [&](std::int64_t, const std::vector<Variant>& values) {
                                 std::string text;
                                 for (const auto& v : values)
                                     text += VariantToText(v);
                                 records.push_back(std::move(text));
                                 return true;
                             });
        DataHashAlgorithm hash;
        return Best(5, [&] {
            const auto start = std::chrono::steady_clock::now();
            for (const std::string& r : records) {
                hash.DestroyHash();
                const std::string_view text(r);
                char checksum[32];
                if (!hash.AddTexts(&text, 1) || !hash.GetHashChars(checksum))
                    std::abort();
            }
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
    }();
    return best;
}

// CPU seconds of every thread of this process so far.
double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Wall seconds of one verify; `cpu` gets the CPU seconds of all threads.
double Verify(const fs::path& file, double& cpu) {
    db::Connection c(file, db::Connection::Mode::ReadOnly);
    db::Table data(c, "DATA");
    data.Open();
    db::TableChecksumSource source(data);
    DataHashAlgorithm hash;
    const double cpuStart = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = VerifyTableChecksums(&source, "DATA", kDataChecksumFields, nullptr, hash,
                                         kChecksumFieldName);
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu = ProcessCpuSeconds() - cpuStart;
    if (!ok)
        std::abort();
    return s;
}

void BM_VerifyDataChecksums(benchmark::State& state) {
    std::vector<double> walls, cpus;
    std::size_t medianPair = 0;
    const double ratio = MedianVsOpenssl(
        state,
        [&] {
            double cpu = 0;
            walls.push_back(Verify(LargeDatabase(), cpu));
            cpus.push_back(cpu);
            return walls.back();
        },
        medianPair);
    if (walls.empty())
        return;
    state.counters["vs_openssl_dgst"] = ratio;
    state.counters["openssl_ms"] = walls[medianPair] / ratio * 1e3;
    // Threads' CPU time of the median pair's verify, against its wall
    // time, and against MD5's own cost of the same records.
    state.counters["cpu_ms"] = cpus[medianPair] * 1e3;
    state.counters["md5_ms"] = Md5OfRecordsSeconds() * 1e3;
    state.counters["cpu_vs_md5"] = cpus[medianPair] / Md5OfRecordsSeconds();
    state.counters["target"] = 2.0;
}
BENCHMARK(BM_VerifyDataChecksums)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

double Update(const fs::path& file) {
    db::Connection c(file, db::Connection::Mode::ReadWrite);
    db::Table data(c, "DATA");
    data.Open();
    db::TableChecksumSource source(data);
    DataHashAlgorithm hash;
    const auto start = std::chrono::steady_clock::now();
    db::Transaction t(c);
    const bool ok = UpdateTableChecksums(&source, "DATA", kDataChecksumFields, nullptr, hash,
                                         kChecksumFieldName);
    t.Commit();
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok)
        std::abort();
    return s;
}

// Updating rewrites every record as well; its ratio is reported beside the
// verify's, with no target of its own.
void BM_UpdateDataChecksums(benchmark::State& state) {
    const fs::path copy = Folder().Path() / "update.qdb";
    fs::copy_file(LargeDatabase(), copy, fs::copy_options::overwrite_existing);
    std::size_t medianPair = 0;
    const double ratio = MedianVsOpenssl(
        state, [&] { return Update(copy); }, medianPair);
    fs::remove(copy);
    state.counters["vs_openssl_dgst"] = ratio;
}
BENCHMARK(BM_UpdateDataChecksums)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
