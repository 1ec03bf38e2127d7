// What the assay benchmarks share: timing a command of an outside tool with
// its output thrown away, the best of several runs, a private folder for
// the run's files and the generated 100 000-cell database.
#pragma once

#include "assay_sample.h"
#include "core/db/working_copy.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace benchsupport {

// Runs a command with its output thrown away; seconds of wall time.
inline double RunQuiet(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Best(int runs, const std::function<double()>& once) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, once());
    return best;
}

inline const slidebank::db::PrivateFolder& Folder() {
    static slidebank::db::PrivateFolder folder;
    return folder;
}

// 4 doses x 250 slides x 100 cells.
inline const std::filesystem::path& LargeDatabase() {
    static const std::filesystem::path path = [] {
        std::filesystem::path p = Folder().Path() / "large.qdb";
        slidebank::sample::SampleOptions o;
        o.slidesPerDose = 250;
        o.minCells = o.maxCells = 100;
        o.imagesPerSlide = 1;
        slidebank::sample::GenerateAssayDatabase(p.string(), o, nullptr);
        return p;
    }();
    return path;
}

} // namespace benchsupport
