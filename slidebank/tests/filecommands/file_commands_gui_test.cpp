/*
 * Drives the viewer's File menu commands through its window: exporting to Access, writing a
 * standalone CD and merging databases. A test builds a ViewerFixture, puts a Dialogs object in
 * place of the modal dialogs where the command needs one, queues message-box answers in f.boxes
 * and then calls the click handler directly. Dialogs gives prepared answers and records what the
 * viewer asked, so both the questions and the files written can be checked. Answers have to be set
 * before the click that uses them. Results are read back from disk with sqlite3, the fixture's
 * signature check and plain file reads.
 */
#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>

#include "forms/Tfrm_SelectDataset.h"
#include "mainwin_fixture.h"
#include "platform/replacement_file.h"

#include <gtest/gtest.h>

namespace filecommands_test {

namespace fs = std::filesystem;
using mainwin_test::ViewerFixture;

// Answers for f.boxes.Answer in the numbering of the Windows message box, where IDYES is 6 and
// IDNO is 7.
constexpr int kYes = 6;
constexpr int kNo = 7;

// Replaces the viewer's dialogs for one test: the save dialog answers the
// queued names, the folder browser the given folder, the program folder is
// the test's own, and the dataset dialog ticks the given rows.
struct Dialogs {
    // The hooks are static members, shared by every viewer in the process. The lambdas capture
    // this, so the object has to stay alive and in place while a viewer may call them. The tests
    // declare it after the fixture, so it is destroyed first and the hooks are back before the
    // viewer goes.
    Dialogs() {
        Tfrm_Viewer::RunSaveDialog = [this](QWidget*, const QString& filter, const QString& folder,
                                            const QString& proposed) {
            // Recorded before the answer is given, so the size of saveAsked counts the calls. A
            // size that stays the same after a click shows that the command stopped before the
            // save dialog.
            saveAsked.push_back({filter, folder, proposed});
            return saveAnswer;
        };
        Tfrm_Viewer::RunFolderBrowser = [this](QWidget*) { return folderAnswer; };
        Tfrm_Viewer::ProgramFolder = [this] { return programFolder; };
        Tfrm_Viewer::RunDatasetDialog = [this](Tfrm_SelectDataset& dialog) {
            // Cleared on each call, so offered describes the latest dialog and not a mix of
            // several.
            offered.clear();
            for (int i = 0; i < dialog.clb_dataset->count(); ++i)
                offered << dialog.clb_dataset->item(i)->text();
            // isHidden reports the panel's own flag and not whether it is on screen, so it works
            // for a dialog that this hook never shows.
            orderButtons = !dialog.Panel3->isHidden();
            // Ticks are row numbers in the list as offered. item() returns null for a row outside
            // the list, so a test may name existing rows only. An empty list of ticks makes the
            // hook return false, as if the dialog had been cancelled.
            for (int row : ticks)
                dialog.clb_dataset->item(row)->setCheckState(Qt::Checked);
            return !ticks.empty();
        };
    }
    // Without this the static hooks would keep lambdas that point to a destroyed object, and the
    // next test to open a dialog would call them.
    ~Dialogs() {
        Tfrm_Viewer::RunSaveDialog = savedSave;
        Tfrm_Viewer::RunFolderBrowser = savedFolder;
        Tfrm_Viewer::ProgramFolder = savedProgram;
        Tfrm_Viewer::RunDatasetDialog = savedDataset;
    }
    struct SaveAsked {
        QString filter, folder, proposed;
    };
    std::vector<SaveAsked> saveAsked;
    QString saveAnswer, folderAnswer;
    fs::path programFolder;
    std::vector<int> ticks;
    QStringList offered;
    bool orderButtons = false;

private:
    // Default member initializers run before the constructor body, so these four hold the previous
    // hooks by the time the lambdas replace them. Saved any later, they would hold the lambdas
    // themselves and the destructor would restore nothing.
    decltype(Tfrm_Viewer::RunSaveDialog) savedSave = Tfrm_Viewer::RunSaveDialog;
    decltype(Tfrm_Viewer::RunFolderBrowser) savedFolder = Tfrm_Viewer::RunFolderBrowser;
    decltype(Tfrm_Viewer::ProgramFolder) savedProgram = Tfrm_Viewer::ProgramFolder;
    decltype(Tfrm_Viewer::RunDatasetDialog) savedDataset = Tfrm_Viewer::RunDatasetDialog;
};

QString Q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

TEST(FileCommands, MenuItemsAndButton) {
    ViewerFixture f;
    QStringList names;
    for (QAction* action : f.viewer->File1->actions())
        names << action->objectName();
    // The first thirteen actions are compared by object name, in menu order. Entries after
    // StartOfReopen can vary without failing the test.
    EXPECT_EQ(names.mid(0, 13).join(",").toStdString(),
              "Open1,CloseDatabase1,N1,MakeStandaloneCD1,Export1,N4,"
              "PrintTable1,N2,MergeDatabases1,N3,Options1,Exit1,StartOfReopen");
    auto* exportMenu = f.viewer->File1->findChild<QMenu*>("Export1");
    ASSERT_NE(exportMenu, nullptr);
    ASSERT_EQ(exportMenu->actions().size(), 1);
    EXPECT_EQ(exportMenu->actions()[0]->text(), "MSAccess (*.mdb)");
    auto* button = f.viewer->findChild<QToolButton*>("btnMakeStandaloneCD");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(),
              "Write a standalone copy of the current database to disc for distribution.");
}

