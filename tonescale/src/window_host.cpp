/*
 * Moves window work onto the GUI thread and keeps the windows it needs. The mutex covers the
 * poster and the factory, which are copied out under it and called after it is released; the
 * window slots have no lock because the closures touch them on the GUI thread. Those closures hold
 * a plain this, so the host must outlive work still queued.
 */
#include "window_host.h"

namespace tonescale {

WindowHost::~WindowHost() = default;

void WindowHost::install(std::shared_ptr<GuiPoster> poster, WindowFactory factory) {
    std::lock_guard<std::mutex> g(mutex_);
    poster_ = std::move(poster);
    factory_ = std::move(factory);
}

std::shared_ptr<GuiPoster> WindowHost::poster() const {
    std::lock_guard<std::mutex> g(mutex_);
    return poster_;
}

bool WindowHost::onGuiThread() const {
    auto p = poster();
    return p && p->onGuiThread();
}

void WindowHost::onGui(std::function<void()> work) {
    auto p = poster();
    if (!p)
        return;
    if (p->onGuiThread())
        work();
    else
        p->post(std::move(work));
}

MappingDialog* WindowHost::dialog(bool colour, bool make) {
    std::unique_ptr<MappingDialog>& slot = colour ? colour_ : grey_;
    if (!slot && make) {
        std::function<std::unique_ptr<MappingDialog>(bool)> factory;
        {
            std::lock_guard<std::mutex> g(mutex_);
            factory = factory_.mappingDialog;
        }
        // Called unlocked, so a factory that comes back into install() or onGui() does not block
        // on the mutex. A null result leaves the slot empty and the next call tries again.
        if (factory)
            slot = factory(colour);
    }
    return slot.get();
}

SaturationNotice* WindowHost::notice(bool make) {
    if (!notice_ && make) {
        std::function<std::unique_ptr<SaturationNotice>()> factory;
        {
            std::lock_guard<std::mutex> g(mutex_);
            factory = factory_.saturationNotice;
        }
        if (factory)
            notice_ = factory();
    }
    return notice_.get();
}

void WindowHost::releaseWindows() {
    notice_.reset();
    colour_.reset();
    grey_.reset();
}

void WindowHost::reloadVisible(MM_IMAGE_HANDLE image, const MM_VECTOR& position) {
    onGui([this, image, position]() {
        // With make false a reload does not create a dialog.
        for (bool colour : {false, true}) {
            MappingDialog* d = dialog(colour, false);
            if (d && d->visible())
                d->load(image, position, false);
        }
    });
}

void WindowHost::showNotice(const std::string& caption, const std::string& text) {
    // The texts are captured by value because queued work can run after the caller's strings are
    // gone.
    onGui([this, caption, text]() {
        if (SaturationNotice* n = notice(true))
            n->show(caption, text);
    });
}

void WindowHost::hideNotice() {
    onGui([this]() {
        if (SaturationNotice* n = notice(false))
            n->hide();
    });
}

} // namespace tonescale
