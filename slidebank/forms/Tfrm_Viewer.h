// The main window: the MDI frame that holds every open database window and
// their views, the menu bar, the tool bar of command buttons, the recent
// files and the program's shut-down order.
//
// Deferred deletion: a window in the MDI area that closes by itself (an
// analysis view, a database window closed through its close box) must not be
// deleted inside its own close handling. It posts WM_MDIDESTROY to the main
// window with its own window handle as the first parameter
// (PostDeleteRequest does exactly that); the main window then deletes the
// MDI child with that handle once the close has returned.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/datasets/dataset_type_choice.h"

#include "core/session/recent_files.h"
#include "core/value/variant.h"
#include "forms/ChartFactories.h"
#include "platform/window_handles.h"

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTabWidget;
class QToolButton;
class TabButtonIcons;
class Tfrm_DatabaseComp;
class Tfrm_Decoder;
class Tfrm_SelectDataset;
class Tfrm_SelectField;
class Tfrm_SelectStats;
namespace slidebank::db {
class DatabaseComp;
}
struct ChartSource;

class Tfrm_Viewer : public QMainWindow, public platform::MessageReceiver {
    Q_OBJECT
public:
    // Builds the window and its menus, notes the user and domain, reads the
    // session settings from `settingsBase` (without ".ini").
    explicit Tfrm_Viewer(const std::filesystem::path& settingsBase, QWidget* owner = nullptr);
    ~Tfrm_Viewer() override;

    // Folder in which the open dialog starts.
    QString SaveDirectory;
    // Every open database window, in the order opened.
    QList<Tfrm_DatabaseComp*> OpenDatabases;
    int MaxRecentFiles = slidebank::kMaxRecentFiles;
    slidebank::RecentFileList RecentFiles;
    bool PrintSetupPending = true;
    // The database window the commands work on, or none.
    Tfrm_DatabaseComp* ActiveDatabase = nullptr;
    QString DatasetFieldName;
    // The chart parameters of the last command's measurement table.
    std::vector<std::string> ParameterList;
    // The dataset-type dialog's choice, kept from one command to the next.
    std::optional<slidebank::DatasetType> DatasetTypeChoice;

    const std::filesystem::path& SettingsBase() const { return settingsBase_; }

    // Session settings and the recent-files menu.
    void ReadSettings(const std::filesystem::path& base);
    void WriteSettings(const std::filesystem::path& base);
    void RebuildRecentMenu();
    void OpenRecentFile(QAction* item);

    // The program's start: shows the window maximised, lets its layout
    // settle, then opens the command line's database (if any) in it, so
    // that its window gets the same size and place as one opened later.
    void ShowAndOpen(const QString& file);

    // Opening and closing databases.
    void Open1Click();
    void OpenDatabaseFile(const QString& path);
    bool IsDatabaseOpen(const QString& path);
    bool OpenDatabase(const QString& path);
    QString AskPassword(const QString& fileName);
    void CloseDatabase1Click();
    void DatabaseClosed(Tfrm_DatabaseComp* window);
    void DatabaseActivated(Tfrm_DatabaseComp* window);

    // Writing the active database elsewhere: the plain Access export and
    // the stand-alone CD folder.
    void MSAccess1Click();
    void MakeStandaloneCD1Click();
    // The save dialog of the export and the merge (filter in the class
    // library's "text|pattern" form); empty for Cancel. Tests replace it.
    static std::function<QString(QWidget* owner, const QString& filter, const QString& folder,
                                 const QString& proposed)>
        RunSaveDialog;
    // The folder browser of the CD; empty for Cancel. Tests replace it.
    static std::function<QString(QWidget* owner)> RunFolderBrowser;
    // The folder of the running program, where dbcd.ini lives. Tests
    // replace it.
    static std::function<std::filesystem::path()> ProgramFolder;

    // Merging open databases into a new file, which becomes the active
    // database; the sources close after a success.
    void MergeDatabases1Click();
    // Asks whether to go on when slide names of the databases collide.
    bool ConfirmSlideCollisions(const QList<Tfrm_DatabaseComp*>& databases);
    bool MergeDatabaseFiles(const QString& newFile, const QList<Tfrm_DatabaseComp*>& databases,
                            QString& error, const QStringList& paths);

    // Table printing.
    void File1Click();
    void PrintTableItemClick(QAction* item);

    void Exit1Click();
    void Tile1Click();
    void Cascade1Click();
    void Help1Click();
    // Shows the about box, made on the first call and kept.
    void About2Click();

