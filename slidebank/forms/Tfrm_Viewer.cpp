/*
 * Builds the main window's menus, tool bar and MDI area and carries out the commands that concern
 * the window itself: recent files, window arrangement, table printing, help and shut-down. Menu
 * items and tool-bar buttons are connected to the same member functions, so a command behaves
 * alike from either place. OpenDatabases and ActiveDatabase are the shared state: activating an
 * MDI frame passes its database window on, and the File menu and the shut-down work from them. The
 * recent-files part of the File menu is rebuilt from RecentFiles after each change made here.
 * Frames are not deleted by closing; they go through a posted message or the shut-down loop.
 */
#include "forms/Tfrm_Viewer.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/session/identity.h"
#include "core/session/session_settings.h"
#include "forms/LaunchHelp.h"
#include "forms/SlidebankPlugInOptions.h"
#include "forms/TAboutBox.h"
#include "forms/TabButtonIcons.h"
#include "forms/Tfrm_DatabaseComp.h"
#include "forms/Tfrm_MessageBox.h"
#include "forms/Tfrm_printsetup.h"
#include "forms/WindowPlacement.h"
#include "platform/winmsg.h"

// The order of the steps matters. PageControl1 and the MDI area must exist before the tool bar and
// the menus are built, and the File menu must exist before the options are installed into it and
// before the settings fill its recent files.
Tfrm_Viewer::Tfrm_Viewer(const std::filesystem::path& settingsBase, QWidget* owner)
    : QMainWindow(owner), settingsBase_(settingsBase) {
    setObjectName("frm_Viewer");
    setWindowTitle("Velto Zorit Slidebank");
    resize(961, 600);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    PageControl1 = new QTabWidget(central);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setDocumentMode(true);
    PageControl1->setFixedHeight(81);
    mdiArea_ = new QMdiArea(central);
    mdiArea_->setObjectName("MdiArea");
    layout->addWidget(PageControl1);
    // The stretch factor of 1 gives the MDI area all the height left over by the tab strip, whose
    // height is fixed.
    layout->addWidget(mdiArea_, 1);
    setCentralWidget(central);
    // Qt also sends this signal with a null frame when no subwindow is active any more. The
    // current database is then left as it is, so commands keep their target.
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* frame) {
        if (frame == nullptr)
            return;
        // Analysis views share the MDI area, so the cast filters them out and the last database
        // stays active while one of them has the focus. The second test drops windows that are no
        // longer listed, such as those being deleted in closeEvent, which empties the list first.
        if (auto* window = qobject_cast<Tfrm_DatabaseComp*>(frame->widget()))
            if (OpenDatabases.contains(window))
                DatabaseActivated(window);
    });

    // The tool bar first: its first tab lays out its captions while the
    // fonts are loaded, and the menu bar reads its icon after that, so the
    // image-format plug-ins have that long to load.
    buildToolBar();
    buildMenus();
    SlidebankPlugInOptions::Install(this, File1);
    platform::RegisterWindow(this);

    // The identity is fixed for the whole run: user first, then domain.
    slidebank::NoteUserIdentity();
    // Ends by rebuilding the recent-files menu, which looks for StartOfReopen in File1, so it
    // cannot run before buildMenus.
    ReadSettings(settingsBase_);
    PrintSetupPending = true;

    // What the form's creation handler does once the constructor is done.
    slidebank::CurrentDataTable.clear();
    slidebank::CurrentSetupTable.clear();
    PageControl1->setCurrentIndex(0);
}

Tfrm_Viewer::~Tfrm_Viewer() = default;

