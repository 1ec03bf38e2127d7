/*
 * Puts plug-ins into the viewer's menus and keeps their visibility in step with the plug-in
 * options dialog. Install makes one object per viewer and adds the Options1 command; the viewer's
 * first Show event then runs InitialisePlugIns, which adds an item for each plug-in that names
 * this program among its products. When the dialog returns true, RefreshPlugInMenus goes over the
 * plug-ins again. It finds their items by splitting the menu text just as AddPlugInMenuItem did,
 * so both must use the same text.
 */
#include "forms/SlidebankPlugInOptions.h"

#include <QAction>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <vector>

#include "addinhost/addinhost.h"
#include "core/plugins/plugin_menu_path.h"
#include "platform/msgbox.h"
#include "platform/window_handles.h"
#include "userutility/userutility.h"

namespace {

// The window plug-ins are told is the host's.
QPointer<QMainWindow> hostWindow;

// These callbacks do nothing but give the plug-in host something to call, as this program shows no
// progress and has no wizard panel.
void PlugInComplete(bool) {}
void PlugInProgressPercentage(std::int32_t) {}
void PlugInProgressText(char*) {}
HWND PlugInGetMainWizardPanel() {
    return 0;
}
void PlugInPrepareWizardPanel() {}
void PlugInRestoreWizardPanel() {}
HWND PlugInGetHostWindow() {
    // The QPointer turns null when the window is destroyed, and plug-ins then get 0 instead of a
    // stale handle.
    return hostWindow ? platform::RegisterWindow(hostWindow) : 0;
}

// The products the plug-in names; empty when it has no product-support
// interface (nothing when it does not answer at all).
bool SupportedProducts(TSnapInHandler* handler, std::string& products) {
    IZQProductSupport* support = nullptr;
    // False means the plug-in lacks the interface. True with an empty text means it has the
    // interface, but the call for the products failed or named none.
    if (FAILED(handler->FPlugIn->QueryInterface(IID_IZQProductSupport,
                                                reinterpret_cast<void**>(&support))) ||
        !support)
        return false;
    BSTR text = nullptr;
    products.clear();
    if (SUCCEEDED(support->GetSupportedProducts(&text))) {
        // The first call has no buffer and only asks for the size. The second fills the string and
        // may use one byte more, the place std::string keeps for its terminating zero.
        products.assign(SysStringToUtf8(text, nullptr, 0), '\0');
        SysStringToUtf8(text, products.data(), static_cast<UINT>(products.size() + 1));
    }
    SysFreeString(text);
    // Gives back the reference that QueryInterface added.
    support->Release();
    return true;
}

QAction* FindCaption(const QList<QAction*>& actions, const std::string& caption) {
    const QString text = QString::fromStdString(caption);
    for (QAction* action : actions)
        if (action->text() == text)
            return action;
    return nullptr;
}

// The submenu of an item, made when the item has none yet.
QMenu* MenuOf(QAction* item, QWidget* owner) {
    if (!item->menu())
        item->setMenu(new QMenu(item->text(), owner));
    return item->menu();
}

} // namespace

SlidebankPlugInOptions::SlidebankPlugInOptions(QMainWindow* viewer)
    : QObject(viewer), viewer_(viewer) {
    setObjectName("SlidebankPlugInOptions");
    // The filter lets this object see the viewer's Show event without a subclass of the window.
    viewer->installEventFilter(this);
}

SlidebankPlugInOptions* SlidebankPlugInOptions::Install(QMainWindow* viewer, QMenu* fileMenu) {
    // A second call for the same viewer returns the first object, so the command is not added
    // twice.
    if (auto* existing = viewer->findChild<SlidebankPlugInOptions*>())
        return existing;
    auto* options = new SlidebankPlugInOptions(viewer);
    options->Options1 = new QAction("Plug-in &Options...", fileMenu);
    options->Options1->setObjectName("Options1");
    QAction* exit = fileMenu->findChild<QAction*>("Exit1");
    // The command goes just above Exit1. When Exit1 is not found or is not an action of this menu,
    // the null position appends it at the end.
    fileMenu->insertAction(fileMenu->actions().contains(exit) ? exit : nullptr, options->Options1);
    connect(options->Options1, &QAction::triggered, options,
            &SlidebankPlugInOptions::Options1Click);
    return options;
}

bool SlidebankPlugInOptions::eventFilter(QObject* watched, QEvent* event) {
    if (watched == viewer_ && event->type() == QEvent::Show && !initialised_) {
        // Show arrives again each time the window is hidden and reopened. The flag is set before
        // the work starts, so a Show event raised during it cannot start it a second time.
        initialised_ = true;
        InitialisePlugIns();
    }
    return QObject::eventFilter(watched, event);
}