// A read-only database stays open and its export is its content; a database
// open for writing closes first (after the question); an Access file is
// refused; without a database nothing happens.
TEST(FileCommands, ExportToAccess) {
    TARVINE_REQUIRE_TOOL("sqlite3");
    ViewerFixture f;
    Dialogs dialogs;
    f.viewer->MSAccess1Click();
    ASSERT_EQ(f.boxes.Shown().size(), 1u);
    EXPECT_EQ(f.boxes.Shown()[0].text, "No selected database to export");
    EXPECT_EQ(f.boxes.Shown()[0].caption, "Export database");

    const fs::path raw = f.Sample("study_RAW.qdb");
    f.viewer->OpenDatabaseFile(Q(raw));
    ASSERT_NE(f.viewer->ActiveDatabase, nullptr);
    // The answer has the wrong extension on purpose: the export has to replace it, so out.mdb
    // appears and out.txt does not.
    dialogs.saveAnswer = Q(f.dir / "out.txt");
    f.viewer->MSAccess1Click();
    // One entry in all, although this is the second click: the click without a database never
    // reached the save dialog.
    ASSERT_EQ(dialogs.saveAsked.size(), 1u);
    EXPECT_EQ(dialogs.saveAsked[0].filter, "MSAccess (.mdb)|*.mdb");
    EXPECT_EQ(dialogs.saveAsked[0].folder, Q(f.dir.path()));
    EXPECT_EQ(dialogs.saveAsked[0].proposed, "study_RAW.mdb");
    EXPECT_EQ(f.viewer->OpenDatabases.size(), 1);
    EXPECT_FALSE(fs::exists(f.dir / "out.txt"));
    // The comparison makes sqlite3 print 1 or 0, so the check holds for a sample of any size that
    // has at least one row.
    const auto count = testsupport::run(
        {"sqlite3", (f.dir / "out.mdb").string(), "SELECT COUNT(*) > 0 FROM DATA;"});
    EXPECT_EQ(count.out, "1\n") << count.err;

    const fs::path decoded = f.Sample("study_DECODED.qdb");
    f.viewer->OpenDatabaseFile(Q(decoded));
    ASSERT_FALSE(f.viewer->ActiveDatabase->IsReadOnly());
    // No leaves both databases open and ends the command before the save dialog, so saveAsked
    // stays at one entry.
    f.boxes.Answer(kNo);
    f.viewer->MSAccess1Click();
    EXPECT_EQ(f.viewer->OpenDatabases.size(), 2);
    EXPECT_EQ(dialogs.saveAsked.size(), 1u);
    // Yes closes the decoded database and leaves the raw one, so two open databases become one.
    // This answer has no extension at all, and .mdb is added to it.
    f.boxes.Answer(kYes);
    dialogs.saveAnswer = Q(f.dir / "decoded");
    f.viewer->MSAccess1Click();
    EXPECT_EQ(f.viewer->OpenDatabases.size(), 1);
    EXPECT_TRUE(fs::exists(f.dir / "decoded.mdb"));
    // Shown() still holds the boxes of the earlier steps, so the last one is read. That it is the
    // closing question also shows that a finished export adds no message of its own.
    const auto shown = f.boxes.Shown();
    EXPECT_EQ(shown[shown.size() - 1].text,
              "Database will have to be closed before the export can proceed.  Okay to continue?");

    fs::copy_file(testsupport::testData("jet/plain_copy.mdb"), f.dir / "plain.mdb");
    f.viewer->OpenDatabaseFile(Q(f.dir / "plain.mdb"));
    f.viewer->MSAccess1Click();
    EXPECT_EQ(f.boxes.Shown().back().text, "This is already an MSAccess database!  Cannot export.");
    // The two entries are the raw and the decoded export; the refusal comes before the save
    // dialog.
    EXPECT_EQ(dialogs.saveAsked.size(), 2u);
    EXPECT_EQ(f.boxes.Unanswered(), 0);
}

