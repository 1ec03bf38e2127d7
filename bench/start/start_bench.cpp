// The start of the program: slidebank started on the sample database until
// its first window is shown and the database is open, against a minimal Qt
// widgets program that shows one window, in the same run (counter "ratio",
// the median over pairs started one after the other). What is timed is the
// span from the spawn to the arrival, on a pipe, of the first line each
// program writes in the first event-loop turn after its window is shown
// (slidebank with --quit-when-shown writes the title of what it opened); the
// exit is still awaited and its status checked, and the span to the exit is
// kept as a second pair of counters. Both run offscreen with a home of their
// own, so that the run neither reads nor writes the user's settings.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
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
    // Both negative when it did not start, wrote no line or did not end
    // with status 0.
    double shownSeconds = -1;
    double exitSeconds = -1;
    long pageFaults = 0;
};

// Reads the pipe until its first line has come, then on to its end (so that
// the program never blocks on a full pipe); returns when the first line came.
std::optional<std::chrono::steady_clock::time_point> ReadFirstLine(int fd) {
    std::optional<std::chrono::steady_clock::time_point> lineAt;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return lineAt;
        if (!lineAt && std::memchr(buffer, '\n', std::size_t(n)))
            lineAt = std::chrono::steady_clock::now();
    }
}

// Runs the program to its end with its standard output on a pipe and its
// errors thrown away.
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

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return {};
    }
    const auto shownAt = ReadFirstLine(out[0]);
    ::close(out[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    const auto exitAt = std::chrono::steady_clock::now();
    if (!shownAt || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    const auto seconds = [start](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double>(t - start).count();
    };
    return {seconds(*shownAt), seconds(exitAt), usage.ru_minflt};
}

const std::vector<std::string> kMinimalWindow = {MINIMAL_WINDOW_PROGRAM};
const std::vector<std::string> kSlidebank = {SLIDEBANK_PROGRAM, "--quit-when-shown",
                                             SAMPLE_DATABASE};

void BM_MinimalQtWindow(benchmark::State& state) {
    for (auto _ : state) {
        const double s = Start(kMinimalWindow).shownSeconds;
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
    std::vector<double> references, starts, ratios, referenceExits, exits, exitRatios, faults;
    for (auto _ : state) {
        const StartRun reference = Start(kMinimalWindow);
        if (reference.shownSeconds <= 0) {
            state.SkipWithError("the minimal window program failed");
            return;
        }
        const StartRun run = Start(kSlidebank);
        if (run.shownSeconds < 0) {
            state.SkipWithError("slidebank did not open the sample and quit");
            return;
        }
        references.push_back(reference.shownSeconds);
        starts.push_back(run.shownSeconds);
        ratios.push_back(run.shownSeconds / reference.shownSeconds);
        referenceExits.push_back(reference.exitSeconds);
        exits.push_back(run.exitSeconds);
        exitRatios.push_back(run.exitSeconds / reference.exitSeconds);
        faults.push_back(double(run.pageFaults));
        state.SetIterationTime(run.shownSeconds);
    }
    // To the first shown window: the figure the target is set on.
    state.counters["minimal_window_ms"] = Median(references) * 1e3;
    state.counters["slidebank_ms"] = Median(starts) * 1e3;
    state.counters["ratio"] = Median(ratios);
    // To the exit, teardown included.
    state.counters["minimal_window_exit_ms"] = Median(referenceExits) * 1e3;
    state.counters["slidebank_exit_ms"] = Median(exits) * 1e3;
    state.counters["exit_ratio"] = Median(exitRatios);
    state.counters["page_faults"] = Median(faults);
}
// Pairs: enough that the median is steady against the machine's other
// programs, which delay a start now and then by as much as the target's room,
// and against spells of a few seconds in which one processor runs slower
// than the rest (a virtual machine's processors share their host's): the
// pairs span about twenty-five seconds, so that no one spell holds more than
// a few of them.
BENCHMARK(BM_SlidebankStartOnSample)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(151);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(StartBenchHome(), ec);
    return 0;
}
