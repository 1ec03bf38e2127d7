/*
 * Drives the real main window through its menus, tool bar, recent files, printing, help and shared
 * dialogs, and checks what a user would see. Tests call the window's handlers directly or click
 * its buttons, then read the result from widgets, from recorded message boxes, or from files
 * written to a test directory. Painting and deferred deletion happen in the event loop, so checks
 * on them come after a processEvents call. The print hooks, the help launcher and PATH belong to
 * the whole process, so a test that replaces one puts the old value back before it ends. Most
 * tests get their window from a fixture; those that depend on how it starts build it themselves.
 */
#include "mainwin_fixture.h"

#include <QAction>
#include <QCloseEvent>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QStyle>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <vector>

#include "core/openroad/failed_signature.h"
#include "core/session/identity.h"
#include "core/session/session_settings.h"
#include "forms/LaunchHelp.h"
#include "forms/SharedDialogs.h"
#include "forms/TAboutBox.h"
#include "forms/Tfrm_AssignIDs.h"
#include "forms/Tfrm_Decoder.h"
#include "forms/Tfrm_EditSlideIDs.h"
#include "forms/Tfrm_MessageBox.h"
#include "forms/Tfrm_NewDose.h"
#include "forms/Tfrm_SelectStats.h"
#include "forms/Tfrm_UpdateIDs.h"
#include "forms/Tfrm_WaitMessage.h"
#include "forms/Tfrm_printsetup.h"
#include "platform/folders.h"

using mainwin_test::ViewerFixture;
using testsupport::run;
using testsupport::testData;
using testsupport::writeFile;

namespace viewer_gui_test {

// Returns the texts of the File menu's actions that follow the StartOfReopen marker, in menu
// order. If the marker were not in the menu, indexOf would give -1 and the list would begin with
// the menu's first action.
QStringList recentItems(const Tfrm_Viewer& v) {
    QStringList items;
    const auto actions = v.File1->actions();
    for (qsizetype i = actions.indexOf(v.StartOfReopen) + 1; i < actions.size(); ++i)
        items.append(actions[i]->text());
    return items;
}

// Searches the whole File menu for an action whose text is exactly this path, so the path must be
// spelled as it was when it was added. Gives nullptr when there is none.
QAction* recentItem(const Tfrm_Viewer& v, const std::filesystem::path& path) {
    for (QAction* a : v.File1->actions())
        if (a->text().toStdString() == path.string())
            return a;
    return nullptr;
}

// Prints through the print dialog's stand-in into a PDF file.
struct PdfPrinting {
    // The current hooks are copied in the initialiser list, before the body replaces them;
    // otherwise the destructor would have nothing to put back.
    explicit PdfPrinting(std::filesystem::path file)
        : pdf(std::move(file)), dialog(Tfrm_DatabaseComp::RunPrintDialog),
          now(Tfrm_DatabaseComp::Now) {
        // The hook captures this object, which therefore has to stay where it is while the hook is
        // installed. It reads accept at each call, so a change made after construction still
        // counts.
        Tfrm_DatabaseComp::RunPrintDialog = [this](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(pdf.string()));
            return accept;
        };
        // A fixed clock makes the printed footer predictable. The one-digit hour, minute and
        // second also show that the time is padded: 9, 5, 7 must print as 09:05:07.
        Tfrm_DatabaseComp::Now = [] { return QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7)); };
    }
    // The hooks are static members of Tfrm_DatabaseComp, so without this step later tests in the
    // same process would call lambdas that point to a destroyed object.
    ~PdfPrinting() {
        Tfrm_DatabaseComp::RunPrintDialog = dialog;
        Tfrm_DatabaseComp::Now = now;
    }
    // Where the print goes; tests read the finished PDF from here.
    std::filesystem::path pdf;
    // The two hooks found at construction, kept only to be restored.
    std::function<bool(QPrinter&, QWidget*)> dialog;
    std::function<QDateTime()> now;
    bool accept = true;
};