// The CD of a database open for writing carries its current content,
// signed; the copy name follows the rule; cancelling the browser does
// nothing.
TEST(FileCommands, StandaloneCdOfAChangedDatabase) {
    TARVINE_REQUIRE_TOOL("sqlite3");
    ViewerFixture f;
    Dialogs dialogs;
    dialogs.programFolder = f.dir / "program";
    fs::create_directories(dialogs.programFolder);
    // DataDirectory names the folder under the target in which the database copy is looked for
    // below.
    testsupport::writeFile(
        dialogs.programFolder / "dbcd.ini",
        "[File]\r\nDataDirectory=Data\r\n[autorun]\r\nOPEN=Program\\slidebank\r\n");
    // The plug-in list beside the program: its plug-ins go onto the CD in
    // folders of their kind, with the file that makes the copy find them.
    const fs::path plugins = f.dir / "plugins";
    fs::create_directories(plugins / "platforms");
    testsupport::writeFile(plugins / "platforms" / "libqdesk.so", "plug-in");
    // Items gives the number of entries, and each entry is a path relative to Folder. The copy
    // keeps that path, so platforms/libqdesk.so arrives as platforms/libqdesk.so under the target.
    testsupport::writeFile(dialogs.programFolder / "dbcd_plugins.ini",
                           "[Plugins]\nFolder=" + plugins.string() +
                               "\nItems=1\nItem0=platforms/libqdesk.so\n");
    const fs::path target = f.dir / "cd";
    fs::create_directories(target);

    const fs::path decoded = f.Sample("trial_COPY_DECODED.qdb");
    f.viewer->OpenDatabaseFile(Q(decoded));
    ASSERT_NE(f.viewer->ActiveDatabase, nullptr);
    // folderAnswer is not set yet, which plays a cancelled browser. The target folder already
    // exists because is_empty throws on a missing path.
    f.viewer->MakeStandaloneCD1Click();
    EXPECT_TRUE(fs::is_empty(target));

    // The test adds this record after opening and never saves it, so finding it in the copy shows
    // that the CD takes the current content and not the file as it was opened.
    f.viewer->AddSessionRecord("ON THE CD");
    f.viewer->ActiveDatabase->SetModified();
    dialogs.folderAnswer = Q(target);
    f.viewer->MakeStandaloneCD1Click();
    EXPECT_EQ(f.boxes.Shown().back().text, "All files copied successfully.");
    // The rule traced for this sample: trial_COPY_DECODED.qdb becomes trial_COPY001.qdb, with
    // _DECODED gone and a three-digit number in its place.
    const fs::path copy = target / "Data" / "trial_COPY001.qdb";
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_TRUE(f.crypt.VerifyFile(copy));
    const auto action =
        testsupport::run({"sqlite3", copy.string(),
                          "SELECT COUNT(*) FROM SETUP WHERE Session_Action = 'ON THE CD';"});
    EXPECT_EQ(action.out, "1\n") << action.err;
    // Making the CD leaves the database open, unlike the export of a database open for writing.
    EXPECT_EQ(f.viewer->OpenDatabases.size(), 1);
    EXPECT_EQ(testsupport::readFile(target / "platforms" / "libqdesk.so"), "plug-in");
    EXPECT_TRUE(fs::exists(target / "qt.conf"));
}

