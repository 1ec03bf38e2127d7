/*
 * Wraps Qt's event delivery in a try block, so that an exception from an event handler ends in a
 * message box instead of unwinding the event loop. The event then counts as not handled.
 */
#include "forms/SlidebankApplication.h"

#include <exception>

#include "platform/msgbox.h"

SlidebankApplication::SlidebankApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("Tarvine Slidebank");
}

void SlidebankApplication::ShowException(const char* what) {
    platform::ShowMessageBox(what, applicationName().toStdString(), MB_OK | MB_ICONSTOP);
}

bool SlidebankApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(e.what());
    } catch (...) {
        ShowException("Unknown error");
    }
    return false;
}
