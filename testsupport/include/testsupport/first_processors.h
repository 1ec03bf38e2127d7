// Holds the calling thread, and the threads it starts meanwhile, to the
// first `count` of the processors it may use, for as long as the object
// lives; a test whose code decides by the processors it has (how many
// threads, whether they wait busily) runs that way on any machine.
#pragma once

#include <sched.h>

namespace testsupport {

class FirstProcessors {
public:
    explicit FirstProcessors(int count) {
        CPU_ZERO(&saved_);
        if (sched_getaffinity(0, sizeof saved_, &saved_) != 0)
            return;
        cpu_set_t first;
        CPU_ZERO(&first);
        for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < count; ++cpu)
            if (CPU_ISSET(cpu, &saved_)) {
                CPU_SET(cpu, &first);
                ++kept;
            }
        limited_ = sched_setaffinity(0, sizeof first, &first) == 0;
    }
    ~FirstProcessors() {
        if (limited_)
            sched_setaffinity(0, sizeof saved_, &saved_);
    }
    FirstProcessors(const FirstProcessors&) = delete;
    FirstProcessors& operator=(const FirstProcessors&) = delete;

    // Whether the thread is held to them.
    bool Limited() const { return limited_; }

private:
    cpu_set_t saved_;
    bool limited_ = false;
};

} // namespace testsupport
