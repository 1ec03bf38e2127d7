/*
 * Drives the main window through database windows opened from copied or generated files, and
 * checks what their tabs show and what closing leaves on disk. Each test builds its own
 * ViewerFixture and puts its files in that fixture's directory, so no test depends on another.
 * openFile or openSmallCopy yields the window; from there Db leads to the tables, GridOf to the
 * grids and TabOf to the pages with their pictures. A table's cursor, a grid's current row and the
 * tab being shown are separate states, and several tests move one of them to see what follows it.
 */
#include "mainwin_fixture.h"

#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>

#include "core/db/connection.h"
#include "core/db/table.h"
#include "forms/ScaleBar.h"
#include "forms/TableGridModel.h"

using mainwin_test::ViewerFixture;
using testsupport::readFile;
using testsupport::run;
using testsupport::testData;

namespace database_window_gui_test {

// Returns whatever window the viewer holds as active after the call, not a result of the open
// itself. With a second file, a non-null pointer may therefore be an earlier window, so count
// OpenDatabases as well.
Tfrm_DatabaseComp* openFile(ViewerFixture& f, const std::filesystem::path& path) {
    f.viewer->OpenDatabaseFile(QString::fromStdString(path.string()));
    return f.viewer->ActiveDatabase;
}

// A copy of the small Jet assay database under `name`, opened.
Tfrm_DatabaseComp* openSmallCopy(ViewerFixture& f, const std::string& name) {
    const auto path = f.dir / name;
    // The shared test file is never opened itself, so writes reach the copy alone. copy_file
    // throws when the target exists, which is why two copies in one fixture need different names.
    std::filesystem::copy_file(testData("jet/assay_small.qdb"), path);
    return openFile(f, path);
}

// A hidden tab keeps its place and still counts in count(), so leaving it out takes the explicit
// visibility test, and positions in the filtered list are not tab indexes.
QStringList tabCaptions(const Tfrm_DatabaseComp& w, bool visibleOnly) {
    QStringList list;
    for (int i = 0; i < w.Page_Database->count(); ++i)
        if (!visibleOnly || w.Page_Database->isTabVisible(i))
            list.append(w.Page_Database->tabText(i));
    return list;
}

// Position in the list equals the model's column number, so callers turn a name into a column with
// indexOf. An absent name gives -1, which they must rule out before building an index from it.
QStringList headers(const QTableView* grid) {
    QStringList list;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        list.append(grid->model()->headerData(c, Qt::Horizontal).toString());
    return list;
}

TEST(DatabaseWindow, OneTabPerTableWithItsGrid) {
    ViewerFixture f;
    Tfrm_DatabaseComp* w = openSmallCopy(f, "assay_small.qdb");
    ASSERT_NE(w, nullptr);
    // The full list includes the hidden DetailList; the next check shows that it is hidden rather
    // than missing.
    EXPECT_EQ(tabCaptions(*w, false), (QStringList{"DATA", "DATA_AUDIT", "DECODE", "DetailList",
                                                   "IMAGES", "SESSION_RECORD", "SYSTEM_AUDIT"}));
    EXPECT_FALSE(tabCaptions(*w, true).contains("DetailList"));

    QTableView* data = w->GridOf("DATA");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->model()->rowCount(), 100);
    const QStringList columns = headers(data);
    EXPECT_EQ(columns.first(), "ID");
    for (const char* hidden : {"CHECKSUM", "SIGNATURE", "Comet_Image"})
        EXPECT_FALSE(columns.contains(hidden)) << hidden;
    EXPECT_TRUE(columns.contains("Intensities")); // a memo is a wide column
    // Rows count from 0 and these IDs from 1, so the 100 records run from ID 1 in row 0 to ID 100
    // in row 99.
    EXPECT_EQ(data->model()->index(0, 0).data().toString(), "1");
    EXPECT_EQ(data->model()->index(99, 0).data().toString(), "100");

    // No caption in the list above reads SETUP, yet the lookup must succeed: GridOf does not go by
    // the text on the tab.
    QTableView* setup = w->GridOf("SETUP");
    ASSERT_NE(setup, nullptr);
    const QStringList setupColumns = headers(setup);
    const int start = int(setupColumns.indexOf("Start_DateTime"));
    ASSERT_GE(start, 0);
    EXPECT_EQ(setup->model()->index(0, start).data().toString(), "2024-03-11 09:14:05");

