// The Qt side of the library's windows: the GUI thread is the application
// object's thread, work from other threads reaches it as queued calls, and
// the saturation notice is made there when first needed. Installed when the
// library loads; no widget is made before it is needed.
#include "Tfrm_WaitMessage4.h"
#include "library.h"
#include "tonescale/tonescale.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

namespace {

class QtGuiPoster : public tonescale::GuiPoster {
public:
    bool onGuiThread() const override {
        QCoreApplication* app = QCoreApplication::instance();
        return app != nullptr && QThread::currentThread() == app->thread();
    }
    void post(std::function<void()> work) override {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
    }
};

class QtSaturationNotice : public tonescale::SaturationNotice {
public:
    QtSaturationNotice() : form_(new Tfrm_WaitMessage4) { frm_WaitMessage4 = form_.data(); }
    // A widget may only go while the application object lives; at process
    // exit, after it has gone, the form is left to the operating system.
    ~QtSaturationNotice() override {
        frm_WaitMessage4 = nullptr;
        if (QCoreApplication::instance() != nullptr)
            delete form_.data();
    }
    void show(const std::string& caption, const std::string& text) override {
        try {
            if (form_)
                form_->ShowSaturation(QString::fromStdString(caption),
                                      QString::fromStdString(text));
        } catch (const tonescale::MutexError&) {
            // The notice keeps its state until the next request.
        }
    }
    void hide() override {
        try {
            if (form_)
                form_->HideSaturation();
        } catch (const tonescale::MutexError&) {
        }
    }
    bool visible() const override { return form_ && form_->isVisible(); }

private:
    QPointer<Tfrm_WaitMessage4> form_;
};

struct InstallQtWindows {
    InstallQtWindows() {
        tonescale::WindowFactory factory;
        factory.saturationNotice = []() -> std::unique_ptr<tonescale::SaturationNotice> {
            return std::make_unique<QtSaturationNotice>();
        };
        tonescale::Library::instance().windows().install(std::make_shared<QtGuiPoster>(),
                                                         std::move(factory));
    }
} installQtWindows;

} // namespace
