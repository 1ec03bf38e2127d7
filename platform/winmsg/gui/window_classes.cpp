/*
 * Keeps one process-wide table from class name to widget factory and makes windows from it.
 * Registration, removal and lookup hold the table's mutex for a single map operation. Creation
 * copies the factory out, checks the application, the thread and the parent, and then runs the
 * factory with the table unlocked, so a factory may itself use the table. The widget it returns
 * gets its handle from RegisterWindow.
 */
#include "platform/window_classes.h"
#include "platform/window_handles.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include <QApplication>
#include <QThread>
#include <QWidget>

namespace platform {
namespace {

struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const {
        // The unsigned char parameters keep bytes above 0x7F non-negative, as std::tolower
        // requires.
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(),
            [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
    }
};

class ClassTable {
public:
    bool add(const std::string& name, WindowFactory factory) {
        // Refusing empty factories lets find() return an empty one to mean that the name is
        // unknown.
        if (name.empty() || !factory)
            return false;
        std::lock_guard lock(mutex_);
        return classes_.emplace(name, std::move(factory)).second;
    }
    bool remove(const std::string& name) {
        std::lock_guard lock(mutex_);
        return classes_.erase(name) != 0;
    }
    WindowFactory find(const std::string& name) {
        std::lock_guard lock(mutex_);
        auto it = classes_.find(name);
        return it == classes_.end() ? WindowFactory{} : it->second;
    }

private:
    std::mutex mutex_;
    std::map<std::string, WindowFactory, NoCaseLess> classes_;
};

ClassTable& table() {
    // Never destroyed: libraries may unregister their classes during static
    // destruction.
    static ClassTable* t = new ClassTable;
    return *t;
}

} // namespace

bool RegisterWindowClass(const std::string& name, WindowFactory factory) {
    return table().add(name, std::move(factory));
}

bool UnregisterWindowClass(const std::string& name) {
    return table().remove(name);
}

bool IsWindowClassRegistered(const std::string& name) {
    return bool(table().find(name));
}

HWND CreateWindowOfClass(const std::string& name, HWND parent, void* parameter) {
    const WindowFactory factory = table().find(name);
    if (!factory)
        return 0;
    // Widgets belong to the GUI application's thread; with a plain QCoreApplication, or none, the
    // cast gives null.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr || QThread::currentThread() != app->thread())
        return 0;
    QWidget* parentWidget = nullptr;
    if (parent != 0) {
        parentWidget = qobject_cast<QWidget*>(ObjectOf(parent));
        if (parentWidget == nullptr || parentWidget->thread() != QThread::currentThread())
            return 0;
    }
    QWidget* window = nullptr;
    try {
        window = factory(parentWidget, parameter);
    } catch (...) {
        return 0;
    }
    return window ? RegisterWindow(window) : 0;
}

} // namespace platform
