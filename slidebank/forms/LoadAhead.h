// Work the UI thread would otherwise do the first time it needs it, run on a
// thread of its own while the windows are built. The jobs are library calls
// that are safe from any thread and fill a process-wide cache. Where the
// library fills it under its own lock, the UI thread either finds it filled
// or waits only for what is left of it; where it does not wait for a filler
// already at work, the UI thread must wait for the job itself before its
// first need (FontConfigAhead), or it does the work a second time.
#pragma once

#include <functional>
#include <thread>

class LoadAhead {
public:
    // Runs the job on a thread; with no thread to be had, the UI thread
    // does the work on first need, as it would without this.
    explicit LoadAhead(std::function<void()> job);
    // Waits for the thread.
    ~LoadAhead();
    LoadAhead(const LoadAhead&) = delete;
    LoadAhead& operator=(const LoadAhead&) = delete;

private:
    std::thread thread_;
};