    // The audit memos replace the grid of SYSTEM_AUDIT.
    EXPECT_EQ(w->GridOf("SYSTEM_AUDIT"), nullptr);
    QStringList memos;
    for (QPlainTextEdit* memo : w->AuditMemos())
        memos.append(memo->objectName());
    EXPECT_EQ(memos, (QStringList{"Data_Audit", "Protocol_Audit", "QC_Audit", "QC_Audit_Details"}));
    EXPECT_FALSE(w->AuditMemos().first()->toPlainText().isEmpty());
}

TEST(DatabaseWindow, CellImagesFollowTheCurrentRecordWithTheirScale) {
    ViewerFixture f;
    Tfrm_DatabaseComp* w = openSmallCopy(f, "assay_small.qdb");
    ASSERT_NE(w, nullptr);
    QTableView* grid = w->GridOf("DATA");
    ASSERT_NE(grid, nullptr);
    auto* image = w->TabOf("DATA")->findChild<QLabel*>("Comet_Image");
    ASSERT_NE(image, nullptr);
    auto* scale = w->TabOf("DATA")->findChild<QLabel*>("scaleLabel");
    ASSERT_NE(scale, nullptr);

    // Find a record with an image and one without.
    slidebank::db::Table* table = w->Db.FindOpenTable("DATA");
    int withImage = -1;
    // Moving the grid's current row is what makes the label load a picture. The search stops at
    // the first record that has one, so the checks below look at that record while it is still
    // current.
    for (int row = 0; row < table->RecordCount() && withImage < 0; ++row) {
        grid->setCurrentIndex(grid->model()->index(row, 0));
        if (!image->pixmap().isNull())
            withImage = row;
    }
    ASSERT_GE(withImage, 0) << "some cells carry a JPEG";
    EXPECT_EQ(image->pixmap().width(), 64);
    EXPECT_EQ(image->width(), 64);
    EXPECT_EQ(scale->text(), "distance µm");
    auto* chart = w->TabOf("DATA")->findChild<ScaleBar*>();
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->hasBar());
    // The bar's length follows the picture's width: 64 pixels times 0.645 gives 41.28.
    EXPECT_NEAR(chart->length(), 64 * 0.645, 1e-9);

    // The search stopped at its first hit, so every row before it had no picture. A hit in row 7
    // thus makes row 0 a proven choice; a hit in row 0 falls back on row 1, which relies on the
    // test file having no picture there.
    int without = withImage == 0 ? 1 : 0;
    grid->setCurrentIndex(grid->model()->index(without, 0));
    EXPECT_TRUE(image->pixmap().isNull()) << "an empty blob clears the picture";
}