// Creates the menus in their display order. Three of them are refilled or prepared through
// aboutToShow, just before the user sees them, so their handlers must stay quick and must cope
// with having no open database.
void Tfrm_Viewer::buildMenus() {
    File1 = menuBar()->addMenu("&File");
    File1->setObjectName("File1");
    connect(File1, &QMenu::aboutToShow, this, &Tfrm_Viewer::File1Click);
    // Makes one command item. The object name is set apart from the caption, so an item can still
    // be looked up by name when its caption changes.
    auto add = [this](QMenu* menu, const char* name, const QString& caption,
                      void (Tfrm_Viewer::*handler)()) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    add(File1, "Open1", "&Open Database...", &Tfrm_Viewer::Open1Click);
    add(File1, "CloseDatabase1", "&Close Database", &Tfrm_Viewer::CloseDatabase1Click);
    File1->addSeparator()->setObjectName("N1");
    add(File1, "MakeStandaloneCD1", "Make Standalone CD", &Tfrm_Viewer::MakeStandaloneCD1Click);
    QMenu* exportMenu = File1->addMenu("Export");
    exportMenu->setObjectName("Export1");
    // A submenu and the action that represents it in the parent menu are two objects, so the name
    // is given to both.
    exportMenu->menuAction()->setObjectName("Export1");
    add(exportMenu, "MSAccess1", "MSAccess (*.mdb)", &Tfrm_Viewer::MSAccess1Click);
    File1->addSeparator()->setObjectName("N4");
    PrintTable1 = File1->addMenu("&Print Table");
    PrintTable1->setObjectName("PrintTable1");
    PrintTable1->menuAction()->setObjectName("PrintTable1");
    File1->addSeparator()->setObjectName("N2");
    add(File1, "MergeDatabases1", "Merge Databases", &Tfrm_Viewer::MergeDatabases1Click);
    File1->addSeparator()->setObjectName("N3");
    add(File1, "Exit1", "E&xit", &Tfrm_Viewer::Exit1Click);
    // Marks the end of the fixed items. RebuildRecentMenu removes whatever stands behind this
    // separator, so a permanent item must be inserted before it.
    StartOfReopen = File1->addSeparator();
    StartOfReopen->setObjectName("StartOfReopen");

    // Hidden in the menu bar: the tool-bar buttons call the same commands,
    // without the menus' choice of the current table pair.
    Graphs1 = menuBar()->addMenu("Gra&phs");
    Graphs1->setObjectName("Graphs1");
    Graphs1->menuAction()->setObjectName("Graphs1");
    Graphs1->menuAction()->setVisible(false);
    connect(Graphs1, &QMenu::aboutToShow, this, &Tfrm_Viewer::Graphs1Click);
    add(Graphs1, "Histogram1", "&Histogram", &Tfrm_Viewer::Histogram1Click);
    add(Graphs1, "N3DHistogram1", "3&D Histogram", &Tfrm_Viewer::N3DHistogram1Click);
    add(Graphs1, "BarChart1", "&Bar Chart", &Tfrm_Viewer::BarChart1Click);
    add(Graphs1, "ResponseCurve1", "&Response Curve", &Tfrm_Viewer::ResponseCurve1Click);

    QAction* gallery = menuBar()->addAction("&Gallery", this, &Tfrm_Viewer::Gallery1Click);
    gallery->setObjectName("Gallery1");
    gallery->setVisible(false);

    Data1 = menuBar()->addMenu("&Data");
    Data1->setObjectName("Data1");
    Data1->menuAction()->setObjectName("Data1");
    Data1->menuAction()->setVisible(false);
    connect(Data1, &QMenu::aboutToShow, this, &Tfrm_Viewer::Data1Click);
    add(Data1, "Summary1", "Create &Summary Table", &Tfrm_Viewer::Summary1Click);
    add(Data1, "Decode1", "&Decode Database(s)", &Tfrm_Viewer::Decode1Click);
    add(Data1, "ViewOutliers1", "View &Outliers", &Tfrm_Viewer::ViewOutliers1Click);

    Windows1 = menuBar()->addMenu("&Windows");
    Windows1->setObjectName("Windows1");
    add(Windows1, "Tile1", "&Tile", &Tfrm_Viewer::Tile1Click);
    add(Windows1, "Cascade1", "&Cascade", &Tfrm_Viewer::Cascade1Click);
    // The list is made anew at each opening, so titles, numbers and the check mark match the
    // windows of that moment.
    connect(Windows1, &QMenu::aboutToShow, this, &Tfrm_Viewer::rebuildWindowList);

    // Hidden in the menu bar: the tool bar's Help tab calls the same handlers.
    QMenu* about = menuBar()->addMenu("&Help");
    about->setObjectName("About1");
    about->menuAction()->setObjectName("About1");
    about->menuAction()->setVisible(false);
    add(about, "Help1", "&Help", &Tfrm_Viewer::Help1Click);
    add(about, "About2", "&About", &Tfrm_Viewer::About2Click);
}