TEST(Viewer, FrameMenusAndToolBar) {
    ViewerFixture f;
    EXPECT_EQ(f.viewer->windowTitle(), "Velto Zorit Slidebank");
    EXPECT_EQ(f.viewer->File1->title(), "&File");
    EXPECT_EQ(f.viewer->Windows1->title(), "&Windows");
    QStringList tabs;
    for (int i = 0; i < f.viewer->PageControl1->count(); ++i)
        tabs.append(f.viewer->PageControl1->tabText(i));
    EXPECT_EQ(tabs, (QStringList{"File", "Graphs", "Gallery", "Data", "Windows", "Help"}));
    auto* open = f.viewer->findChild<QToolButton*>("btnOpenDatabase2");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->toolTip(), "Open an experiment database for viewing, decoding and analysis");
    // The account running the test differs between machines, so only the form of the name is
    // checked: domain, one backslash, user.
    EXPECT_FALSE(slidebank::CurrentUserName.empty());
    EXPECT_EQ(slidebank::GetDomainUserName(),
              slidebank::CurrentDomainName + "\\" + slidebank::CurrentUserName);
}

// The tool bar's pictures are the style's standard icons, read when a
// button is first drawn: the first tab's at the window's first paint, the
// others' when their tab is shown; buttons of one kind share one read.
TEST(Viewer, ToolBarButtonsTakeTheirIconsWhenFirstDrawn) {
    testsupport::TempDir dir;
    // The window is built here without being shown, so the icons can be seen to be null before the
    // first paint.
    Tfrm_Viewer viewer(dir / "LastSession");
    // The lambda returns a value, so it cannot use the ASSERT macros, which return void; a missing
    // button is recorded with its name instead.
    const auto button = [&viewer](const char* name) {
        auto* found = viewer.findChild<QToolButton*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    };
    // Compares rendered pixels, as two calls for the same standard icon need not return the same
    // icon object. The null check stops a missing icon from matching a style that has no picture
    // either.
    const auto samePicture = [&viewer](const QIcon& icon, QStyle::StandardPixmap kind) {
        const QImage want = viewer.style()->standardIcon(kind).pixmap(32, 32).toImage();
        return !icon.isNull() && icon.pixmap(32, 32).toImage() == want;
    };
    EXPECT_TRUE(button("btnOpenDatabase2")->icon().isNull());
    viewer.resize(1000, 600);
    viewer.show();
    // Runs pending events for at most 50 rounds and stops once the icon is there. If the paint
    // never comes, the checks below fail instead of the test hanging.
    const auto drawn = [&] {
        for (int i = 0; i < 50 && button("btnOpenDatabase2")->icon().isNull(); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    drawn();
    EXPECT_TRUE(samePicture(button("btnOpenDatabase2")->icon(), QStyle::SP_DialogOpenButton));
    EXPECT_TRUE(samePicture(button("btnCloseDatabase")->icon(), QStyle::SP_DialogCloseButton));
    // Its tab has not been shown yet, so painting the first tab must not have read this icon.
    EXPECT_TRUE(button("btnGraphsHistogram")->icon().isNull());

    // The tab numbers follow the order File, Graphs, Gallery, Data, Windows, Help, counted from 0:
    // 1 is Graphs, 3 is Data and 5 is Help.
    const struct {
        int tab;
        const char* name;
        QStyle::StandardPixmap kind;
    } cases[] = {
        {1, "btnGraphsHistogram", QStyle::SP_FileDialogContentsView},
        {1, "btnGraphs3DHistogram", QStyle::SP_FileDialogInfoView},
        {3, "btnCreateSummaryTable2", QStyle::SP_FileDialogInfoView},
        {3, "btnViewOutliers2", QStyle::SP_MessageBoxWarning},
        {5, "btnDisplayAboutInformation2", QStyle::SP_MessageBoxInformation},
    };
    for (const auto& c : cases) {
        viewer.PageControl1->setCurrentIndex(c.tab);
        for (int i = 0; i < 50 && button(c.name)->icon().isNull(); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(samePicture(button(c.name)->icon(), c.kind)) << c.name;
    }
    // Equal cache keys mean both icons share the same data, not merely the same look. These two
    // buttons sit on different tabs but use the same kind, SP_FileDialogInfoView.
    EXPECT_EQ(button("btnGraphs3DHistogram")->icon().cacheKey(),
              button("btnCreateSummaryTable2")->icon().cacheKey());
    // The hidden caption buttons are never drawn.
    EXPECT_TRUE(button("btnDecodeDatabases")->icon().isNull());
    viewer.close();
}

TEST(Viewer, RecentFilesComeFromTheSettingsAndGoBackAtShutDown) {
    testsupport::TempDir dir;
    const auto a = dir / "a.qdb";
    const auto gone = dir / "gone.qdb";
    writeFile(a, "x");
    const auto base = dir / "LastSession";
    // The numbering has gaps on purpose: keys 1 and 3 must both load, in that order, while key 7
    // must not appear in the menu. The Print Setup section is there to show that saving leaves
    // other sections in the file.
    writeFile(dir / "LastSession.ini", "[Files]\r\nSave Directory=" + dir.path().string() +
                                           "\r\n[Most Recent]\r\n1=" + a.string() +
                                           "\r\n3=" + gone.string() +
                                           "\r\n7=/ignored\r\n[Print Setup]\r\nRows=2\r\n");
    platform::MessageBoxScript boxes;
    {
        // The inner scope closes and destroys the window before the settings are read back from
        // disk below.
        Tfrm_Viewer viewer(base);
        EXPECT_EQ(recentItems(viewer), (QStringList{QString::fromStdString(a.string()),
                                                    QString::fromStdString(gone.string())}));
        QAction* item = recentItem(viewer, gone);
        ASSERT_NE(item, nullptr);
        // Choosing an entry whose file is missing shows a message and also takes the entry out of
        // the menu, leaving only a.qdb to be saved.
        viewer.OpenRecentFile(item);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, "Database file '" + gone.string() + "' no longer exists!");
        EXPECT_EQ(boxes.Shown()[0].caption, "Open Database");
        EXPECT_EQ(recentItems(viewer), QStringList{QString::fromStdString(a.string())});
        viewer.close();
    }
    const auto settings = slidebank::readSessionSettings(base);
    EXPECT_EQ(settings.recentFiles, slidebank::RecentFileList{a.string()});
    EXPECT_EQ(settings.saveDirectory, dir.path().string());
    EXPECT_NE(testsupport::readFile(dir / "LastSession.ini").find("[Print Setup]"),
              std::string::npos);
}

TEST(Viewer, RecentItemOpensItsFileAndMovesToTheTop) {
    ViewerFixture f;
    const auto a = f.Sample("a.qdb");
    const auto b = f.Sample("b.qdb");
    f.viewer->OpenDatabaseFile(QString::fromStdString(a.string()));
    f.viewer->OpenDatabaseFile(QString::fromStdString(b.string()));
    // The newest file comes first: opening a and then b lists b, a.
    EXPECT_EQ(recentItems(*f.viewer), (QStringList{QString::fromStdString(b.string()),
                                                   QString::fromStdString(a.string())}));
    // Two databases are open and each call closes one, so the reopening below starts with none.
    f.viewer->CloseDatabase1Click();
    f.viewer->CloseDatabase1Click();
    QApplication::processEvents();
    f.viewer->OpenRecentFile(recentItem(*f.viewer, a));
    EXPECT_EQ(f.viewer->OpenDatabases.size(), 1);
    // The menu is read only after queued events have run.
    QApplication::processEvents();
    EXPECT_EQ(recentItems(*f.viewer).first().toStdString(), a.string());
}

TEST(Viewer, ScreenshotShowsTheDatabaseWindowWithItsTabs) {
    ViewerFixture f;
    // The test opens a copy, so the shared sample file stays as it is.
    const auto path = f.dir / "assay_small.qdb";
    std::filesystem::copy_file(testData("jet/assay_small.qdb"), path);
    f.viewer->OpenDatabaseFile(QString::fromStdString(path.string()));
    ASSERT_NE(f.viewer->ActiveDatabase, nullptr);
    f.viewer->MdiArea()->activeSubWindow()->showMaximized();
    QApplication::processEvents();
    // RGB32 has no alpha, so pixels that differ only in transparency do not count as different
    // colours.
    const QImage shot = f.viewer->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto png = f.dir / "main_window.png";
    ASSERT_TRUE(shot.save(QString::fromStdString(png.string())));
    ASSERT_GT(shot.width(), 600);
    // Not blank: many different colours, and the tab bar and grid drawn.
    std::set<QRgb> colours;
    // Every third pixel in each direction is enough and keeps the scan short: a 1000 by 600
    // picture gives 334 x 200 = 66,800 samples.
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 8u);
    EXPECT_TRUE(f.viewer->ActiveDatabase->Page_Database->isVisible());
    EXPECT_GE(f.viewer->ActiveDatabase->Page_Database->count(), 7);
}

TEST(Viewer, PrintTableMenuFollowsTheActiveDatabase) {
    ViewerFixture f;
    f.viewer->File1Click();
    EXPECT_FALSE(f.viewer->PrintTable1->isEnabled());
    EXPECT_TRUE(f.viewer->PrintTable1->actions().isEmpty());

    const auto path = f.dir / "assay_small.qdb";
    std::filesystem::copy_file(testData("jet/assay_small.qdb"), path);
    f.viewer->OpenDatabaseFile(QString::fromStdString(path.string()));
    // File1Click is called again because the submenu is checked as it stands after the File menu's
    // handler has run with a database open.
    f.viewer->File1Click();
    EXPECT_TRUE(f.viewer->PrintTable1->isEnabled());
    QStringList items;
    for (QAction* a : f.viewer->PrintTable1->actions())
        items.append(a->text());
    // The comparison covers order as well as names, so an extra table, a missing one or a changed
    // sort fails here.
    EXPECT_EQ(items, (QStringList{"DATA", "DATA_AUDIT", "DECODE", "DetailList", "IMAGES",
                                  "SESSION_RECORD"}));
}

TEST(Viewer, PrintedTableCarriesItsTitleAndFooter) {
    TARVINE_REQUIRE_TOOL("pdftotext");
    ViewerFixture f;
    const auto path = f.dir / "assay_small.qdb";
    std::filesystem::copy_file(testData("jet/assay_small.qdb"), path);
    f.viewer->OpenDatabaseFile(QString::fromStdString(path.string()));
    // Declared after the fixture, so it is destroyed first and the hooks are back in place before
    // the main window goes away.
    PdfPrinting printing(f.dir / "setup.pdf");
    f.viewer->File1Click();
    QAction* session = nullptr;
    for (QAction* a : f.viewer->PrintTable1->actions())
        if (a->text() == "SESSION_RECORD")
            session = a;
    ASSERT_NE(session, nullptr);
    f.viewer->PrintTableItemClick(session);
    ASSERT_FALSE(f.boxes.Shown().empty());
    EXPECT_EQ(f.boxes.Shown().back().text, "All pages have been sent to the printer.");

    // The dash makes pdftotext write to standard output, where run collects it.
    const std::string text = run({"pdftotext", printing.pdf.string(), "-"}).out;
    // The page total is left open by ending the text at "Page 1 of ". The print time comes from
    // the fixed clock, and the last three strings are a column heading and values from the grid.
    for (const std::string& expected :
         {std::string("SESSION_RECORD Table"), std::string("Page 1 of "),
          "Printed by " + slidebank::GetDomainUserName(),
          std::string("Printed: 2026-12-13 09:05:07"), std::string("Session_ID"),
          std::string("2024-03-11 09:14:05"), std::string("CYTOLAB\\mkowalski")}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    EXPECT_EQ(text.find("CHECKSUM"), std::string::npos) << "only the grid's columns are printed";
}

TEST(Viewer, AuditTrailPrintsThePathAndTheMemo) {
    TARVINE_REQUIRE_TOOL("pdftotext");
    ViewerFixture f;
    const auto path = f.dir / "assay_small.qdb";
    std::filesystem::copy_file(testData("jet/assay_small.qdb"), path);
    f.viewer->OpenDatabaseFile(QString::fromStdString(path.string()));
    Tfrm_DatabaseComp* w = f.viewer->ActiveDatabase;
    ASSERT_NE(w, nullptr);
    PdfPrinting printing(f.dir / "audit.pdf");
    w->PrintAuditTrail("Print Audit Trail: Data_Audit");
    const std::string text = run({"pdftotext", printing.pdf.string(), "-"}).out;
    EXPECT_NE(text.find("assay_small.qdb"), std::string::npos) << text;
    // The audit trail writes a colon after "Printed by"; the table footer in the test above has
    // none.
    EXPECT_NE(text.find("Printed by: " + slidebank::GetDomainUserName()), std::string::npos)
        << text;
    // Only the first ten characters of the memo's first line are looked for, since a long line may
    // be wrapped on the page and then come out of pdftotext in pieces.
    const std::string firstLine =
        w->AuditMemos().first()->toPlainText().split('\n').first().toStdString();
    EXPECT_NE(text.find(firstLine.substr(0, 10)), std::string::npos) << firstLine;
}

// An analysis view that asks the main window for its deletion when closed.
class ClosingView : public QWidget {
public:
    explicit ClosingView(Tfrm_Viewer& viewer) : viewer_(viewer) {}

protected:
    // The view is still running its own event handler here, so it asks the main window to delete
    // it later rather than deleting itself. Accepting the event lets the close go ahead.
    void closeEvent(QCloseEvent* event) override {
        viewer_.PostDeleteRequest(this);
        event->accept();
    }

private:
    // Held by reference, so the main window must outlive the view.
    Tfrm_Viewer& viewer_;
};

TEST(Viewer, ViewsAreDeletedAfterTheirCloseAndWithTheirDatabase) {
    ViewerFixture f;
    const auto path = f.Sample("views.qdb");
    f.viewer->OpenDatabaseFile(QString::fromStdString(path.string()));
    Tfrm_DatabaseComp* database = f.viewer->ActiveDatabase;
    ASSERT_NE(database, nullptr);
    // A QPointer turns null when its widget is destroyed, which lets the test watch for the
    // deletion without touching freed memory.
    QPointer<QWidget> first = new ClosingView(*f.viewer);
    QPointer<QWidget> second = new ClosingView(*f.viewer);
    database->AdoptView(first);
    database->AdoptView(second);
    // One window for the database and one for each of the two views.
    EXPECT_EQ(f.viewer->MdiArea()->subWindowList().size(), 3);

    // A handle that names no child deletes nothing.
    EXPECT_EQ(f.viewer->WindowMessage(WM_MDIDESTROY, 0x7FFFFFF0, 0), 0);
    // Deletion is deferred, so a wrongly matched handle would show only after the queue has run.
    QApplication::processEvents();
    EXPECT_EQ(f.viewer->MdiArea()->subWindowList().size(), 3);

    // An adopted view sits inside an MDI frame. Closing the frame closes the view in it, which
    // leads to ClosingView's closeEvent and its delete request.
    auto* frame = qobject_cast<QMdiSubWindow*>(first->parentWidget());
    ASSERT_NE(frame, nullptr);
    frame->close();
    EXPECT_FALSE(first.isNull()) << "not deleted inside its own close";
    QApplication::processEvents();
    EXPECT_TRUE(first.isNull());
    // The database's own list must drop the deleted view too, or it would keep a dangling pointer.
    EXPECT_EQ(database->Views().size(), 1);

    // No events are run after this call, so the remaining view and all the frames must be gone by
    // the time it returns.
    f.viewer->CloseDatabase1Click();
    EXPECT_TRUE(second.isNull()) << "a database's views close with it";
    EXPECT_TRUE(f.viewer->MdiArea()->subWindowList().isEmpty());
}

TEST(Viewer, MissingManualIsReportedWithItsPath) {
    ViewerFixture f;
    const auto program = f.dir / "opt/tarvine/bin";
    std::filesystem::create_directories(program);
    const auto manual = HelpFilePath(program, "Velto_Slidebank_Manual.pdf");
    // The Help folder does not exist yet, so this call reports a missing path. Once the folder is
    // created, the second call gets further and reports a missing file.
    LaunchHelpFile(f.viewer.get(), "Velto_Slidebank_Manual.pdf", program);
    std::filesystem::create_directories(manual.parent_path());
    LaunchHelpFile(f.viewer.get(), "Velto_Slidebank_Manual.pdf", program);
    ASSERT_EQ(f.boxes.Shown().size(), 2u);
    EXPECT_EQ(f.boxes.Shown()[1].text, "The specified file was not found.\n" + manual.string());
    EXPECT_EQ(f.boxes.Shown()[0].text, "The specified path was not found.\n" + manual.string());
    EXPECT_EQ(f.boxes.Shown()[0].caption, "Error Launching Help File.");
    EXPECT_EQ(f.boxes.Shown()[0].flags, 0u);
    // The manual is looked for in a Help folder beside the program's folder, not inside it:
    // /opt/tarvine/bin leads to /opt/tarvine/Help.
    EXPECT_EQ(HelpFilePath("/opt/tarvine/bin", "m.pdf"),
              std::filesystem::path("/opt/tarvine/Help/m.pdf"));
}

// The build makes the manual beside the program's folder; Help hands it to
// the desktop's viewer, and pdfinfo reads it as a document of several pages.
TEST(Viewer, HelpLaunchesTheBuiltManual) {
    ViewerFixture f;
    const auto manual = HelpFilePath(platform::ProgramDir(), "Velto_Slidebank_Manual.pdf");
    ASSERT_TRUE(std::filesystem::exists(manual)) << manual;
    std::vector<QString> launched;
    // Returning true tells the caller that the manual was taken, so no message may appear. The
    // lambda refers to a local vector, so the old launcher has to be restored before the test
    // returns.
    const HelpLauncher old = SetHelpLauncher([&](const QString& path) {
        launched.push_back(path);
        return true;
    });
    auto* button = f.viewer->findChild<QToolButton*>("btnDisplayHelp2");
    ASSERT_NE(button, nullptr);
    button->click();
    f.viewer->Help1Click();
    SetHelpLauncher(old);
    EXPECT_TRUE(f.boxes.Shown().empty());
    // The button and the menu command must each launch the manual once, with the same path, hence
    // two equal entries.
    EXPECT_EQ(launched, (std::vector<QString>(2, QString::fromStdString(manual.string()))));

    TARVINE_REQUIRE_TOOL("pdfinfo");
    TARVINE_REQUIRE_TOOL("pdftotext");
    const auto info = testsupport::run({"pdfinfo", manual.string()});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    const auto title = info.out.find("Title:");
    ASSERT_NE(title, std::string::npos) << info.out;
    // "Title:" is six characters long. With the label at 0 and the line ending at 50, substr(6,
    // 44) takes the rest of the line, and the next step strips the padding.
    std::string titleLine = info.out.substr(title + 6, info.out.find('\n', title) - title - 6);
    titleLine.erase(0, titleLine.find_first_not_of(' '));
    EXPECT_EQ(titleLine, "Velto Zorit Slidebank: User Manual");
    const auto pages = info.out.find("Pages:");
    ASSERT_NE(pages, std::string::npos);
    // "Pages:" also has six characters; stoi skips the spaces after it and stops at the first
    // character that is not a digit.
    EXPECT_GE(std::stoi(info.out.substr(pages + 6)), 3) << info.out;
    const auto text = testsupport::run({"pdftotext", manual.string(), "-"});
    for (const char* heading :
         {"Opening databases", "Signatures and record checks", "Tables and cell images", "Datasets",
          "Histograms and bar charts", "Printing", "The audit trail", "Settings"})
        EXPECT_NE(text.out.find(heading), std::string::npos) << heading;

    // Every command of the menus has its paragraph. The PDF's ligatures
    // read as the letters they join.
    const QString flat =
        QString::fromStdString(text.out).normalized(QString::NormalizationForm_KC).simplified();
    int commands = 0;
    // A std::function is used because the lambda has to call itself for submenus.
    std::function<void(QMenu*)> visit = [&](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || action->objectName().isEmpty())
                continue;
            // The second condition keeps an action that leads back to the menu being visited from
            // causing endless recursion.
            if (action->menu() != nullptr && action->menu() != menu)
                visit(action->menu());
            // The shortcut marker and the trailing dots are removed before the search, so "&File"
            // is looked for as "File".
            QString command = action->text().remove('&');
            command.remove("...");
            if (action->menu() == nullptr) {
                ++commands;
                EXPECT_TRUE(flat.contains(command)) << command.toStdString();
            }
        }
    };
    for (QAction* top : f.viewer->menuBar()->actions()) {
        if (top->menu() != nullptr)
            visit(top->menu());
        else
            EXPECT_TRUE(flat.contains(top->text().remove('&'))) << top->text().toStdString();
    }
    // A lower bound on the commands visited; without it, empty menus would let the loop above pass
    // with nothing checked.
    EXPECT_GE(commands, 18);

    // The views' own menu commands, and the question a failed signature
    // asks, in the words the program uses.
    for (const char* command : {"Show Database", "Image Numbers"})
        EXPECT_TRUE(flat.contains(command)) << command;
    slidebank::RecordCheckFindings findings;
    findings.missingTables = {"DATA"};
    const QString question = QString::fromStdString(slidebank::FailedSignatureQuestion(findings));
    // Splitting at ". " removes the full stop from every part but the last, so it is put back: "A
    // b. C d?" is searched as "A b." and "C d?".
    for (const QString& sentence : question.split(". ")) {
        const QString words = sentence.endsWith('?') ? sentence : sentence + ".";
        EXPECT_TRUE(flat.contains(words)) << words.toStdString();
    }
}

