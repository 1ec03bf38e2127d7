/*
 * Keeps the open boxes in a vector whose last element is the one that updates act on. A call takes
 * a shared copy of that element under the mutex, changes its fields on the calling thread and
 * leaves the window work to the GUI thread. That work captures the box by shared pointer, so a
 * popped box lives until its last queued piece has run. Calls queued from one thread run in the
 * order made, which puts creation before updates and updates before deletion.
 */
#include "box_stack.h"

#include <mutex>
#include <utility>
#include <vector>

#include <QApplication>
#include <QMetaObject>
#include <QThread>

#include "TProgressBox.h"
#include "platform/events.h"
#include "progress_text.h"

namespace progress {

namespace {

// Guards the vector, not the fields of the boxes in it; Stack() is to be called with it held.
std::mutex g_mutex;
std::vector<std::shared_ptr<Box>>& Stack() {
    static std::vector<std::shared_ptr<Box>> stack;
    return stack;
}

std::shared_ptr<Box> Top() {
    std::lock_guard lock(g_mutex);
    return Stack().empty() ? nullptr : Stack().back();
}

std::shared_ptr<Box> Pop() {
    std::lock_guard lock(g_mutex);
    if (Stack().empty())
        return nullptr;
    auto box = std::move(Stack().back());
    Stack().pop_back();
    return box;
}

// False both without an application object and with a plain QCoreApplication, which cannot show
// widgets.
bool HasGui() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

bool OnGuiThread() {
    return HasGui() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Runs the window work on the GUI thread: at once, followed by the pending
// events, when called there; queued when called from another thread.
template <class F> void OnGui(F work) {
    if (!HasGui())
        return;
    if (OnGuiThread()) {
        work();
        platform::ProcessPendingEvents();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

void CloseWindow(const std::shared_ptr<Box>& box) {
    // Deleting null is harmless, so a box whose window was never made needs no test.
    auto close = [box] { delete box->window.data(); };
    if (!HasGui())
        return;
    if (OnGuiThread())
        close();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), close, Qt::QueuedConnection);
}

} // namespace

void OpenBox(std::string caption, std::string message) {
    auto box = std::make_shared<Box>();
    box->caption = std::move(caption);
    box->message = std::move(message);
    box->displayImage = ReadDisplayImage() ? 1 : 0;
    {
        std::lock_guard lock(g_mutex);
        Stack().push_back(box);
    }
    OnGui([box] { box->window = new TProgressBox(box); });
}

void SetPercent(std::int32_t percent) {
    const auto box = Top();
    if (!box)
        return;
    const std::int32_t shown = ClampPercent(percent);
    // Compares clamped values: after 150 has shown 100, a request for 100 returns here and
    // dispatches no events.
    if (shown == box->percent)
        return;
    box->percent = shown;
    OnGui([box, shown] {
        if (box->window)
            box->window->SetPercent(shown);
    });
}

void SetMessage(std::string message) {
    const auto box = Top();
    if (!box)
        return;
    box->message = message;
    auto work = [box, message = std::move(message)] {
        if (box->window)
            box->window->SetMessage(message);
    };
    // Does not use OnGui, which would also run the pending events after a call on the GUI thread.
    if (!HasGui())
        return;
    if (OnGuiThread())
        work();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work),
                                  Qt::QueuedConnection);
}

void ShowImage(MM_IMAGE_HANDLE image, MM_VECTOR position) {
    const auto box = Top();
    if (!box || image == 0 || box->displayImage == 0)
        return;
    OnGui([box, image, position] {
        if (box->window)
            box->window->UpdateImage(image, position);
    });
}

void EndBox() {
    if (const auto box = Pop())
        CloseWindow(box);
}

// Asks the top box only. A cancel flag set in a lower box is kept until the boxes above it are
// closed.
int TakeCancelled() {
    const auto box = Top();
    if (!box || box->cancel == 0)
        return 0;
    EndBox();
    return 1;
}

std::size_t OpenBoxCount() {
    std::lock_guard lock(g_mutex);
    return Stack().size();
}

TProgressBox* CurrentWindow() {
    const auto box = Top();
    return box ? box->window.data() : nullptr;
}

} // namespace progress