// The frame's list of its children, appended to the Windows menu.
void Tfrm_Viewer::rebuildWindowList() {
    // Works on a copy of the action list, because the loop removes entries from the menu as it
    // goes.
    const auto actions = Windows1->actions();
    for (QAction* action : actions) {
        // Only items carrying this property are removed. Tile and Cascade lack it, and a missing
        // property reads as false, so they stay.
        if (action->property("windowListItem").toBool()) {
            Windows1->removeAction(action);
            delete action;
        }
    }
    // The frames come in creation order, so a window's number changes only when an older one goes
    // away.
    const auto frames = mdiArea_->subWindowList();
    if (frames.isEmpty())
        return;
    QAction* separator = Windows1->addSeparator();
    separator->setProperty("windowListItem", true);
    int number = 1;
    for (QMdiSubWindow* frame : frames) {
        // The ampersand makes the first digit the item's access key. The third window reads "&3
        // title" and answers to 3; the tenth reads "&10 title" and shares the key 1 with the
        // first.
        QAction* item =
            Windows1->addAction(QString("&%1 %2").arg(number++).arg(frame->windowTitle()));
        item->setProperty("windowListItem", true);
        item->setCheckable(true);
        item->setChecked(frame == mdiArea_->activeSubWindow());
        // The guarded pointer turns null if the frame is deleted while the item still exists, and
        // the click then does nothing.
        connect(item, &QAction::triggered, this, [this, frame = QPointer<QMdiSubWindow>(frame)] {
            if (frame)
                mdiArea_->setActiveSubWindow(frame);
        });
    }
}

// Appends one button to a tab. The tab must already have its layout, as makeTab provides, and the
// order of the calls is the order of the buttons from left to right.
QToolButton* Tfrm_Viewer::addButton(QWidget* tab, const QString& name, const QString& hint,
                                    int icon, void (Tfrm_Viewer::*handler)()) {
    auto* button = new QToolButton(tab);
    button->setObjectName(name);
    button->setToolTip(hint);
    // The picture is left to the shared icon object, which therefore has to be created before the
    // first button is added.
    toolBarIcons_->Add(button, QStyle::StandardPixmap(icon));
    button->setIconSize(QSize(32, 32));
    button->setFixedSize(57, 41);
    button->setAutoRaise(true);
    connect(button, &QToolButton::clicked, this, handler);
    tab->layout()->addWidget(button);
    return button;
}

