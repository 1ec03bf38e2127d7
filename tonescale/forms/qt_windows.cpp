// The Qt side of the library's windows: the GUI thread is the application
// object's thread, work from other threads reaches it as queued calls, and
// the mapping dialogs and the saturation notice are made there when first
// needed. Installed when the
// library loads; no widget is made before it is needed.
#include "Tfrm_MapMapping.h"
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

class QtMappingDialog : public tonescale::MappingDialog {
public:
    explicit QtMappingDialog(bool colour)
        : form_(new Tfrm_MapMapping(tonescale::Library::instance(), colour)) {}
    // As the notice: a widget may only go while the application object lives.
    ~QtMappingDialog() override {
        if (QCoreApplication::instance() != nullptr)
            delete form_.data();
    }
    void load(MM_IMAGE_HANDLE image, const MM_VECTOR& position, bool keepRestore) override {
        if (form_)
            form_->LoadImage(image, position, keepRestore);
    }
    // The host window owns the dialog and hears of every change.
    void show(HWND parent) override {
        if (!form_)
            return;
        form_->HostWindow = parent;
        form_->OwnerWindow = parent;
        form_->ApplyAutoMapState(form_->AutoMapOn);
        form_->show();
    }
    void hide() override {
        if (form_)
            form_->hide();
    }
    bool visible() const override { return form_ && form_->isVisible(); }
    void setAutoMapState(bool on) override {
        if (form_)
            form_->ApplyAutoMapState(on);
    }
    void showSwitches(const tonescale::AutoMapSwitches& switches) override {
        if (form_)
            form_->ShowSwitches(switches);
    }

private:
    QPointer<Tfrm_MapMapping> form_;
};

struct InstallQtWindows {
    InstallQtWindows() {
        tonescale::WindowFactory factory;
        factory.mappingDialog = [](bool colour) -> std::unique_ptr<tonescale::MappingDialog> {
            return std::make_unique<QtMappingDialog>(colour);
        };
        factory.saturationNotice = []() -> std::unique_ptr<tonescale::SaturationNotice> {
            return std::make_unique<QtSaturationNotice>();
        };
        tonescale::Library::instance().windows().install(std::make_shared<QtGuiPoster>(),
                                                         std::move(factory));
    }
} installQtWindows;

} // namespace
