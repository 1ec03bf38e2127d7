// The Access export and the stand-alone CD's database copy of a 512 MiB
// signed database against cp copying the same file in the same run
// (target: at most 1.2 times cp). The export flushes its temporary file
// before the rename, so its reference flushes the copy too (sync FILE).
#include "core/export/access_export.h"
#include "core/integrity/crypt_utility.h"
#include "core/standalone/make_cd.h"

#include "assay_bench_support.h"

#include <benchmark/benchmark.h>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

// The shift is done in size_t and gives 536 870 912 bytes, a whole number of the 1 MiB blocks that
// LargeSignedFile writes, so its loop stops exactly at this size.
constexpr std::size_t kDatabaseBytes = std::size_t(512) << 20;

// Built on the first call and then shared, so the file is signed and exported through the same
// object.
slidebank::TCryptUtility& Crypt() {
    static slidebank::TCryptUtility crypt(slidebank::TCryptUtility::kContainerName,
                                          slidebank::TCryptUtility::kProviderName,
                                          slidebank::TCryptUtility::kProviderType, 0);
    return crypt;
}

// Random bytes with a signature trailer: the copies read no structure.
const fs::path& LargeSignedFile() {
    // The static's initialiser runs once per process. Both benchmarks copy this one file, so
    // neither may change it.
    static const fs::path path = [] {
        fs::path p = benchsupport::Folder().Path() / "large_RAW.qdb";
        std::ofstream out(p, std::ios::binary);
        std::mt19937_64 random(42);
        // 2^17 words of 8 bytes make 1 MiB, so the loop below writes 512 blocks. The fixed seed
        // gives the same content in every run.
        std::vector<std::uint64_t> block(1 << 17);
        for (std::size_t written = 0; written < kDatabaseBytes; written += block.size() * 8) {
            for (auto& word : block)
                word = random();
            out.write(reinterpret_cast<const char*>(block.data()),
                      std::streamsize(block.size() * 8));
        }
        // Closing hands the stream's buffered bytes to the file before SignFile works on it by
        // path.
        out.close();
        Crypt().SignFile(p);
        // Nothing of the file may still be on its way to the disk when the
        // copies are timed.
        benchsupport::RunQuiet({"sync", p.string()});
        return p;
    }();
    return path;
}

double Seconds(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes the place of the progress window, so the timing holds the copying and no drawing.
class QuietProgress : public slidebank::CdProgress {
public:
    void Show(const std::string&, const std::string&) override {}
    void Position(int) override {}
    void Hide() override {}
};

// Answers each message at once with 1 and keeps its text, from which the CD benchmark learns how
// the copying ended.
class QuietMessages : public slidebank::db::MessageSink {
public:
    int Execute(const std::string& text, const std::string&, int) override {
        last = text;
        return 1;
    }
    std::string last;
};

// Compares the best of three exports with the best of three flushed cp runs. The framework's own
// time covers all six copies together, so the result is in the counters.
void BM_AccessExport(benchmark::State& state) {
    const fs::path source = LargeSignedFile();
    const fs::path target = benchsupport::Folder().Path() / "export.mdb";
    // A failed export marks the benchmark as failed, but the lambda still returns its elapsed
    // time.
    auto once = [&] {
        return Seconds([&] {
            if (!slidebank::ExportAccessFile(Crypt(), source.string(), target.string()))
                state.SkipWithError("export failed");
        });
    };
    const fs::path copy = benchsupport::Folder().Path() / "cp_export.mdb";
    // A shell is needed for the "&&", which flushes the copy only once cp has succeeded.
    auto reference = [&] {
        return benchsupport::RunQuiet({"sh", "-c",
                                       "cp '" + source.string() + "' '" + copy.string() +
                                           "' && sync '" + copy.string() + "'"});
    };
    // Both start far above any real duration, so the first round replaces them.
    double ours = 1e30, cp = 1e30;
    for (auto _ : state) {
        // Taken in turns, so both meet the same state of the disk.
        for (int round = 0; round < 3; ++round) {
            ours = std::min(ours, once());
            cp = std::min(cp, reference());
        }
    }
    fs::remove(copy);
    fs::remove(target);
    state.counters["MiB"] = double(kDatabaseBytes >> 20);
    state.counters["export_ms"] = ours * 1000;
    state.counters["cp_sync_ms"] = cp * 1000;
    // Below 1 the export beat cp; 600 ms against 500 ms gives 1.2, just on the target.
    state.counters["ratio_to_cp"] = ours / cp;
    state.counters["target"] = 1.2;
}
BENCHMARK(BM_AccessExport)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_StandaloneCdDatabaseCopy(benchmark::State& state) {
    const fs::path source = LargeSignedFile();
    const fs::path folder = benchsupport::Folder().Path();
    const fs::path definition = folder / "dbcd.ini";
    // The unnamed stream is destroyed at the end of this statement, so the definition is complete
    // on disk before the CD is made from it.
    std::ofstream(definition) << "[File]\r\nDataDirectory=Data\r\n";
    const fs::path target = folder / "cd";
    fs::create_directories(target);
    QuietProgress progress;
    QuietMessages messages;
    auto once = [&] {
        return Seconds([&] {
            slidebank::MakeStandaloneCD(definition.string(), target.string() + "/", source.string(),
                                        "", {folder, folder, {}}, progress, messages);
        });
    };
    const fs::path copy = folder / "cp_cd.qdb";
    // Unlike the export's reference, this one is a plain cp with no sync.
    auto reference = [&] { return benchsupport::RunQuiet({"cp", source.string(), copy.string()}); };
    double ours = 1e30, cp = 1e30;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            ours = std::min(ours, once());
            cp = std::min(cp, reference());
        }
    }
    // Only the newest message is kept, so this looks at the end of the last round. Any other text,
    // or none, fails the benchmark and is reported as the reason.
    if (messages.last != "All files copied successfully.")
        state.SkipWithError(messages.last.c_str());
    fs::remove(copy);
    fs::remove_all(target);
    state.counters["MiB"] = double(kDatabaseBytes >> 20);
    state.counters["cd_ms"] = ours * 1000;
    state.counters["cp_ms"] = cp * 1000;
    state.counters["ratio_to_cp"] = ours / cp;
    state.counters["target"] = 1.2;
}
BENCHMARK(BM_StandaloneCdDatabaseCopy)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