void Tfrm_Viewer::buildToolBar() {
    toolBarIcons_ = new TabButtonIcons(PageControl1);
    // Makes a page with a left-aligned row, so that the buttons keep together instead of spreading
    // over the width of the window.
    auto makeTab = [this](const char* name, const QString& caption) {
        auto* tab = new QWidget(PageControl1);
        tab->setObjectName(name);
        auto* row = new QHBoxLayout(tab);
        row->setContentsMargins(4, 2, 4, 2);
        row->setAlignment(Qt::AlignLeft);
        PageControl1->addTab(tab, caption);
        return tab;
    };
    QWidget* file = makeTab("TabSheet1", "File");
    addButton(file, "btnOpenDatabase2",
              "Open an experiment database for viewing, decoding and analysis",
              QStyle::SP_DialogOpenButton, &Tfrm_Viewer::Open1Click);
    addButton(file, "btnMakeStandaloneCD",
              "Write a standalone copy of the current database to disc for distribution.",
              QStyle::SP_DriveCDIcon, &Tfrm_Viewer::MakeStandaloneCD1Click);
    addButton(file, "btnCloseDatabase", "Close the current database.", QStyle::SP_DialogCloseButton,
              &Tfrm_Viewer::CloseDatabase1Click);

    QWidget* graphs = makeTab("TabSheet2", "Graphs");
    addButton(graphs, "btnGraphsHistogram", "Draw 2D histogram", QStyle::SP_FileDialogContentsView,
              &Tfrm_Viewer::Histogram1Click);
    addButton(graphs, "btnGraphs3DHistogram", "Draw 3D histogram", QStyle::SP_FileDialogInfoView,
              &Tfrm_Viewer::N3DHistogram1Click);
    addButton(graphs, "btnGraphsBarChart", "Draw bar chart", QStyle::SP_FileDialogDetailedView,
              &Tfrm_Viewer::BarChart1Click);
    addButton(graphs, "btnGraphsResponseCurve", "Draw response curve",
              QStyle::SP_FileDialogToParent, &Tfrm_Viewer::ResponseCurve1Click);

    QWidget* galleryTab = makeTab("TabSheet3", "Gallery");
    addButton(galleryTab, "btnViewGallery", "View a gallery of selected images .",
              QStyle::SP_DirIcon, &Tfrm_Viewer::Gallery1Click);

    // The Data tab's caption buttons are hidden: the picture buttons beside
    // them run the same commands.
    QWidget* data = makeTab("TabSheet4", "Data");
    // Hiding the button explicitly keeps it hidden when its page is shown later, and the layout
    // leaves no gap for it.
    auto hidden = [this, data](const char* name, const char* caption, const char* hint,
                               void (Tfrm_Viewer::*handler)()) {
        QToolButton* button = addButton(data, name, hint, QStyle::SP_FileIcon, handler);
        button->setText(caption);
        button->setVisible(false);
    };
    hidden("btnCreateSummaryTable", "Summary Table...",
           "Create a table that summarises the data statistics. The summary table will be "
           "appended to DECODED databases.",
           &Tfrm_Viewer::Summary1Click);
    hidden("btnDecodeDatabases", "Decode...",
           "Creates a copy of a RAW database for further analysis. DECODED databases can be "
           "written to.",
           &Tfrm_Viewer::Decode1Click);
    hidden("btnViewOutliers", "Outliers...",
           "View cells that have markedly deviating parameters (Cell_Area, Head_DNA, etc.)",
           &Tfrm_Viewer::ViewOutliers1Click);
    addButton(data, "btnCreateSummaryTable2",
              "Create a table that summarises the data statistics. The summary table will be "
              "appended to DECODED databases.",
              QStyle::SP_FileDialogInfoView, &Tfrm_Viewer::Summary1Click);
    addButton(data, "btnDecodeDatabases2",
              "Creates a DECODED copy of a RAW database for further analysis. DECODED databases "
              "can be written to.",
              QStyle::SP_FileDialogNewFolder, &Tfrm_Viewer::Decode1Click);
    addButton(data, "btnViewOutliers2",
              "View OUTLIER cells that have markedly deviating parameters (Cell_Area, Head_DNA, "
              "etc.)",
              QStyle::SP_MessageBoxWarning, &Tfrm_Viewer::ViewOutliers1Click);

    QWidget* windows = makeTab("TabSheet5", "Windows");
    addButton(windows, "btnCascadeWindows2", "Arrange all database windows cascaded from top-left.",
              QStyle::SP_TitleBarNormalButton, &Tfrm_Viewer::Cascade1Click);
    addButton(windows, "btnTileWindows2", "Arrange all database windows as tiles.",
              QStyle::SP_FileDialogListView, &Tfrm_Viewer::Tile1Click);

    QWidget* help = makeTab("TabSheet6", "Help");
    addButton(help, "btnDisplayHelp2", "Display user guide.", QStyle::SP_DialogHelpButton,
              &Tfrm_Viewer::Help1Click);
    addButton(help, "btnDisplayAboutInformation2", "Display about information.",
              QStyle::SP_MessageBoxInformation, &Tfrm_Viewer::About2Click);
}