// What a user sees at once: numbers right-aligned, texts that do not fit
// elided, each audit pane headed by its field, and the IMAGES table's
// pictures in its tab.
TEST(DatabaseWindow, GridsAuditPanesAndImagesTabReadWell) {
    ViewerFixture f;
    Tfrm_DatabaseComp* w = openSmallCopy(f, "assay_small.qdb");
    ASSERT_NE(w, nullptr);

    QTableView* data = w->GridOf("DATA");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->textElideMode(), Qt::ElideRight);
    const QStringList columns = headers(data);
    struct Column {
        const char* name;
        Qt::Alignment horizontal;
    } aligned[] = {{"ID", Qt::AlignRight}, {"Tail_DNA", Qt::AlignRight}, {"Slide", Qt::AlignLeft}};
    for (const auto& c : aligned) {
        SCOPED_TRACE(c.name);
        const int at = int(columns.indexOf(c.name));
        ASSERT_GE(at, 0);
        // The role delivers the alignment as a number that can also carry vertical flags. The mask
        // below keeps the horizontal part, so vertical centring does not affect the comparison.
        const auto alignment =
            Qt::Alignment(data->model()->index(0, at).data(Qt::TextAlignmentRole).toInt());
        EXPECT_EQ(alignment & Qt::AlignHorizontal_Mask, c.horizontal);
    }

    for (QPlainTextEdit* memo : w->AuditMemos()) {
        SCOPED_TRACE(memo->objectName().toStdString());
        // The heading is found through the memo's parent by the memo's own name plus the shared
        // suffix, so both must stay under one parent and keep matching names.
        auto* heading = memo->parentWidget()->findChild<QLabel*>(
            memo->objectName() + Tfrm_DatabaseComp::kAuditHeadingSuffix);
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->text(), memo->objectName());
        // A memo without height has not been given room, and its position then says nothing about
        // the order of the two.
        if (memo->height() > 0) {
            EXPECT_LE(heading->geometry().bottom(), memo->geometry().top());
        }
    }

    // The first IMAGES record holds a JPEG: it is shown, and the picture is
    // that JPEG (ImageMagick reads the blob's size the same).
    slidebank::db::Table* images = w->Db.FindOpenTable("IMAGES");
    ASSERT_NE(images, nullptr);
    // ShowRecordImages takes the table, not a row number, so the cursor has to stand on the wanted
    // record first. The blob read further down comes from this same record.
    images->First();
    w->ShowRecordImages(*images);
    auto* picture = w->TabOf("IMAGES")->findChild<QLabel*>("Image");
    ASSERT_NE(picture, nullptr);
    ASSERT_FALSE(picture->pixmap().isNull()) << "the IMAGES tab shows its picture";
    const auto& blob = images->FieldValue("Image");
    ASSERT_TRUE(blob.is<slidebank::Blob>());
    const auto& bytes = blob.get<slidebank::Blob>();
    testsupport::writeFile(f.dir / "image1.jpg", std::string(bytes.begin(), bytes.end()));
    // Asked for only here, so the checks above run without the external tool.
    TARVINE_REQUIRE_TOOL("identify");
    const auto size = run({"identify", "-format", "%w %h", (f.dir / "image1.jpg").string()});
    ASSERT_EQ(size.exitCode, 0) << size.err;
    // The format prints width and height with one space and no line end, so a picture of 64 by 48
    // must give exactly "64 48".
    EXPECT_EQ(size.out, std::to_string(picture->pixmap().width()) + " " +
                            std::to_string(picture->pixmap().height()));
}

TEST(DatabaseWindow, ReasonNamesTheAuditEntry) {
    ViewerFixture f;
    const auto path = f.dir / "assay_upper.qdb";
    std::filesystem::copy_file(testData("jet/assay_upper.qdb"), path);
    Tfrm_DatabaseComp* w = openFile(f, path);
    ASSERT_NE(w, nullptr);
    slidebank::db::Table* audit = w->Db.FindOpenTable("DATA_AUDIT");
    ASSERT_NE(audit, nullptr);
    ASSERT_GE(audit->RecordCount(), 1);
    audit->First();
    const std::string expected = audit->FieldText("ACTION") + " - " + audit->FieldText("REASON");
    EXPECT_EQ(w->ReasonText(1).toStdString(), expected);
    // Record numbers start at 1. Zero and one past the last record lie just outside either end,
    // and both must give an empty text.
    EXPECT_EQ(w->ReasonText(0), "");
    EXPECT_EQ(w->ReasonText(audit->RecordCount() + 1), "");
    w->ShowAuditTab();
    EXPECT_EQ(w->Page_Database->currentWidget()->objectName(), "DATA_AUDIT");
}

TEST(DatabaseWindow, ClosingAModifiedDatabaseWritesItBackSigned) {
    TARVINE_REQUIRE_TOOL("sqlite3");
    ViewerFixture f;
    const auto changed = f.Sample("changed_DECODED.qdb");
    const auto untouched = f.Sample("untouched_DECODED.qdb");
    // Taken before the file is opened, so that a change made by opening or by closing would show
    // in the comparison at the end.
    const std::string untouchedBytes = readFile(untouched);

    Tfrm_DatabaseComp* w = openFile(f, changed);
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(w->IsReadOnly());
    const auto before = w->Db.FindOpenTable("DATA_AUDIT")->RecordCount();
    w->Db.AppendRecord("DATA_AUDIT", {"Data_ID", "Cell_ID", "Action", "Reason"},
                       {std::to_string(before + 1), "1", "EXCLUDED", "bubble in gel"});
    // The append alone goes through the table layer; this call tells the window that it has
    // something to write back on closing.
    w->SetModified();
    ASSERT_NE(openFile(f, untouched), nullptr);
    // Both windows must be open here, or closing the viewer would not show that the modified and
    // the unmodified file are treated differently.
    ASSERT_EQ(f.viewer->OpenDatabases.size(), 2);

    f.viewer->close();
    EXPECT_TRUE(f.viewer->OpenDatabases.isEmpty());
    EXPECT_TRUE(f.crypt.VerifyFile(changed)) << "re-signed after the write-back";
    // A separate process reads the file, so the result comes from disk and not from the program's
    // own connection. The count of 1 also shows that the row was written once and that the sample
    // held no EXCLUDED entry before.
    const auto count =
        run({"sqlite3", "-readonly", changed.string(),
             "SELECT count(*), max(Reason) FROM DATA_AUDIT WHERE Action='EXCLUDED'"});
    EXPECT_EQ(count.exitCode, 0) << count.err;
    EXPECT_EQ(count.out, "1|bubble in gel\n");
    EXPECT_EQ(readFile(untouched), untouchedBytes) << "an unmodified file is left as it was";
}

