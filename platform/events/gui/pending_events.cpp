/*
 * Runs Qt's pending events once on the application's thread, with a per-thread flag that turns
 * nested calls away.
 */
#include "platform/events.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

namespace platform {
namespace {
thread_local bool pumping = false;
}

bool ProcessPendingEvents() {
    auto* app = QCoreApplication::instance();
    if (!app || pumping || app->thread() != QThread::currentThread())
        return false;
    pumping = true;
    // A destructor clears the flag even when an event handler throws.
    struct Reset {
        ~Reset() { pumping = false; }
    } reset;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return true;
}

bool ProcessingPendingEvents() {
    return pumping;
}

} // namespace platform
