/*
 * Opens databases through the main window and checks what the user would see and what the viewer
 * keeps afterwards: message boxes, password prompts, the open list, the active window and its
 * frame. Each test builds its own ViewerFixture and puts its files in place first, either a shared
 * file copied by copyOf or a generated one from Sample. Answers to boxes and prompts must be
 * queued before the call that needs them, because the open runs its whole conversation before it
 * returns. The boxes shown pile up in the fixture, so a later check in the same test sees the
 * earlier ones too.
 */
#include "mainwin_fixture.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabWidget>
#include <algorithm>
#include <sys/stat.h>

#include "core/openroad/open_rules.h"
#include "forms/WindowPlacement.h"

using mainwin_test::DialogAnswers;
using mainwin_test::ViewerFixture;
using testsupport::testData;

namespace open_road_gui_test {

// Gathers each box's text field, not its caption field, in the order shown, so that a whole
// conversation can be compared at once.
std::vector<std::string> captions(const platform::MessageBoxScript& boxes) {
    std::vector<std::string> out;
    for (const auto& box : boxes.Shown())
        out.push_back(box.text);
    return out;
}

// A copy of a shared fixture that the test may change.
std::filesystem::path copyOf(const ViewerFixture& f, const std::string& name,
                             const std::string& as = {}) {
    // An empty second name keeps the shared file's own name. copy_file throws if the target
    // exists, so a name can be used once per fixture.
    const auto to = f.dir / (as.empty() ? name : as);
    std::filesystem::copy_file(testData("jet/" + name), to);
    // The copy can inherit a read-only mode from the shared file, and one test writes into its
    // copy. Adding the bit leaves the other permissions as they were.
    std::filesystem::permissions(to, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    return to;
}

// The question in its bare form. When the record check has something to add, a sentence stands
// before "Open anyway?", so those tests spell out their own text.
const char* const kTamper =
    "This database may have been tampered with since signature verifications have failed. "
    "Open anyway?";

TEST(OpenRoad, DefaultPasswordOpensSilentlyAndReadOnly) {
    ViewerFixture f;
    // No answers are queued: the object is here to count prompts, and it has to exist before the
    // open.
    DialogAnswers answers;
    const auto path = copyOf(f, "assay_small.qdb");
    f.viewer->OpenDatabaseFile(QString::fromStdString(path.string()));
    EXPECT_EQ(answers.Asked(), 0);
    // The streamed part is evaluated only when the check fails, and then the list has a first
    // element.
    EXPECT_TRUE(f.boxes.Shown().empty()) << captions(f.boxes).front();
    ASSERT_EQ(f.viewer->OpenDatabases.size(), 1);
    Tfrm_DatabaseComp* window = f.viewer->OpenDatabases.first();
    EXPECT_EQ(f.viewer->ActiveDatabase, window);
    EXPECT_TRUE(window->IsReadOnly());
    EXPECT_EQ(window->windowTitle().toStdString(), "Database Open: " + path.string());
    // The frame shows the database's title, in the Windows menu too.
    const auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), window->windowTitle());
    // Raising the signal by hand stands in for the user opening the menu, so the entries can be
    // read without a popup.
    emit f.viewer->Windows1->aboutToShow();
    const QList<QAction*> items = f.viewer->Windows1->actions();
    EXPECT_TRUE(std::any_of(items.cbegin(), items.cend(), [&](const QAction* item) {
        return item->text() == "&1 " + window->windowTitle();
    }));
    EXPECT_EQ(f.viewer->RecentFiles, slidebank::RecentFileList{path.string()});
    EXPECT_EQ(f.viewer->SaveDirectory.toStdString(), f.dir.path().string());
}

