/*
 * Carries a database window from opening to closing: it places the tabs, tracks the analysis views
 * and tears everything down in the order the parts depend on each other. A table reaches the
 * window through Db's OnShowTable, and its tab is built and refreshed when it becomes the current
 * one. Views are held by guarded pointers, because a view may be deleted elsewhere.
 */
#include "forms/Tfrm_DatabaseComp.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QTabWidget>
#include <QVBoxLayout>

#include "forms/DatabaseServices.h"
#include "forms/Tfrm_Viewer.h"

std::function<bool(QPrinter&, QWidget*)> Tfrm_DatabaseComp::RunPrintDialog = [](QPrinter& printer,
                                                                                QWidget* owner) {
    QPrintDialog dialog(&printer, owner);
    return dialog.exec() == QDialog::Accepted;
};

std::function<QDateTime()> Tfrm_DatabaseComp::Now = [] { return QDateTime::currentDateTime(); };

Tfrm_DatabaseComp::Tfrm_DatabaseComp(QWidget* owner) : QWidget(owner), Db(DatabaseServices()) {
    setObjectName("frm_DatabaseComp");
    resize(458, 215);
    Page_Database = new QTabWidget(this);
    Page_Database->setObjectName("Page_Database");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Page_Database);
    Db.OnShowTable = [this](slidebank::db::Table& table) { ShowTable(table); };
    // Rows written while the database is open (audit entries, session
    // records, exclusions) show when their tab is next looked at.
    connect(Page_Database, &QTabWidget::currentChanged, this, [this](int index) {
        // After the last tab is removed the index is -1 and the tab is null, so both calls below
        // have to accept null.
        QWidget* tab = Page_Database->widget(index);
        buildTab(tab);
        RefreshTab(tab);
    });
}

Tfrm_DatabaseComp::~Tfrm_DatabaseComp() {
    freeTabs();
    // The callback captures this window and must not outlive it.
    Db.OnShowTable = nullptr;
}

QString Tfrm_DatabaseComp::FilePath() const {
    return QString::fromStdString(Db.FilePath());
}

int Tfrm_DatabaseComp::OpenDatabase(const QString& path, const QString& password, bool readOnly,
                                    bool show, bool showWindow) {
    resize(450, 200);
    const int result = Db.OpenDatabase(path.toStdString(), password.toStdString(), readOnly, show);
    // On any other result the caption and visibility stay as they were.
    if (result != 1)
        return result;
    setWindowTitle(QString::fromStdString(Db.Caption));
    if (show && showWindow)
        this->show();
    return 1;
}

void Tfrm_DatabaseComp::CloseDatabase() {
    // Views and tabs read the tables: they go before the engine does.
    for (const QPointer<QWidget>& view : views_) {
        if (!view)
            continue;
        // Inside the MDI area the view sits in a frame; deleting the frame takes the view with it,
        // while deleting the view alone would leave an empty frame.
        auto* frame = qobject_cast<QMdiSubWindow*>(view->parentWidget());
        delete (frame != nullptr ? static_cast<QWidget*>(frame) : view.data());
    }
    views_.clear();
    // Built on the engine's database, so it goes after the views that query it and before the
    // engine closes.
    chartData_.reset();
    freeTabs();
    Db.CloseDatabase();
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (frame == nullptr)
        hide();
}

void Tfrm_DatabaseComp::freeTabs() {
    // Removing a tab can make its neighbour current and fire currentChanged; emptied first, the
    // map no longer lists that neighbour as waiting to be built.
    unbuilt_.clear();
    while (Page_Database->count() > 0) {
        QWidget* tab = Page_Database->widget(0);
        // removeTab only takes the page out of the tab widget, hence the delete.
        Page_Database->removeTab(0);
        delete tab;
    }
}

void Tfrm_DatabaseComp::AdoptView(QWidget* view) {
    views_.append(view);
    auto* viewer = qobject_cast<Tfrm_Viewer*>(window());
    if (viewer != nullptr) {
        viewer->AddMdiChild(view)->show();
    } else {
        view->show();
    }
}

QList<QWidget*> Tfrm_DatabaseComp::Views() const {
    QList<QWidget*> list;
    for (const QPointer<QWidget>& view : views_)
        if (view)
            list.append(view);
    return list;
}

void Tfrm_DatabaseComp::closeEvent(QCloseEvent* event) {
    if (OnClose)
        OnClose(this);
    event->accept();
}

const slidebank::ConnectionChartDatabase& Tfrm_DatabaseComp::ChartData() {
    // Made on first use from the open engine database, so a database must be open. CloseDatabase
    // drops it, which ends the life of references handed out before.
    if (!chartData_)
        chartData_ = std::make_unique<slidebank::ConnectionChartDatabase>(*Db.EngineDatabase());
    return *chartData_;
}