// Wraps the child in a frame of its own, which from then on owns it: deleting the frame deletes
// the child too.
QMdiSubWindow* Tfrm_Viewer::AddMdiChild(QWidget* child) {
    QMdiSubWindow* frame = mdiArea_->addSubWindow(child);
    // A frame made by addSubWindow would otherwise delete itself on closing. With this off,
    // closing only hides it, and the deletion is left to WindowMessage or deleteDatabaseWindow.
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    window_placement::PlaceWhenShown(frame);
    return frame;
}

void Tfrm_Viewer::ReadSettings(const std::filesystem::path& base) {
    const slidebank::SessionSettings settings = slidebank::readSessionSettings(base);
    SaveDirectory = QString::fromStdString(settings.saveDirectory);
    // The order of the stored paths becomes the order of the menu items.
    for (const auto& path : settings.recentFiles)
        RecentFiles.push_back(path);
    RebuildRecentMenu();
}

void Tfrm_Viewer::WriteSettings(const std::filesystem::path& base) {
    // A settings file that cannot be written never stops the shut-down.
    slidebank::writeSessionSettings(base, {SaveDirectory.toStdString(), RecentFiles});
}

void Tfrm_Viewer::RebuildRecentMenu() {
    const auto actions = File1->actions();
    // Everything behind the separator is a recent file. With the separator at index 14 and two
    // files listed, the items 15 and 16 go. If it were not in the menu, indexOf would give -1 and
    // the loop would empty the whole menu.
    const qsizetype start = actions.indexOf(StartOfReopen);
    for (qsizetype i = start + 1; i < actions.size(); ++i) {
        // An item may be rebuilt away from inside its own click.
        File1->removeAction(actions[i]);
        actions[i]->deleteLater();
    }
    for (const auto& path : RecentFiles) {
        if (path.empty())
            continue;
        QAction* item = File1->addAction(QString::fromStdString(path));
        // The caption is the plain path, and OpenRecentFile reads the path back from it. A
        // shortened or numbered caption would break the opening.
        connect(item, &QAction::triggered, this, [this, item] { OpenRecentFile(item); });
    }
}

void Tfrm_Viewer::Exit1Click() {
    // Closing first runs closeEvent, so the settings are written and the databases closed before
    // the event loop is asked to end.
    close();
    QApplication::quit();
}

void Tfrm_Viewer::Tile1Click() {
    mdiArea_->tileSubWindows();
}

void Tfrm_Viewer::Cascade1Click() {
    mdiArea_->cascadeSubWindows();
}

void Tfrm_Viewer::PostDeleteRequest(QWidget* child) {
    // The message is posted, not sent, so this call returns at once and the child can finish its
    // close handling before it is deleted.
    PostMessage(platform::HandleOf(this), WM_MDIDESTROY, platform::RegisterWindow(child), 0);
}

LRESULT Tfrm_Viewer::WindowMessage(UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_MDIDESTROY)
        return 0;
    // The list is a copy, so deleting a frame does not disturb the loop, which also stops at the
    // first match.
    const auto frames = mdiArea_->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow* frame : frames) {
        const HWND handle = HWND(wParam);
        // The handle may belong to the frame or to the widget inside it, since PostDeleteRequest
        // is given the child and not its frame. A handle that matches neither leaves all windows
        // alone.
        if (platform::HandleOf(frame) == handle ||
            (frame->widget() != nullptr && platform::HandleOf(frame->widget()) == handle)) {
            delete frame;
            break;
        }
    }
    return 0;
}