// The database window shows only in its frame: the frame at its size,
// the window and its tabs inside it, and nothing of it on the main window.
TEST(OpenRoad, DatabaseWindowShowsInItsFrame) {
    ViewerFixture f;
    f.viewer->OpenDatabaseFile(QString::fromStdString(copyOf(f, "assay_small.qdb").string()));
    // Lets pending show and layout events run, so that the sizes and visibility below are settled.
    QApplication::processEvents();
    ASSERT_EQ(f.viewer->OpenDatabases.size(), 1);
    Tfrm_DatabaseComp* window = f.viewer->OpenDatabases.first();
    auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->widget(), window);
    EXPECT_TRUE(frame->isVisible());
    // The expected size comes from the area's actual size, so the check does not depend on the
    // screen.
    EXPECT_EQ(frame->size(), window_placement::DatabaseFrameSize(f.viewer->MdiArea()->size()));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->Page_Database->isVisible());
    // Both rectangles are in the frame's coordinates: a child's geometry is relative to its
    // parent.
    EXPECT_TRUE(frame->contentsRect().contains(window->geometry()));
    EXPECT_EQ(window->width(), frame->contentsRect().width());
    // The window is still a descendant of the viewer through its frame, so a recursive search
    // would find it. Only a direct child would mean it sits on the main window itself.
    for (QWidget* child : f.viewer->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_NE(child, window);
}

TEST(OpenRoad, DecodedFileOpensForWritingUnlessNotWritable) {
    ViewerFixture f;
    const auto decoded = f.Sample("run_DECODED.qdb");
    const auto locked = f.Sample("locked_DECODED.qdb");
    // Differs from the first sample only in case and is expected to open read-only: the _DECODED
    // mark counts in capitals only.
    const auto lower = f.Sample("run_decoded.qdb");
    chmod(locked.c_str(), 0444);
    struct Case {
        std::filesystem::path path;
        bool readOnly;
    } cases[] = {{decoded, false}, {locked, true}, {lower, true}};
    // Nothing is closed between rounds, so each check also relies on the newly opened database
    // becoming the active one.
    for (const auto& c : cases) {
        f.viewer->OpenDatabaseFile(QString::fromStdString(c.path.string()));
        ASSERT_NE(f.viewer->ActiveDatabase, nullptr) << c.path;
        EXPECT_EQ(f.viewer->ActiveDatabase->IsReadOnly(), c.readOnly) << c.path;
    }
    EXPECT_TRUE(f.boxes.Shown().empty());
}

TEST(OpenRoad, WrongPasswordTwiceThenGiveUp) {
    ViewerFixture f;
    auto options = ViewerFixture::smallOptions();
    options.password = "Kestrel7";
    const auto path = f.Sample("guarded.qdb", options);
    DialogAnswers answers;
    answers.Add(QString("wrong"));
    answers.Add(QString("also wrong"));
    // The conversation runs: "wrong", box, Yes, "also wrong", box, No. That makes two prompts and
    // two boxes, and the No ends the loop without a third prompt.
    f.boxes.Answer(IDYES).Answer(IDNO);
    f.viewer->OpenDatabaseFile(QString::fromStdString(path.string()));
    EXPECT_EQ(answers.Asked(), 2);
    EXPECT_EQ(answers.Prompts().front(), "Enter password");
    EXPECT_EQ(captions(f.boxes), (std::vector<std::string>{"Failed to open database. Try again?",
                                                           "Failed to open database. Try again?"}));
    EXPECT_EQ(f.boxes.Shown()[0].caption, "Tarvine Slidebank");
    EXPECT_EQ(f.boxes.Shown()[0].flags, 0x2034u);
    EXPECT_TRUE(f.viewer->OpenDatabases.isEmpty());
    EXPECT_TRUE(f.viewer->RecentFiles.empty());
    EXPECT_EQ(f.boxes.Unanswered(), 0);
}

TEST(OpenRoad, RightPasswordAfterAWrongOneAndCancelledPrompt) {
    ViewerFixture f;
    auto options = ViewerFixture::smallOptions();
    options.password = "Kestrel7";
    const auto path = f.Sample("guarded.qdb", options);
    {
        DialogAnswers answers;
        answers.Add(QString("wrong"));
        answers.Add(QString("Kestrel7"));
        f.boxes.Answer(IDYES);
        f.viewer->OpenDatabaseFile(QString::fromStdString(path.string()));
        EXPECT_EQ(answers.Asked(), 2);
        EXPECT_EQ(f.viewer->OpenDatabases.size(), 1);
    }
    // The second block opens the same path, which would count as already open, and it expects an
    // empty list afterwards.
    f.viewer->CloseDatabase1Click();
    {
        DialogAnswers answers;
        // nullopt cancels the prompt, which is different from giving a wrong password: the open
        // ends with a notice instead of asking to try again.
        answers.Add(std::nullopt);
        f.viewer->OpenDatabaseFile(QString::fromStdString(path.string()));
        EXPECT_TRUE(f.viewer->OpenDatabases.isEmpty());
        ASSERT_FALSE(f.boxes.Shown().empty());
        // The last box is the one to look at, since the first block's "Try again?" is still in the
        // list.
        EXPECT_EQ(f.boxes.Shown().back().text, "Open Database cancelled");
        EXPECT_EQ(f.boxes.Shown().back().flags, 0x2040u);
    }
}

