// The best wall time of several runs of a piece of work: the statistic least
// disturbed by the machine's other work.
#pragma once

#include <algorithm>
#include <chrono>

namespace volrender_bench {

template <class F> double BestSeconds(int runs, F&& work) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

} // namespace volrender_bench
