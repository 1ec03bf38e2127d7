/*
 * Exported progress functions that append each call to one function-local ProgressLog, so a test
 * can Reset(), run an operation and then read Log().
 */
#include "progress_standin.h"

#include "progress/progress.h"

#define PROGRESS_STANDIN extern "C" __attribute__((visibility("default")))

namespace progresstest {

ProgressLog& Log() {
    static ProgressLog log;
    return log;
}

void Reset() {
    Log() = ProgressLog{};
}

} // namespace progresstest

PROGRESS_STANDIN void OpenProgressDlg(char* caption, char*, ...) {
    progresstest::Log().captions.emplace_back(caption);
    ++progresstest::Log().openBoxes;
}

PROGRESS_STANDIN void UpdateProgressPercent(int32_t percent) {
    progresstest::Log().percents.push_back(percent);
}

PROGRESS_STANDIN void EndProgressDlg(void) {
    auto& log = progresstest::Log();
    ++log.ended;
    // After a cancel has closed the box, a later EndProgressDlg still counts in ended but must not
    // take openBoxes below zero.
    if (log.openBoxes > 0)
        --log.openBoxes;
}

PROGRESS_STANDIN int32_t Cancelled(void) {
    auto& log = progresstest::Log();
    ++log.cancelCalls;
    // With cancelAtCall 3 and a box open, calls 1, 2 and 4 give 0 and call 3 gives 1.
    if (log.cancelCalls != log.cancelAtCall || log.openBoxes == 0)
        return 0;
    // A cancelled box closes itself.
    --log.openBoxes;
    return 1;
}

__attribute__((visibility("default"))) void UpdateProgressImage(MM_IMAGE_HANDLE image, MM_VECTOR) {
    progresstest::Log().previews.push_back(image);
}