TEST(OpenRoad, AlreadyOpenIsRefusedAlsoThroughAnotherSpelling) {
    ViewerFixture f;
    const auto path = copyOf(f, "assay_small.qdb");
    std::filesystem::create_directories(f.dir / "sub");
    f.viewer->OpenDatabaseFile(QString::fromStdString(path.string()));
    ASSERT_EQ(f.viewer->OpenDatabases.size(), 1);
    // The second spelling goes through the "sub" folder created above and back out, so it names
    // the same file by a different string. The message repeats the spelling it was given, not the
    // one the database was opened under.
    for (const auto& spelling : {path, f.dir / "sub/../assay_small.qdb"}) {
        EXPECT_TRUE(f.viewer->IsDatabaseOpen(QString::fromStdString(spelling.string())));
        EXPECT_EQ(f.boxes.Shown().back().text,
                  "Database '" + spelling.string() + "' already open!");
        EXPECT_EQ(f.boxes.Shown().back().flags, 0x2010u);
    }
    EXPECT_EQ(f.viewer->OpenDatabases.size(), 1);
}

TEST(OpenRoad, TamperedFileWithAuditTablesAsks) {
    ViewerFixture f;
    const auto path = copyOf(f, "assay_small_tampered.qdb");
    f.boxes.Answer(IDNO);
    f.viewer->OpenDatabaseFile(QString::fromStdString(path.string()));
    EXPECT_EQ(captions(f.boxes), std::vector<std::string>{kTamper});
    EXPECT_TRUE(f.viewer->OpenDatabases.isEmpty());

    // The refusal left nothing open, so the same path can be tried again, this time with a Yes.
    f.boxes.Answer(IDYES);
    f.viewer->OpenDatabaseFile(QString::fromStdString(path.string()));
    EXPECT_EQ(f.viewer->OpenDatabases.size(), 1);
    EXPECT_EQ(f.boxes.Unanswered(), 0);
}

TEST(OpenRoad, FailedSignatureIsReportedEvenWhenRecordsVerifyOrAuditTablesLack) {
    ViewerFixture f;
    // Changed in free space only: every record checksum still holds.
    const auto freespace = copyOf(f, "assay_small_tampered_freespace.qdb");
    // No SYSTEM_AUDIT table; the last byte of the signature is changed so
    // that the signature fails.
    const auto upper = copyOf(f, "assay_upper.qdb", "upper_tampered.qdb");
    {
        std::string bytes = testsupport::readFile(upper);
        // XOR with a non-zero value changes the byte whatever it held (0x00 becomes 0x5A, 0x5A
        // becomes 0x00), and the file keeps its length.
        bytes[bytes.size() - 5] ^= 0x5A;
        testsupport::writeFile(upper, bytes);
    }
    // Makes sure the signature really fails before the viewer is judged on how it reports that.
    ASSERT_FALSE(f.crypt.VerifyFile(upper));
    f.boxes.Answer(IDYES).Answer(IDYES);
    for (const auto& path : {freespace, upper})
        f.viewer->OpenDatabaseFile(QString::fromStdString(path.string()));
    // Boxes come in the order of the loop: index 0 belongs to the free-space file, index 1 to the
    // one without SYSTEM_AUDIT.
    ASSERT_EQ(f.boxes.Shown().size(), 2u);
    EXPECT_EQ(f.boxes.Shown()[0].text,
              "This database may have been tampered with since signature verifications have "
              "failed. Every record checksum that could be checked matches. Open anyway?");
    EXPECT_NE(f.boxes.Shown()[1].text.find(
                  " The table 'SYSTEM_AUDIT' is missing: its records cannot be checked."),
              std::string::npos)
        << f.boxes.Shown()[1].text;
    for (const auto& box : f.boxes.Shown()) {
        EXPECT_EQ(box.caption, "Tarvine Slidebank");
        EXPECT_EQ(box.flags, 0x2034u);
    }
    EXPECT_EQ(f.viewer->OpenDatabases.size(), 2);
}