// Help opens the manual through the desktop's document opener (xdg-open,
// which setup installs with a PDF viewer); where no viewer takes it, the
// message names the manual's path.
TEST(Viewer, HelpOpensTheManualInTheViewerOrNamesItsPath) {
    ViewerFixture f;
    const auto manual = HelpFilePath(platform::ProgramDir(), "Velto_Slidebank_Manual.pdf");
    ASSERT_TRUE(std::filesystem::exists(manual)) << manual;

    // A launcher that returns false stands for a desktop with no viewer. It is removed again
    // before the second half, which needs the program's own launcher.
    const HelpLauncher old = SetHelpLauncher([](const QString&) { return false; });
    f.viewer->Help1Click();
    SetHelpLauncher(old);
    ASSERT_EQ(f.boxes.Shown().size(), 1u);
    EXPECT_EQ(f.boxes.Shown()[0].text,
              "There is no application associated with the given filename extension.\n" +
                  manual.string());
    EXPECT_EQ(f.boxes.Shown()[0].caption, "Error Launching Help File.");

    // The program's own launcher: a stand-in opener on the PATH says what
    // it was given.
    const auto bin = f.dir / "bin";
    const auto opened = f.dir / "opened.txt";
    std::filesystem::create_directories(bin);
    // The script writes its first argument with no newline at the end, so the file must equal the
    // manual's path exactly.
    testsupport::writeFile(bin / "xdg-open",
                           "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.string() + "'\n");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    // Copied into a string, because setenv may invalidate the pointer that getenv returned.
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    // The script's folder goes to the front, so it is found before any installed xdg-open.
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    f.viewer->Help1Click();
    // PATH is restored at once, so the launch has to take its environment before Help1Click
    // returns.
    setenv("PATH", path.c_str(), 1);
    // The opener runs as a separate process, so the test polls for its file: 200 waits of 25 ms,
    // about five seconds at most.
    for (int i = 0; i < 200 && !std::filesystem::exists(opened); ++i)
        QThread::msleep(25);
    // The shell creates the file before printf fills it, so a short extra wait gives the text time
    // to arrive.
    QThread::msleep(50);
    // Still the one message from the first half: the successful launch must add none.
    EXPECT_EQ(f.boxes.Shown().size(), 1u) << f.boxes.Shown().back().text;
    ASSERT_TRUE(std::filesystem::exists(opened));
    EXPECT_EQ(testsupport::readFile(opened), manual.string());
}

TEST(Viewer, AboutShowsTheSameBoxEveryTime) {
    ViewerFixture f;
    auto* button = f.viewer->findChild<QToolButton*>("btnDisplayAboutInformation2");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), "Display about information.");
    ASSERT_NE(f.viewer->findChild<QAction*>("About2"), nullptr);

    std::vector<QWidget*> shown;
    // A modal box blocks its caller until it is closed, so the closing step is queued beforehand
    // and runs inside the box's own event loop. It fires once and must be set up again before each
    // showing.
    auto closeWhenShown = [&shown] {
        QTimer::singleShot(0, [&shown] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            shown.push_back(box);
            box->close();
        });
    };
    closeWhenShown();
    button->click();
    closeWhenShown();
    f.viewer->About2Click();
    ASSERT_EQ(shown.size(), 2u);
    // The same pointer both times shows that closing the box does not destroy it and that a second
    // one is not made.
    EXPECT_EQ(shown[0], shown[1]);
    EXPECT_EQ(shown[0], GetAboutBox());
}