// Audit entries and session records written while the database is open
// show in their tabs as soon as the tab is looked at again.
TEST(DatabaseWindow, TabsShowRowsWrittenDuringTheSession) {
    ViewerFixture f;
    Tfrm_DatabaseComp* w = openFile(f, f.Sample("session_DECODED.qdb"));
    ASSERT_NE(w, nullptr);
    // Fetching the grid before the append matters: its model already holds the old rows, so the
    // test shows an existing grid catching up and not one built afterwards.
    QTableView* audit = w->GridOf("DATA_AUDIT");
    ASSERT_NE(audit, nullptr);
    const int before = audit->model()->rowCount();
    w->Db.AppendRecord("DATA_AUDIT", {"Data_ID", "Cell_ID", "Action", "Reason"},
                       {std::to_string(before + 1), "1", "EXCLUDED", "bubble in gel"});
    w->Db.AppendRecord("SYSTEM_AUDIT", {"System_ID", "Data_Audit"}, {"99", "Written today"});
    w->Page_Database->setCurrentWidget(w->TabOf("DATA_AUDIT"));
    EXPECT_EQ(audit->model()->rowCount(), before + 1);
    // The old row count is the zero-based row of the new entry: with 5 rows before, the sixth sits
    // in row 5.
    EXPECT_EQ(audit->model()->index(before, 2).data().toString(), "EXCLUDED");
    w->Page_Database->setCurrentWidget(w->TabOf("SYSTEM_AUDIT"));
    ASSERT_FALSE(w->AuditMemos().isEmpty());
    // The new record's text must come last in the memo, after what the earlier records
    // contributed.
    EXPECT_TRUE(w->AuditMemos().first()->toPlainText().endsWith("Written today"))
        << w->AuditMemos().first()->toPlainText().toStdString();
}

TEST(DatabaseWindow, ReadOnlyFilesAreNeverWritten) {
    ViewerFixture f;
    // Made with the same options as the writable samples and different from them in name, yet this
    // one must open read-only.
    const auto raw = f.Sample("run_RAW.qdb");
    const std::string bytes = readFile(raw);
    Tfrm_DatabaseComp* w = openFile(f, raw);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->IsReadOnly());
    // Sets the window up as if there were something to save, so that closing has a reason to write
    // and the read-only state has to prevent it.
    w->SetModified();
    f.viewer->CloseDatabase1Click();
    EXPECT_EQ(readFile(raw), bytes);
}

// What one tab shows, as far as a user or a command can tell.
struct TabLook {
    QString title;
    bool visible = false;
    QStringList columns;
    std::vector<int> widths;
    int rowHeight = 0;
    // Stays -1 for a tab without a grid, which keeps it distinct from a grid that has 0 rows.
    int rows = -1;
    QStringList cells; // first, middle and last row
    // The defaulted comparison covers each member, so a field added to the struct is compared
    // without further work.
    bool operator==(const TabLook&) const = default;
};

