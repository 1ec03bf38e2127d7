/*
 * Two process-wide atomic slots, a window handle and a non-owning pointer to a progress panel, set
 * and read through plain accessors.
 */
#include "progress_report.h"

#include <atomic>

namespace volrender {
namespace {

std::atomic<HWND> g_activeFrame{0};
std::atomic<ProgressReport*> g_sharedProgress{nullptr};

} // namespace

void SetActiveFrame(HWND frame) {
    g_activeFrame = frame;
}

HWND ActiveFrame() {
    return g_activeFrame;
}

void SetSharedProgress(ProgressReport* panel) {
    g_sharedProgress = panel;
}

ProgressReport* SharedProgress() {
    return g_sharedProgress;
}

} // namespace volrender