// Two raw databases merge into a new file, which stays open as the active
// database in their place; decoded databases are not offered.
TEST(FileCommands, MergeDatabases) {
    TARVINE_REQUIRE_TOOL("sqlite3");
    ViewerFixture f;
    Dialogs dialogs;
    f.viewer->MergeDatabases1Click();
    EXPECT_EQ(f.boxes.Shown().back().text, "No databases are open!");

    auto options = ViewerFixture::smallOptions();
    const fs::path a = f.Sample("a_RAW.qdb", options);
    // The new seed applies to b and c, so their content is generated differently from a, while a
    // and b still share the slide names that the question below depends on.
    options.seed = 99;
    const fs::path b = f.Sample("b_RAW.qdb", options);
    const fs::path decoded = f.Sample("c_DECODED.qdb", options);
    // The decoded file is opened between the raw ones, so the rows offered (0 is a, 1 is b) differ
    // from the positions among the open databases.
    for (const auto& file : {a, decoded, b})
        f.viewer->OpenDatabaseFile(Q(file));
    ASSERT_EQ(f.viewer->OpenDatabases.size(), 3);
    const std::string aBytes = testsupport::readFile(a);

    // The target may not be a database that is open.
    dialogs.ticks = {1, 0};
    dialogs.saveAnswer = Q(a);
    f.boxes.Answer(kYes).Answer(kYes).Answer(kYes);
    f.viewer->MergeDatabases1Click();
    EXPECT_EQ(dialogs.offered, (QStringList{Q(a), Q(b)}));
    EXPECT_TRUE(dialogs.orderButtons);
    EXPECT_NE(f.boxes.Shown().back().text.find("An error occured while merging databases:\n"),
              std::string::npos);
    // Compared inside EXPECT_TRUE so that a failure does not print the whole binary file.
    EXPECT_TRUE(testsupport::readFile(a) == aBytes);
    EXPECT_EQ(f.viewer->OpenDatabases.size(), 3);

    // Both samples name their slides S01 and S02: the merge asks first,
    // and No ends it before anything is written.
    dialogs.saveAnswer = Q(f.dir / "merged");
    const fs::path merged = f.dir / "merged.qdb";
    f.boxes.Answer(kYes).Answer(kNo);
    f.viewer->MergeDatabases1Click();
    EXPECT_EQ(f.boxes.Shown().back().text,
              "These slide names occur in more than one of the databases:\nS01, S02\n\nTheir "
              "cells will be merged under the same slide names.  Merge anyway?");
    EXPECT_EQ(f.boxes.Shown().back().flags, 0x2024u);
    EXPECT_FALSE(fs::exists(merged));
    EXPECT_EQ(f.viewer->OpenDatabases.size(), 3);

    f.boxes.Answer(kYes).Answer(kYes);
    f.viewer->MergeDatabases1Click();
    // The slide-name question is the last box, so the confirmation is the one before it. It lists
    // a before b although the rows were ticked as 1, 0: the order of the list counts, not that of
    // the ticking.
    const auto question = f.boxes.Shown()[f.boxes.Shown().size() - 2];
    EXPECT_EQ(question.text, "Are you sure you want to merge the following databases:\n" +
                                 a.string() + "\n" + b.string() + "?");
    // Files the program makes follow the user's file-creation mask.
    EXPECT_EQ(fs::status(merged).permissions(),
              fs::perms(platform::DefaultNewFileMode()) & fs::perms::all);
    // Three were open; a and b close and the merged file opens, which leaves it and the decoded
    // one.
    ASSERT_EQ(f.viewer->OpenDatabases.size(), 2);
    ASSERT_NE(f.viewer->ActiveDatabase, nullptr);
    EXPECT_EQ(f.viewer->ActiveDatabase->FilePath(), Q(merged));
    EXPECT_TRUE(f.viewer->ActiveDatabase->Db.Modified);
    EXPECT_EQ(f.viewer->RecentFiles.front(), merged.string());
    EXPECT_EQ(f.viewer->SaveDirectory, Q(f.dir.path()));
    const std::string working = f.viewer->ActiveDatabase->Db.WorkingFile().string();
    // One query returns the total of DATA rows and the newest SETUP entry, and sqlite3 puts |
    // between the columns. With 5 rows in a and 7 in b the output would start with 12|MERGING
    // DATABASES.
    const auto rows = testsupport::run({"sqlite3", working,
                                        "SELECT (SELECT COUNT(*) FROM DATA), Session_Action FROM "
                                        "SETUP ORDER BY rowid DESC LIMIT 1;"});
    const auto countA = testsupport::run({"sqlite3", a.string(), "SELECT COUNT(*) FROM DATA;"});
    const auto countB = testsupport::run({"sqlite3", b.string(), "SELECT COUNT(*) FROM DATA;"});
    EXPECT_EQ(rows.out, std::to_string(std::stoi(countA.out) + std::stoi(countB.out)) +
                            "|MERGING DATABASES - a_RAW.qdb;b_RAW.qdb\n");
    // The merged file was whole and signed before its window opened.
    EXPECT_TRUE(f.crypt.VerifyFile(merged));
    // The database is still marked as modified here, so the signature is checked again after
    // closing.
    f.viewer->CloseDatabase1Click();
    EXPECT_TRUE(f.crypt.VerifyFile(merged));
    // Seven answers were queued over the three merges (3, 2 and 2), and every one must have been
    // used.
    EXPECT_EQ(f.boxes.Unanswered(), 0);
}

} // namespace filecommands_test