TEST(OpenRoad, DroppingAnAuditTableDoesNotHideAChangedMeasurement) {
    TARVINE_REQUIRE_TOOL("sqlite3");
    ViewerFixture f;
    const auto path = f.Sample("changed.qdb");
    // One statement changes a measurement, the next drops that table's audit table. The file is
    // not signed again afterwards.
    const auto r = testsupport::run(
        {"sqlite3", path.string(),
         "UPDATE DATA SET Tail_DNA = Tail_DNA + 1 WHERE rowid = 1; DROP TABLE DATA_AUDIT;"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    f.boxes.Answer(IDNO);
    f.viewer->OpenDatabaseFile(QString::fromStdString(path.string()));
    // The whole text is compared on purpose: the sentence saying that every checkable checksum
    // matches, which the free-space file gets, must not appear here.
    EXPECT_EQ(captions(f.boxes),
              std::vector<std::string>{
                  "This database may have been tampered with since signature verifications have "
                  "failed. The table 'DATA_AUDIT' is missing: its records cannot be checked. Open "
                  "anyway?"});
    EXPECT_TRUE(f.viewer->OpenDatabases.isEmpty());
}

TEST(OpenRoad, PlainAccessFileSkipsTheSignatureCheck) {
    ViewerFixture f;
    const auto path = copyOf(f, "plain_copy.mdb");
    f.viewer->OpenDatabaseFile(QString::fromStdString(path.string()));
    EXPECT_TRUE(f.boxes.Shown().empty());
    ASSERT_EQ(f.viewer->OpenDatabases.size(), 1);
    EXPECT_TRUE(f.viewer->ActiveDatabase->IsReadOnly());
    EXPECT_GT(f.viewer->ActiveDatabase->Page_Database->count(), 3);
}

TEST(OpenRoad, ClosingFollowsTheActiveWindow) {
    ViewerFixture f;
    f.viewer->CloseDatabase1Click();
    ASSERT_EQ(f.boxes.Shown().size(), 1u);
    EXPECT_EQ(f.boxes.Shown()[0].text, "No selected database to close");
    EXPECT_EQ(f.boxes.Shown()[0].caption, "Close database");

    const auto a = f.Sample("a.qdb");
    const auto b = f.Sample("b.qdb");
    f.viewer->OpenDatabaseFile(QString::fromStdString(a.string()));
    f.viewer->OpenDatabaseFile(QString::fromStdString(b.string()));
    ASSERT_EQ(f.viewer->OpenDatabases.size(), 2);
    Tfrm_DatabaseComp* second = f.viewer->OpenDatabases[1];
    EXPECT_EQ(f.viewer->ActiveDatabase, second);
    f.viewer->CloseDatabase1Click();
    // The list shrinks during the call itself, while the active window is checked only after
    // events have run. From here on the second pointer is compared by address and never followed.
    EXPECT_EQ(f.viewer->OpenDatabases.size(), 1);
    QApplication::processEvents();
    EXPECT_NE(f.viewer->ActiveDatabase, second);

    // Closed through its own close box: listed no more, deleted afterwards.
    QPointer<Tfrm_DatabaseComp> first = f.viewer->OpenDatabases[0];
    qobject_cast<QMdiSubWindow*>(first->parentWidget())->close();
    EXPECT_TRUE(f.viewer->OpenDatabases.isEmpty());
    EXPECT_EQ(f.viewer->ActiveDatabase, nullptr);
    QApplication::processEvents();
    // processEvents does not deliver deferred deletes posted outside a running event loop, so they
    // are sent explicitly. The QPointer turns null only when the window is really destroyed, not
    // when it merely leaves the list.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
}

} // namespace open_road_gui_test