void Tfrm_Viewer::deleteDatabaseWindow(Tfrm_DatabaseComp* window) {
    // A window in the MDI area has its frame as parent, and deleting the frame takes the window
    // with it. Without such a frame the window itself is deleted.
    auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    delete (frame != nullptr ? static_cast<QWidget*>(frame) : window);
}

void Tfrm_Viewer::closeEvent(QCloseEvent* event) {
    // The pointer is null when there is no print setup dialog, and then there are no print
    // settings to save.
    if (frm_printsetup != nullptr)
        frm_printsetup->SaveSettings(settingsBase_);
    WriteSettings(settingsBase_);
    // The loop runs over a copy while the members are already cleared. Deleting one frame can
    // activate the next, and the activation handler must then find no listed database, or it would
    // make a window active that is about to be deleted.
    const auto windows = OpenDatabases;
    OpenDatabases.clear();
    ActiveDatabase = nullptr;
    for (Tfrm_DatabaseComp* window : windows) {
        // The database is closed while its window still exists; the window is deleted only
        // afterwards.
        window->CloseDatabase();
        deleteDatabaseWindow(window);
    }
    event->accept();
}

void Tfrm_Viewer::OpenRecentFile(QAction* item) {
    // The path is copied out first, because the rebuild at the end discards the clicked item.
    const QString path = item->text();
    std::error_code ec;
    // With the error code, a failing query gives false instead of throwing. A path that cannot be
    // checked is therefore treated like a missing file and leaves the list.
    if (std::filesystem::exists(path.toStdString(), ec)) {
        // A database that is already open changes neither the list nor the menu.
        if (IsDatabaseOpen(path))
            return;
        OpenDatabaseFile(path);
        slidebank::moveRecentFileToTop(RecentFiles, path.toStdString());
    } else {
        GetMessageBox()->Execute("Database file '" + path + "' no longer exists!", "Open Database",
                                 0x2010);
        slidebank::removeRecentFile(RecentFiles, path.toStdString());
    }
    RebuildRecentMenu();
}

void Tfrm_Viewer::File1Click() {
    // Refills the Print Table submenu at each opening of the File menu, so it follows the active
    // database and its current tables. The old items go first, even when no database is active.
    const auto items = PrintTable1->actions();
    for (QAction* item : items) {
        PrintTable1->removeAction(item);
        item->deleteLater();
    }
    if (ActiveDatabase == nullptr) {
        PrintTable1->setEnabled(false);
        return;
    }
    PrintTable1->setEnabled(true);
    std::vector<std::string> names;
    ActiveDatabase->Db.GetTableNames(names);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == "SYSTEM_AUDIT")
            continue;
        // The SETUP table is offered under another caption, which PrintTableItemClick turns back
        // into the table's name. The two places must be changed together.
        QAction* item = PrintTable1->addAction(
            names[i] == "SETUP" ? QString("SESSION_RECORD") : QString::fromStdString(names[i]));
        // The number is the table's position in the full list, so skipped tables leave gaps. For
        // the names DATA, SYSTEM_AUDIT, SETUP the items are item0 and item2.
        item->setObjectName(QString("item%1").arg(i));
        connect(item, &QAction::triggered, this, [this, item] { PrintTableItemClick(item); });
    }
}

void Tfrm_Viewer::PrintTableItemClick(QAction* item) {
    // The items outlive the moment they were made in, so the active database is checked again
    // before it is used.
    if (ActiveDatabase == nullptr)
        return;
    const QString caption = item->text();
    ActiveDatabase->PrintTable(caption == "SESSION_RECORD" ? QString("SETUP") : caption);
}

void Tfrm_Viewer::Help1Click() {
    LaunchHelpFile(this, "Velto_Slidebank_Manual.pdf");
}

void Tfrm_Viewer::About2Click() {
    GetAboutBox()->exec();
}
