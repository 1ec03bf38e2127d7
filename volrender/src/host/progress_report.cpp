/*
 * Holds three process-wide atomics behind plain accessors: the active frame, the shared panel,
 * which is not owned, and an abort count that is never reset, so callers compare two readings.
 */
#include "host/progress_report.h"

#include <atomic>

namespace volrender {
namespace {

std::atomic<HWND> g_activeFrame{0};
std::atomic<ProgressReport*> g_sharedProgress{nullptr};
std::atomic<std::uint64_t> g_aborts{0};

} // namespace

void SetActiveFrame(HWND frame) {
    g_activeFrame = frame;
}

HWND ActiveFrame() {
    return g_activeFrame;
}

void NoteAbort() {
    ++g_aborts;
}

std::uint64_t AbortCount() {
    return g_aborts;
}

void SetSharedProgress(ProgressReport* panel) {
    g_sharedProgress = panel;
}

ProgressReport* SharedProgress() {
    return g_sharedProgress;
}

} // namespace volrender
