// The main window's plug-in menus: at the window's first show the plug-in
// host is started with slidebank's application text, the plug-ins for
// slidebank get items at the paths their menu texts give, and the host
// callbacks slidebank answers are installed. The File menu offers the
// plug-in list ("Plug-in &Options..."), after which the items follow the
// ticks.
#pragma once

#include <QObject>
#include <QPointer>
#include <string>

class QAction;
class QMainWindow;
class QMenu;
class TSnapInHandler;

class SlidebankPlugInOptions : public QObject {
    Q_OBJECT
public:
    // Attaches the plug-in menus to the main window (once), with the
    // options command in its File menu before "E&xit".
    static SlidebankPlugInOptions* Install(QMainWindow* viewer, QMenu* fileMenu);

    void InitialisePlugIns();
    // Finds or makes the menus on the text's path and appends the item,
    // which runs the handler's command.
    void AddPlugInMenuItem(const std::string& menuText, const std::string& hint, bool shown,
                           TSnapInHandler* handler);
    void Options1Click();
    void ShowPlugInOptions();
    void RefreshPlugInMenus();

    QAction* Options1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SlidebankPlugInOptions(QMainWindow* viewer);
    // The item of the handler's menu text, when all of its path exists.
    QAction* findPlugInItem(const std::string& menuText) const;

    QMainWindow* viewer_;
    bool initialised_ = false;
};
