/*
 * Holds the process-wide time scale and pause observer, the first atomic, the second behind a
 * mutex.
 */
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/serial.h"

namespace platform {

namespace {

std::atomic<double> timeScale{1.0};
std::mutex observerMutex;
SerialPauseObserver pauseObserver;

} // namespace

void SetSerialTimeScale(double scale) {
    // A negative scale or NaN becomes 0.
    timeScale.store(scale > 0 ? scale : 0.0);
}

double SerialTimeScale() {
    return timeScale.load();
}

SerialPauseObserver SetSerialPauseObserver(SerialPauseObserver observer) {
    std::lock_guard lock(observerMutex);
    std::swap(observer, pauseObserver);
    return observer;
}

void SerialPause(int ms) {
    SerialPauseObserver observer;
    {
        std::lock_guard lock(observerMutex);
        // Copied under the lock but called outside it, so an observer may itself replace the
        // observer without deadlock.
        observer = pauseObserver;
    }
    if (observer)
        observer(ms);
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms * SerialTimeScale()));
}

} // namespace platform