TabLook lookOf(Tfrm_DatabaseComp& w, int index) {
    TabLook look;
    look.title = w.Page_Database->tabText(index);
    look.visible = w.Page_Database->isTabVisible(index);
    // GridOf builds a tab that has not been shown yet. Checks on what is still unbuilt must
    // therefore run before the first call of lookOf.
    const QTableView* grid = w.GridOf(w.Page_Database->widget(index)->objectName());
    if (grid == nullptr)
        return look;
    const QAbstractItemModel* model = grid->model();
    look.columns = headers(grid);
    for (int c = 0; c < model->columnCount(); ++c)
        look.widths.push_back(grid->columnWidth(c));
    look.rowHeight = grid->verticalHeader()->defaultSectionSize();
    look.rows = model->rowCount();
    // For 100 rows this samples 0, 50 and 99. A single row is sampled three times, which does no
    // harm as both sides do the same. For no rows the last value is -1, and the row test in the
    // inner loop drops it.
    for (const int row : {0, look.rows / 2, look.rows - 1})
        for (int c = 0; c < model->columnCount() && row >= 0; ++c)
            look.cells.append(model->index(row, c).data().toString());
    return look;
}

// Tabs not shown at open are built when first shown or asked for, and then
// show what a tab built at open shows: the same grid, the first record's
// pictures with their scale (wherever the table's cursor went meanwhile, and
// it stays there), and the same audit memos.
TEST(DatabaseWindow, TabsBuiltLaterShowWhatTabsBuiltAtOpenShow) {
    ViewerFixture f;
    Tfrm_DatabaseComp* built = openSmallCopy(f, "at_once.qdb");
    ASSERT_NE(built, nullptr);
    // Makes this window the reference: its tabs are complete before anything moves a cursor or
    // resizes a frame.
    built->BuildAllTabs();
    Tfrm_DatabaseComp* w = openSmallCopy(f, "later.qdb");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->Page_Database->count(), built->Page_Database->count());
    EXPECT_EQ(w->Page_Database->currentIndex(), built->Page_Database->currentIndex());
    EXPECT_EQ(w->size(), built->size());
    const int shown = w->Page_Database->currentIndex();
    // Looks for the view with findChild because GridOf would build the very tab being examined.
    for (int i = 0; i < w->Page_Database->count(); ++i)
        EXPECT_EQ(w->Page_Database->widget(i)->findChild<QTableView*>() == nullptr, i != shown)
            << "only the tab shown is built at open: " << i;

    slidebank::db::Table* images = w->Db.FindOpenTable("IMAGES");
    ASSERT_NE(images, nullptr);
    ASSERT_GE(images->RecordCount(), 2);
    // Puts the cursor away from the first record before the IMAGES tab is built, which is why at
    // least two records are required. The tab must still show the first record's picture and leave
    // the cursor here.
    images->Last();
    const int last = images->RecNo();
    // Frames narrower than any picture with its scale: showing a tab keeps
    // the frame the user gave the window.
    for (Tfrm_DatabaseComp* window : {w, built})
        window->parentWidget()->resize(120, 300);

    // Shown by the user, one after the other.
    for (int i = 0; i < w->Page_Database->count(); ++i) {
        // Hidden tabs cannot be reached by a user. They stay unbuilt in this loop and are built by
        // lookOf in the comparison below.
        if (!w->Page_Database->isTabVisible(i))
            continue;
        w->Page_Database->setCurrentIndex(i);
        // Lets posted events such as layout requests run before the next tab is shown, so that a
        // late resize of the frame would be caught.
        QApplication::processEvents();
        EXPECT_EQ(w->Page_Database->currentWidget()->children().isEmpty(), false) << i;
    }
    EXPECT_EQ(images->RecNo(), last);
    EXPECT_EQ(w->parentWidget()->size(), built->parentWidget()->size());
    for (int i = 0; i < w->Page_Database->count(); ++i) {
        SCOPED_TRACE(w->Page_Database->tabText(i).toStdString());
        EXPECT_EQ(lookOf(*w, i), lookOf(*built, i));
    }

    const QList<QLabel*> pictures = w->ImageControls();
    const QList<QLabel*> picturesAtOpen = built->ImageControls();
    ASSERT_EQ(pictures.size(), picturesAtOpen.size());
    ASSERT_GE(pictures.size(), 2) << "DATA and IMAGES carry pictures";
    for (int i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(pictures[i]->objectName(), picturesAtOpen[i]->objectName());
        EXPECT_EQ(pictures[i]->size(), picturesAtOpen[i]->size());
        // Compared as images because that compares the pixels, while a pixmap has no such
        // comparison.
        EXPECT_EQ(pictures[i]->pixmap().toImage(), picturesAtOpen[i]->pixmap().toImage()) << i;
    }
    const QList<QLabel*> scales = w->ScaleLabels();
    const QList<QLabel*> scalesAtOpen = built->ScaleLabels();
    // The three lists run in parallel: entry i of each belongs to picture i, and a picture without
    // a scale has null in both the label and the chart list. Equal lengths are required before
    // indexing.
    ASSERT_EQ(scales.size(), pictures.size());
    ASSERT_EQ(w->ScaleCharts().size(), pictures.size());
    for (int i = 0; i < scales.size(); ++i) {
        ASSERT_EQ(scales[i] == nullptr, scalesAtOpen[i] == nullptr) << i;
        EXPECT_EQ(w->ScaleCharts()[i] == nullptr, scales[i] == nullptr) << i;
        if (scales[i] != nullptr) {
            EXPECT_EQ(scales[i]->text(), scalesAtOpen[i]->text()) << i;
        }
    }

    const QList<QPlainTextEdit*> memos = w->AuditMemos();
    const QList<QPlainTextEdit*> memosAtOpen = built->AuditMemos();
    ASSERT_EQ(memos.size(), 4);
    ASSERT_EQ(memos.size(), memosAtOpen.size());
    for (int i = 0; i < memos.size(); ++i) {
        EXPECT_EQ(memos[i]->objectName(), memosAtOpen[i]->objectName());
        EXPECT_EQ(memos[i]->toPlainText(), memosAtOpen[i]->toPlainText());
        EXPECT_FALSE(memos[i]->toPlainText().isEmpty());
    }
}

