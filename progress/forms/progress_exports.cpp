// The exported C interface over the box stack; nothing thrown leaves it.
#include <cstdarg>
#include <exception>

#include "box_stack.h"
#include "progress/progress.h"
#include "progress_text.h"

extern "C" {

// A null caption or format gives an empty text, and the box still opens. The message is formatted
// here, while the variable arguments are still available, so the stack only ever receives a
// finished string.
PROGRESS_EXPORT void OpenProgressDlg(char* caption, char* format, ...) {
    try {
        va_list arguments;
        va_start(arguments, format);
        std::string message = progress::FormatBounded(format, arguments);
        va_end(arguments);
        progress::OpenBox(progress::CutText(caption), std::move(message));
    } catch (const std::exception&) {
    }
}

PROGRESS_EXPORT void UpdateProgressPercent(int32_t percent) {
    try {
        // An exception, such as one from a failed allocation, drops this update and leaves the
        // caller's operation running.
        progress::SetPercent(percent);
    } catch (const std::exception&) {
    }
}

PROGRESS_EXPORT void EndProgressDlg(void) {
    try {
        progress::EndBox();
    } catch (const std::exception&) {
    }
}

PROGRESS_EXPORT int32_t Cancelled(void) {
    try {
        return progress::TakeCancelled();
    } catch (const std::exception&) {
        // A failure reads as "not cancelled", so the caller carries on.
        return 0;
    }
}

} // extern "C"

PROGRESS_EXPORT void UpdateProgressImage(MM_IMAGE_HANDLE image, MM_VECTOR position) {
    try {
        progress::ShowImage(image, position);
    } catch (const std::exception&) {
    }
}

// Chosen over the image form when the first argument is a char pointer. A null format blanks the
// message line.
PROGRESS_EXPORT void UpdateProgressImage(char* format, ...) {
    try {
        va_list arguments;
        va_start(arguments, format);
        std::string message = progress::FormatBounded(format, arguments);
        va_end(arguments);
        progress::SetMessage(std::move(message));
    } catch (const std::exception&) {
    }
}
