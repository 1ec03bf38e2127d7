// The process's stack of progress boxes. A box's state lives here and is
// changed on the caller's thread; its window (when the process has an
// application object) lives on the GUI thread and is changed only there:
// calls from another thread are queued to it, never waited for.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <QPointer>

#include "imagestore/images.h"

namespace progress {

class TProgressBox;

struct Box {
    std::string caption;
    std::string message;
    std::int32_t percent = 0;
    // Written on the GUI thread by the box's controls.
    std::atomic<int> displayImage{1};
    std::atomic<int> cancel{0};
    // Set and used on the GUI thread only; null in a headless process.
    QPointer<TProgressBox> window;
};

void OpenBox(std::string caption, std::string message);
void SetPercent(std::int32_t percent);
void SetMessage(std::string message);
void ShowImage(MM_IMAGE_HANDLE image, MM_VECTOR position);
void EndBox();
int TakeCancelled();

// Number of open boxes.
std::size_t OpenBoxCount();
// The window of the current box (GUI thread only; null when none).
TProgressBox* CurrentWindow();

} // namespace progress