// A command reaches a tab's grid right after open, before anyone showed the
// tab: it gets the whole grid, and the tab it reached is not made current.
TEST(DatabaseWindow, CommandsReachGridsOfTabsNotShownYet) {
    ViewerFixture f;
    Tfrm_DatabaseComp* w = openSmallCopy(f, "assay_small.qdb");
    ASSERT_NE(w, nullptr);
    QWidget* current = w->Page_Database->currentWidget();
    slidebank::db::Table* audit = w->Db.FindOpenTable("DATA_AUDIT");
    ASSERT_NE(audit, nullptr);
    QTableView* grid = w->GridOf("DATA_AUDIT");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(w->Page_Database->currentWidget(), current);
    EXPECT_EQ(grid->model()->rowCount(), audit->RecordCount());
    audit->Last();
    // The field is spelled Action in some files and ACTION in others, so the name is chosen by
    // asking the table, and the same choice picks the grid column.
    const std::string lastAction =
        audit->FieldText(audit->HasField("Action") ? "Action" : "ACTION");
    const int action = int(headers(grid).indexOf(audit->HasField("Action") ? "Action" : "ACTION"));
    ASSERT_GE(action, 0);
    EXPECT_EQ(
        grid->model()->index(audit->RecordCount() - 1, action).data().toString().toStdString(),
        lastAction);

    // Selecting rows of a grid on a tab never shown works as on a shown one.
    grid->selectRow(1);
    EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    // A second request must return the same grid; a new one would lose the selection just made.
    EXPECT_EQ(w->GridOf("DATA_AUDIT"), grid) << "built once";

    // A table rewritten while its tab was never shown: detached, its grid
    // shows no rows; attached again, every row.
    slidebank::db::Table* images = w->Db.FindOpenTable("IMAGES");
    ASSERT_NE(images, nullptr);
    // Detaches before anything in this test has asked for the IMAGES grid, so the detached state
    // has to be remembered until the grid is built.
    w->SetTableDisplay("IMAGES", false);
    EXPECT_EQ(w->GridOf("IMAGES")->model()->rowCount(), 0);
    w->SetTableDisplay("IMAGES", true);
    EXPECT_EQ(w->GridOf("IMAGES")->model()->rowCount(), images->RecordCount());
    slidebank::db::Table* setup = w->Db.FindOpenTable("SETUP");
    ASSERT_NE(setup, nullptr);
    // Attaching a table that was not detached must work too and give the full grid.
    w->SetTableDisplay("SETUP", true);
    EXPECT_EQ(w->GridOf("SETUP")->model()->rowCount(), setup->RecordCount());
    // Without this, an empty table would let the row comparison pass as 0 against 0.
    EXPECT_GT(setup->RecordCount(), 0);
}

} // namespace database_window_gui_test
