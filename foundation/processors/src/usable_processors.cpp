/*
 * Counts the calling thread's affinity set, or the hardware's processors when that fails.
 */
#include "processors/usable_processors.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace processors {

unsigned UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return unsigned(CPU_COUNT(&set));
    // hardware_concurrency() may return 0, hence the floor.
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace processors
