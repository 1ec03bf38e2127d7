// The start of the program: slidebank started on the sample database until
// its first window is shown and the database is open (--quit-when-shown),
// against a minimal Qt widgets program that shows one window, in the same
// run (counter "ratio", the median over pairs started one after the
// other). Both run offscreen with a home of their own, so
// that the run neither reads nor writes the user's settings.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const fs::path& StartBenchHome() {
    static const fs::path home = [] {
        char tmpl[] = "/tmp/start-bench-XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        if (!made)
            std::abort();
        return fs::path(made);
    }();
    return home;
}

struct StartRun {
    double seconds = -1; // negative when it did not start or did not end with status 0
    long pageFaults = 0;
};

// Runs the program to its end with its output thrown away.
StartRun Start(const std::vector<std::string>& argv) {
    const fs::path& home = StartBenchHome();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_", 0) != 0 &&
            entry.rfind("TMPDIR=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_DATA_HOME=" + (home / "data").string());
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    env.push_back("TMPDIR=" + home.string());
    env.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> args, envp;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return {};
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return {s, usage.ru_minflt};
}

const std::vector<std::string> kMinimalWindow = {MINIMAL_WINDOW_PROGRAM};
const std::vector<std::string> kSlidebank = {SLIDEBANK_PROGRAM, "--quit-when-shown",
                                             SAMPLE_DATABASE};

void BM_MinimalQtWindow(benchmark::State& state) {
    for (auto _ : state) {
        const double s = Start(kMinimalWindow).seconds;
        if (s < 0) {
            state.SkipWithError("the minimal window program failed");
            return;
        }
        state.SetIterationTime(s);
    }
}
BENCHMARK(BM_MinimalQtWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Each iteration starts the minimal window and then slidebank, so that both
// of a pair meet the same load on a shared machine; the ratio is the median
// of the pairs' ratios.
void BM_SlidebankStartOnSample(benchmark::State& state) {
    std::vector<double> references, starts, ratios, faults;
    for (auto _ : state) {
        const double reference = Start(kMinimalWindow).seconds;
        if (reference <= 0) {
            state.SkipWithError("the minimal window program failed");
            return;
        }
        const StartRun run = Start(kSlidebank);
        if (run.seconds < 0) {
            state.SkipWithError("slidebank did not open the sample and quit");
            return;
        }
        references.push_back(reference);
        starts.push_back(run.seconds);
        ratios.push_back(run.seconds / reference);
        faults.push_back(double(run.pageFaults));
        state.SetIterationTime(run.seconds);
    }
    state.counters["minimal_window_ms"] = Median(references) * 1e3;
    state.counters["slidebank_ms"] = Median(starts) * 1e3;
    state.counters["page_faults"] = Median(faults);
    state.counters["ratio"] = Median(ratios);
}
BENCHMARK(BM_SlidebankStartOnSample)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(StartBenchHome(), ec);
    return 0;
}
