// Verifying a signed file is bound by MD5 over its content. Target: within
// 1.5x of `openssl dgst -md5` on the same file, measured in the same run
// (counter "vs_openssl" = our time / openssl's time, the median over the
// iterations of a verify and an openssl run timed in turns). The file is 1 GiB;
// TARVINE_BENCH_MD5_BYTES sets another size for quick runs.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "core/integrity/crypt_utility.h"
#include "in_turns.h"

extern char** environ;

namespace fs = std::filesystem;
using slidebank::SignatureCheck;
using slidebank::TCryptUtility;

namespace {

std::uint64_t FileBytes() {
    const char* env = std::getenv("TARVINE_BENCH_MD5_BYTES");
    return env ? std::strtoull(env, nullptr, 10) : (std::uint64_t(1) << 30);
}

TCryptUtility& Utility() {
    static TCryptUtility utility(TCryptUtility::kContainerName, TCryptUtility::kProviderName,
                                 TCryptUtility::kProviderType, 0);
    return utility;
}

// A signed file of FileBytes() content bytes, made once and removed at exit.
const fs::path& SignedFile() {
    struct File {
        fs::path path;
        File() {
            path = fs::temp_directory_path() / ("sb_integrity_bench_" + std::to_string(getpid()));
            std::ofstream out(path, std::ios::binary);
            std::mt19937_64 gen(1);
            std::string block(1 << 20, '\0');
            for (std::uint64_t left = FileBytes(); left > 0;) {
                for (std::size_t i = 0; i + 8 <= block.size(); i += 8) {
                    auto v = gen();
                    std::memcpy(&block[i], &v, 8);
                }
                auto n = std::size_t(std::min<std::uint64_t>(left, block.size()));
                out.write(block.data(), std::streamsize(n));
                left -= n;
            }
            out.close();
            if (!Utility().SignFile(path))
                std::abort();
        }
        ~File() { fs::remove(path); }
    };
    static File file;
    return file.path;
}

double SecondsOfOpensslDgst(const fs::path& path) {
    std::string p = path.string();
    const char* argv[] = {"openssl", "dgst", "-md5", p.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, "openssl", &actions, nullptr, const_cast<char**>(argv), environ) != 0 ||
        waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
    posix_spawn_file_actions_destroy(&actions);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_OpensslDgstMd5(benchmark::State& state) {
    const auto& path = SignedFile();
    for (auto _ : state)
        state.SetIterationTime(SecondsOfOpensslDgst(path));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(FileBytes()));
}
BENCHMARK(BM_OpensslDgstMd5)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_VerifyFile(benchmark::State& state) {
    const auto& path = SignedFile();
    // A first run of each side warms the page cache for both.
    SecondsOfOpensslDgst(path);
    const auto verify = [&] {
        if (Utility().CheckFile(path) != SignatureCheck::Verified)
            state.SkipWithError("signed file did not verify");
    };
    verify();
    const auto times = bench_support::TurnsOf(
        state,
        [&] {
            const double s = bench_support::SecondsOf(verify);
            state.SetIterationTime(s);
            return s;
        },
        [&] { return SecondsOfOpensslDgst(path); }, [] {});
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(FileBytes()));
    state.counters["vs_openssl"] = times.medianRatio();
}
BENCHMARK(BM_VerifyFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace

BENCHMARK_MAIN();