void SlidebankPlugInOptions::InitialisePlugIns() {
    std::string user;
    UserUtility::GetCurrentWindowsUser(user);
    std::string application = slidebank::PlugInApplicationText(user);
    InitialisePlugInOptions(application.data());
    const int count = GetNumberOfSnapIns();
    for (int i = 0; i < count; ++i) {
        TSnapInHandler* handler = GetSnapIn(i);
        std::string products;
        if (SupportedProducts(handler, products) && slidebank::IsForSlidebank(products))
            AddPlugInMenuItem(handler->GetMenuText(), handler->GetMessageText(), handler->FVisible,
                              handler);
        else
            handler->SetVisible(false);
    }
    // Set before the callback that reads it is handed over below.
    hostWindow = viewer_;
    _AssignOnComplete(&PlugInComplete);
    _AssignOnProgressPercentage(&PlugInProgressPercentage);
    _AssignOnProgressText(&PlugInProgressText);
    _AssignOnGetMainWizardPanel(&PlugInGetMainWizardPanel);
    _AssignOnPrepareWizardPanel(&PlugInPrepareWizardPanel);
    _AssignOnRestoreWizardPanel(&PlugInRestoreWizardPanel);
    _AssignOnGetHostWindow(&PlugInGetHostWindow);
}

void SlidebankPlugInOptions::AddPlugInMenuItem(const std::string& menuText, const std::string& hint,
                                               bool shown, TSnapInHandler* handler) {
    // For top level A, submenus B and C and caption D, the walk finds or makes A, then B in A,
    // then C in B, and adds D to C. Plug-ins that share the start of a path thus share its menus.
    const slidebank::PlugInMenuPath path = slidebank::SplitPlugInMenuPath(menuText);
    QMenuBar* bar = viewer_->menuBar();
    QAction* top = FindCaption(bar->actions(), path.topLevel);
    if (!top) {
        // New top-level menus go before the last two (Windows and Help).
        const QList<QAction*> tops = bar->actions();
        auto* menu = new QMenu(QString::fromStdString(path.topLevel), bar);
        // With File, Edit, Windows and Help the new menu goes before index 2, Windows. With fewer
        // than two menus the null position appends it.
        top = bar->insertMenu(tops.size() >= 2 ? tops[tops.size() - 2] : nullptr, menu);
    }
    // An action found by its caption may be a plain command without a submenu, so MenuOf gives it
    // one when needed.
    QMenu* current = MenuOf(top, viewer_);
    for (const std::string& part : path.submenus) {
        QAction* sub = FindCaption(current->actions(), part);
        if (!sub)
            sub = current->addMenu(new QMenu(QString::fromStdString(part), current));
        current = MenuOf(sub, viewer_);
    }
    auto* item = new QAction(QString::fromStdString(path.caption), current);
    item->setStatusTip(QString::fromStdString(hint));
    item->setToolTip(QString::fromStdString(hint));
    // The handler is captured as a bare pointer and so must live as long as the item can be
    // triggered. The connection ends when this object is destroyed.
    connect(item, &QAction::triggered, this, [handler] { handler->CommandHandler(nullptr); });
    current->addAction(item);
    item->setVisible(shown);
}

QAction* SlidebankPlugInOptions::findPlugInItem(const std::string& menuText) const {
    // Follows the same path as AddPlugInMenuItem but makes nothing: the first part that is missing
    // or has no submenu ends the search with null.
    const slidebank::PlugInMenuPath path = slidebank::SplitPlugInMenuPath(menuText);
    QAction* found = FindCaption(viewer_->menuBar()->actions(), path.topLevel);
    for (const std::string& part : path.submenus) {
        if (!found || !found->menu())
            return nullptr;
        found = FindCaption(found->menu()->actions(), part);
    }
    if (!found || !found->menu())
        return nullptr;
    return FindCaption(found->menu()->actions(), path.caption);
}

void SlidebankPlugInOptions::Options1Click() {
    ShowPlugInOptions();
}

void SlidebankPlugInOptions::ShowPlugInOptions() {
    if (PlugInOptions(platform::RegisterWindow(viewer_)))
        RefreshPlugInMenus();
}

// Each plug-in falls into one of three cases: without the product interface it is hidden, with a
// matching product its item takes over the handler's visibility, and with other products it is
// refused and hidden. Refused plug-ins have no menu item from InitialisePlugIns, so only the
// handler needs changing.
void SlidebankPlugInOptions::RefreshPlugInMenus() {
    const int count = GetNumberOfSnapIns();
    for (int i = 0; i < count; ++i) {
        TSnapInHandler* handler = GetSnapIn(i);
        std::string products;
        if (!SupportedProducts(handler, products)) {
            handler->SetVisible(false);
            continue;
        }
        const std::string menuText = handler->GetMenuText();
        if (slidebank::IsForSlidebank(products)) {
            if (QAction* item = findPlugInItem(menuText))
                item->setVisible(handler->IsVisible());
            continue;
        }
        // Visibility is read before it is cleared below, so the message comes only for a plug-in
        // that was switched on, and not again at the next refresh unless it is switched on once
        // more.
        if (handler->IsVisible())
            platform::ShowMessageBox(slidebank::IncompatiblePlugInText(menuText), "Plug-In Options",
                                     MB_OK);
        handler->SetVisible(false);
    }
}