    // Run when the Graphs and the Data menu open: the table of the active
    // database window's active tab chooses the current pair of measurement
    // and setup tables. The tool-bar buttons run the commands without them.
    void Graphs1Click();
    void Data1Click();

    // Chart commands on the active database: one view per ticked dataset.
    void Histogram1Click();
    void BarChart1Click();
    // The view commands on the active database: the image gallery, the
    // summary table and the outlier view.
    void Gallery1Click();
    void Summary1Click();
    void ViewOutliers1Click();
    // Shows the parameter choice modally; true for OK. Tests replace it.
    static std::function<bool(Tfrm_SelectField&)> RunFieldDialog;

    // Decoding a blinded database into its decoded copy.
    void Decode1Click();
    // Opens the file read/write in a new database window that becomes the
    // active one (the default password first, then the user's); true when
    // it opened.
    bool OpenDatabaseForWriting(const QString& path);
    // Runs the ID decoder on the decoded copy and writes the decoding;
    // true when it was written. The copy takes the place of the active
    // database: it is decoded before it has a window, so that its file
    // appears only once the decoding is whole.
    bool DecodeActiveDatabase(slidebank::db::DatabaseComp& db);
    // The copy being decoded while the ID decoder shows (it has no window
    // yet); null otherwise.
    slidebank::db::DatabaseComp* DecodingDatabase = nullptr;
    // Shows the ID decoder modally and returns its result (1 OK, 2 Cancel).
    // Tests replace it.
    static std::function<int(Tfrm_Decoder&)> RunDecoderDialog;
    // The folder browser of a failed copy: the folder chosen, empty when
    // none was. Tests replace it.
    static std::function<QString(QWidget*)> ChooseDecodeFolder;

    // The traces of a change in the active database (for commands whose
    // target is the active database by construction): a session record
    // naming the action, and the record of who decoded it and when.
    void AddSessionRecord(const std::string& action);
    void AddSystemAuditRecord(const std::string& user, const slidebank::DateTime& when);

    // Multi-database chart commands: databases, then the datasets of each,
    // then one 3-D histogram, or one response curve per chosen statistic.
    void N3DHistogram1Click();
    void ResponseCurve1Click();
    // Shows the statistic dialog modally; true for OK. Tests replace it.
    static std::function<bool(Tfrm_SelectStats&)> RunStatsDialog;
    // Shows the dataset choice modally; true for OK. Tests replace it to
    // tick datasets without a user.
    static std::function<bool(Tfrm_SelectDataset&)> RunDatasetDialog;
    // The dataset-type dialog; nothing when it was cancelled. Tests
    // replace it.
    static std::function<std::optional<slidebank::DatasetType>(const slidebank::DatasetTypeButtons&,
                                                               QWidget* parent)>
        ChooseDatasetType;

    // Puts a window into the MDI area (database windows and the analysis
    // views) and returns its frame.
    QMdiSubWindow* AddMdiChild(QWidget* child);
    QMdiArea* MdiArea() const { return mdiArea_; }

    // Menus and buttons, by the names the rest of the program knows them.
    QMenu* File1 = nullptr;
    QMenu* PrintTable1 = nullptr;
    QMenu* Graphs1 = nullptr;
    QMenu* Data1 = nullptr;
    QMenu* Windows1 = nullptr;
    QAction* StartOfReopen = nullptr;
    QTabWidget* PageControl1 = nullptr;

    // Posts WM_MDIDESTROY with the child's window handle to this window.
    void PostDeleteRequest(QWidget* child);
    // The main window's messages: WM_MDIDESTROY deletes the first MDI child
    // whose window handle is the first parameter, and is consumed even when
    // none matches.
    LRESULT WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildToolBar();
    TabButtonIcons* toolBarIcons_ = nullptr;
    void rebuildWindowList();
    QToolButton* addButton(QWidget* tab, const QString& name, const QString& hint, int icon,
                           void (Tfrm_Viewer::*handler)());
    void deleteDatabaseWindow(Tfrm_DatabaseComp* window);
    void activateDatabaseWindow(Tfrm_DatabaseComp* window);
    void runChartCommand(const QString& caption, bool decodeAlways,
                         SingleChartMaker ChartFactories::*make);
    bool chooseChartSources(const QString& caption, std::vector<ChartSource>& sources);
    void showMultiChart(QWidget* view);
    void chooseTablePair(const char* noDatabaseCaption, const char* tabErrorCaption);

    std::filesystem::path settingsBase_;
    QMdiArea* mdiArea_ = nullptr;
    QMenu* windowList_ = nullptr;
};