// The shared dialogs made after the first show, with a database open as at
// a start with a file named, belong to the main window as those made before
// it, and each is the one its users are given afterwards.
TEST(Viewer, SharedDialogsMadeAfterTheShowBelongToTheMainWindow) {
    ViewerFixture f;
    MakeSharedDialogsBeforeShow();
    f.viewer->OpenDatabaseFile(QString::fromStdString(f.Sample("s.qdb").string()));
    ASSERT_EQ(f.viewer->OpenDatabases.size(), 1);
    PostSharedDialogsAfterShow(f.viewer.get());
    // The remaining dialogs are only posted by the call above; running the queue here makes them
    // before the getters are asked.
    QApplication::processEvents();

    // The lambdas capture nothing, so they convert to plain function pointers, and the casts give
    // getters of different dialog types one common signature.
    const std::vector<std::pair<const char*, QWidget* (*)()>> dialogs = {
        {"select stats", [] { return static_cast<QWidget*>(GetSelectStats()); }},
        {"message box", [] { return static_cast<QWidget*>(GetMessageBox()); }},
        {"wait message", [] { return static_cast<QWidget*>(GetWaitMessage()); }},
        {"decoder", [] { return static_cast<QWidget*>(GetDecoder()); }},
        {"new dose", [] { return static_cast<QWidget*>(GetNewDose()); }},
        {"assign IDs", [] { return static_cast<QWidget*>(GetAssignIDs()); }},
        {"edit slide IDs", [] { return static_cast<QWidget*>(GetEditSlideIDs()); }},
        {"update IDs", [] { return static_cast<QWidget*>(GetUpdateIDs()); }},
        {"print setup", [] { return static_cast<QWidget*>(GetPrintSetup()); }},
    };
    for (const auto& [name, get] : dialogs) {
        // Adds the dialog's name to any failure in this round of the loop.
        SCOPED_TRACE(name);
        QWidget* dialog = get();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->parentWidget(), f.viewer.get());
        EXPECT_FALSE(dialog->isVisible());
        // A second call must return the same object, not make another.
        EXPECT_EQ(get(), dialog);
    }
}

} // namespace viewer_gui_test
