// Threads kept for the Micro Voxel frame pipeline: starting threads for
// every file costs a stack's worth of frames, so a few are started once and
// sleep between files. One pipeline has them at a time.
#pragma once

#include <functional>

namespace imgio {

class MvxWorkers {
public:
    // Runs job() on up to `wanted` kept threads at once, each calling it
    // once; none when another caller has the threads.
    MvxWorkers(unsigned wanted, std::function<void()> job);
    // Waits until every thread that took the job has returned from it.
    ~MvxWorkers();
    MvxWorkers(const MvxWorkers&) = delete;
    // The threads kept (started on the first call).
    static unsigned kept();
    MvxWorkers& operator=(const MvxWorkers&) = delete;

private:
    bool owner_ = false;
};

} // namespace imgio
