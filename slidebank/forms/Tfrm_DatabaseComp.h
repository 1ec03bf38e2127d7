// The database window: one open assay database as an MDI child of the main
// window, with one tab per table (grid, cell images with their distance
// scale, or the audit memos). The engine side (connection, tables, records,
// write-back and signing) is the database object `Db`; this window shows it
// and owns the analysis views opened on it.
//
// Views: an analysis view made for a database is handed to AdoptView, which
// puts it into the main window's MDI area and makes this window its owner:
// closing the database deletes its views. A view that closes by itself asks
// the main window to delete it by posting WM_MDIDESTROY with its own window
// handle (see Tfrm_Viewer), so that it is never deleted inside its own close
// handling.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "core/charts/connection_chart_database.h"
#include "core/db/database_comp.h"

class QLabel;
class QPlainTextEdit;
class QPrinter;
class QScrollArea;
class QTabWidget;
class QTableView;
class ScaleBar;
class TableGridModel;

class Tfrm_DatabaseComp : public QWidget {
    Q_OBJECT
public:
    explicit Tfrm_DatabaseComp(QWidget* owner = nullptr);
    ~Tfrm_DatabaseComp() override;

    // The database: tables, records and the services every part uses.
    slidebank::db::DatabaseComp Db;

    // The heading label of an audit memo is named after the memo with this
    // ending.
    static constexpr const char* kAuditHeadingSuffix = "_heading";

    // 1 opened, 0 the password was refused, -1 no tables, and
    // DatabaseComp::kFileRefused for a missing, unreadable or damaged file
    // (its message was shown). With `show`, every table gets its tab and,
    // with `showWindow` too, the window is shown; a window that goes into a
    // frame is shown with the frame instead, not laid out twice.
    int OpenDatabase(const QString& path, const QString& password, bool readOnly, bool show = true,
                     bool showWindow = true);
    // Closes the engine (a changed database is written back and, when
    // modified, signed), frees every tab and every view of the database, and
    // hides a window that is not an MDI child.
    void CloseDatabase();
    void SetModified() { Db.SetModified(); }
    bool IsReadOnly() const { return Db.IsReadOnly(); }
    // The file the window shows.
    QString FilePath() const;

    // Installed by the main window's open road.
    std::function<void(Tfrm_DatabaseComp*)> OnActivate;
    std::function<void(Tfrm_DatabaseComp*)> OnClose;

    QTabWidget* Page_Database = nullptr;

    // The controls of every tab, in tab order; asking builds the tabs not
    // built yet.
    QList<QLabel*> ImageControls();
    QList<ScaleBar*> ScaleCharts(); // with empty places, aligned with ImageControls
    QList<QLabel*> ScaleLabels();
    QList<QPlainTextEdit*> AuditMemos();

    // Tabs and cell images. A table's tab is placed at once; its content
    // (grid, cell images, memos) is built when the tab is first shown or
    // first asked for through TabOf or GridOf, and looks as if it had been
    // built at open.
    void ShowTable(slidebank::db::Table& table);
    void BuildAllTabs();
    void ShowRecordImages(slidebank::db::Table& table);
    void DrawScaleBar(ScaleBar* chart, QLabel* label, slidebank::db::Table& table, int imageWidth);
    void AddGridColumn(const QString& table, const QString& field);
    void SetTableDisplay(const QString& table, bool attach);
    // Shows what the tab's table holds now, when the database was written
    // since the tab last showed it.
    void RefreshTab(QWidget* tab);
    QTableView* GridOf(const QString& table);
    QWidget* TabOf(const QString& table);

    // Audit trail and table printing.
    void FillAuditMemos(slidebank::db::Table& table);
    void LayoutAuditMemos(QWidget* panel);
    // The memos a tab's panel holds, in field order.
    static QList<QPlainTextEdit*> AuditMemosOf(const QWidget* panel);
    void PrintAuditTrail(const QString& itemCaption);
    // The text of the audit entry a DATA record's REASON names, or "" when
    // it names none (0, or no such entry).
    QString ReasonText(int reason);
    void ReasonCellClick(const QModelIndex& cell);
    void ShowAuditTab();
    void PrintTable(const QString& tableName);

    // Makes this window the owner of an analysis view and shows it in the
    // main window's MDI area.
    void AdoptView(QWidget* view);
    QList<QWidget*> Views() const;
    // What the chart views of this database query, on its engine
    // connection; it lives until the database closes, after its views.
    const slidebank::ConnectionChartDatabase& ChartData();

    // Runs the print dialog; tests replace it to print to a PDF file.
    static std::function<bool(QPrinter&, QWidget*)> RunPrintDialog;
    // The time printed on printouts; tests fix it.
    static std::function<QDateTime()> Now;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* tabNamed(const QString& table) const;
    // The panel of a tab's cell images or memos, or null.
    static QWidget* panelOf(const QWidget* tab);
    void buildTab(QWidget* tab);
    void buildTabContent(QWidget* tab, slidebank::db::Table& table);
    void showOpeningRecordImages(slidebank::db::Table& table);
    // With `widen`, a window narrower than a picture with its scale is
    // widened to show it.
    void showRecordImages(slidebank::db::Table& table, bool widen);
    QList<QWidget*> panelContents();
    void freeTabs();
    void memoContextMenu(QPlainTextEdit* memo, const QPoint& at);

    // Tabs placed whose content is not built yet, with their tables.
    QHash<QWidget*, slidebank::db::Table*> unbuilt_;
    QList<QPointer<QWidget>> views_;
    std::unique_ptr<slidebank::ConnectionChartDatabase> chartData_;
};
