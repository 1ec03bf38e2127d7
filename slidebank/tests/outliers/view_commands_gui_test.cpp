// The gallery, summary and outlier commands of the main window, and the
// outlier view with its exclusion, on generated databases, offscreen; the
// sqlite3 shell says what reached the database files.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "core/records/data_exclusion.h"
#include "core/session/identity.h"
#include "forms/ScaleBar.h"
#include "forms/Tfrm_DatabaseGallery.h"
#include "forms/Tfrm_SelectDataset.h"
#include "forms/Tfrm_SelectField.h"
#include "forms/Tfrm_SummaryTable.h"
#include "forms/Tfrm_ViewOutliers.h"
#include "forms/Tfrm_printsetup.h"
#include "mainwin_fixture.h"

using mainwin_test::ViewerFixture;

namespace view_commands_gui_test {

// Ticks the first dataset (or the listed rows) and answers OK.
struct DatasetChoice {
    // The guard swaps a static hook, so it works on whatever viewer runs the dialog next. The
    // installed lambda holds this object's address: the guard has to stay where it was built and
    // outlive each command it is meant to answer. With no argument it ticks row 0; an explicitly
    // empty list ticks nothing.
    explicit DatasetChoice(std::vector<int> rows = {0}) : rows_(std::move(rows)) {
        saved_ = Tfrm_Viewer::RunDatasetDialog;
        Tfrm_Viewer::RunDatasetDialog = [this](Tfrm_SelectDataset& dialog) {
            // Recorded before any ticking, so labels gets an entry even for a dialog that is then
            // answered with a refusal.
            labels.push_back(dialog.lbl_firstlabel->text());
            // Rows are positions in clb_dataset, counted from 0. QListWidget::item gives null past
            // the end, so a listed row must exist in the dialog.
            for (int row : rows_)
                dialog.clb_dataset->item(row)->setCheckState(Qt::Checked);
            // True stands for OK. An empty row list returns false, which the command takes as a
            // cancelled dialog.
            return !rows_.empty();
        };
    }
    // Puts back the hook found at construction, so guards may be nested as long as they end in
    // reverse order, which block scope ensures.
    ~DatasetChoice() { Tfrm_Viewer::RunDatasetDialog = saved_; }
    // One entry for each dialog run, in the order of the commands.
    QStringList labels;

private:
    std::vector<int> rows_;
    std::function<bool(Tfrm_SelectDataset&)> saved_;
};

// Chooses the parameter by name and answers OK.
struct FieldChoice {
    // An empty name means the first entry of the list, for tests that do not care which parameter
    // is used.
    explicit FieldChoice(QString field) : field_(std::move(field)) {
        saved_ = Tfrm_Viewer::RunFieldDialog;
        Tfrm_Viewer::RunFieldDialog = [this](Tfrm_SelectField& dialog) {
            // findText gives -1 for an unknown name. The expectation then reports the name, the
            // combo box is left without a choice and the lambda returns false, so the command does
            // not go on with a wrong field.
            const int i = field_.isEmpty() ? 0 : dialog.cbo_fields->findText(field_);
            EXPECT_GE(i, 0) << field_.toStdString();
            dialog.cbo_fields->setCurrentIndex(i);
            return i >= 0;
        };
    }
    // As with the dataset guard, the earlier hook comes back at the end of the scope.
    ~FieldChoice() { Tfrm_Viewer::RunFieldDialog = saved_; }

private:
    QString field_;
    std::function<bool(Tfrm_SelectField&)> saved_;
};

// Picks the views of one class out of all views of a database window. The cast gives null for the
// other classes, and the order of Views() is kept, which is why callers can use the first or last
// entry.
template <class View> QList<View*> viewsOf(Tfrm_DatabaseComp& database) {
    QList<View*> views;
    for (QWidget* view : database.Views())
        if (auto* typed = qobject_cast<View*>(view))
            views.append(typed);
    return views;
}

// Reads a database file from a separate process, so it sees what has been committed to the file
// and not what a connection still holds back. Each row comes out as one line ending in a newline,
// with its columns joined by a vertical bar; expected texts therefore end in a newline too. A
// failing query fails the test but still returns the output there is.
std::string Sql(const std::filesystem::path& file, const std::string& query) {
    const auto r = testsupport::run({"sqlite3", "-readonly", file.string(), query});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

TEST(ViewCommands, WithoutADatabaseEachMenuItemAndButtonRefuses) {
    ViewerFixture f;
    // The names here and in the button list below follow the same order, gallery, summary,
    // outliers, and the caption check depends on it.
    for (const char* name : {"Gallery1", "Summary1", "ViewOutliers1"}) {
        auto* item = f.viewer->findChild<QAction*>(name);
        ASSERT_NE(item, nullptr) << name;
        item->trigger();
    }
    for (const char* name : {"btnViewGallery", "btnCreateSummaryTable2", "btnViewOutliers2"}) {
        auto* button = f.viewer->findChild<QToolButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_FALSE(button->toolTip().isEmpty());
        button->click();
    }
    const auto shown = f.boxes.Shown();
    // Three menu items and then three buttons, each refused with one box.
    ASSERT_EQ(shown.size(), 6u);
    const char* captions[] = {"Image Gallery", "Summary Table", "Histogram"};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // The captions repeat after three boxes: box 4, from btnCreateSummaryTable2, gives 4 % 3 =
        // 1 and so "Summary Table", the same as box 1 from Summary1.
        EXPECT_EQ(shown[i].caption, captions[i % 3]) << i;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test and the message may go on after it.
        EXPECT_EQ(shown[i].text.rfind("There is no Active Database!", 0), 0u);
    }
    EXPECT_FALSE(f.viewer->findChild<QAction*>("Gallery1")->isVisible());
    // This is btnViewOutliers, a different button from the btnViewOutliers2 clicked above.
    EXPECT_FALSE(f.viewer->findChild<QToolButton*>("btnViewOutliers")->isVisible());
}

TEST(ViewCommands, EachCommandOpensItsViewAndPrintSetupLoadsOnce) {
    ViewerFixture f;
    // The gallery shows the IMAGE blobs of the upper-case layout.
    auto options = ViewerFixture::smallOptions();
    options.layout = slidebank::sample::Layout::UpperCase;
    f.viewer->OpenDatabaseFile(QString::fromStdString(f.Sample("a_DECODED.qdb", options).string()));
    Tfrm_DatabaseComp* database = f.viewer->ActiveDatabase;
    ASSERT_NE(database, nullptr);
    DatasetChoice choice;
    // No name is given, so the views work on the first parameter offered. That is why the title
    // check below looks for the part after the parameter name.
    FieldChoice field("");
    // The flag has to be set still at this point, otherwise the load on the first gallery command
    // could not be observed.
    ASSERT_TRUE(f.viewer->PrintSetupPending);
    f.viewer->Gallery1Click();
    ASSERT_FALSE(f.viewer->PrintSetupPending);
    EXPECT_EQ(GetPrintSetup()->MaxLayoutImages, 100);
    // A value other than the loaded 100 serves as a marker: a second load would overwrite the 7.
    GetPrintSetup()->MaxLayoutImages = 7;
    f.viewer->Gallery1Click();
    EXPECT_EQ(GetPrintSetup()->MaxLayoutImages, 7) << "the print setup is loaded only once";
    f.viewer->Summary1Click();
    f.viewer->ViewOutliers1Click();
    f.viewer->ViewOutliers1Click();
    // Five commands ran, so five dialogs were answered, each with the label of its own command.
    // The labels are the only trace of which dialog belonged to which command.
    EXPECT_EQ(choice.labels, QStringList({"Gallery", "Gallery", "Summary Table", "View Outliers",
                                          "View Outliers"}));
    // No box is expected here, and one that does appear is reported with its text rather than just
    // counted.
    for (const auto& box : f.boxes.Shown())
        ADD_FAILURE() << box.caption << ": " << box.text;
    EXPECT_EQ(viewsOf<Tfrm_DatabaseGallery>(*database).size(), 2);
    EXPECT_EQ(viewsOf<Tfrm_SummaryTable>(*database).size(), 1);
    const auto outliers = viewsOf<Tfrm_ViewOutliers>(*database);
    ASSERT_EQ(outliers.size(), 2);
    EXPECT_TRUE(outliers[0]->windowTitle().contains(" Outliers (3 SDs) : a_DECODED.qdb;"))
        << outliers[0]->windowTitle().toStdString();
    EXPECT_NE(outliers[0]->TempFileName(), outliers[1]->TempFileName())
        << "each view has its own temporary database";
    // "Show Database" of a gallery and of an outlier view brings their
    // database window forward in the main window's MDI area.
    auto* frame = qobject_cast<QMdiSubWindow*>(database->parentWidget());
    ASSERT_NE(frame, nullptr);
    QMdiArea* area = frame->mdiArea();
    ASSERT_NE(area, nullptr);
    const std::function<void()> showDatabase[] = {
        [&] { viewsOf<Tfrm_DatabaseGallery>(*database)[0]->ShowDatabase1Click(); },
        [&] { outliers[0]->ShowDatabase1Click(); }};
    for (const auto& show : showDatabase) {
        // Clears the active window before each round. Without this the second round would pass on
        // the activation left by the first.
        area->setActiveSubWindow(nullptr);
        show();
        EXPECT_EQ(area->activeSubWindow(), frame);
    }
}

// Cell 5 of the first dataset is made an outlier; the view of database A
// excludes it while database B is active: A gets the marks, the audit row
// and the session record, B nothing; the list is searched again.
TEST(OutlierView, ExclusionWritesToTheViewsDatabaseOnly) {
    TARVINE_REQUIRE_TOOL("sqlite3");
    ViewerFixture f;
    f.viewer->OpenDatabaseFile(QString::fromStdString(f.Sample("a_DECODED.qdb").string()));
    Tfrm_DatabaseComp* a = f.viewer->ActiveDatabase;
    ASSERT_NE(a, nullptr);
    const auto aFile = a->Db.WorkingFile();
    // One cell in each slide gets a value far from the rest. Deleted_Record is cleared on the same
    // cells, so an exclusion mark found on one of them later was put there by the view.
    a->Db.EngineDatabase()->Exec(
        "UPDATE DATA SET Tail_DNA = 1000, Deleted_Record = NULL WHERE ID IN "
        "(SELECT MIN(ID) FROM DATA GROUP BY Slide)");
    std::string far = Sql(aFile, "select group_concat(ID) from DATA where Tail_DNA = 1000");
    // The output ends in a newline, which becomes a comma here. With a comma put in front as well,
    // IDs 1, 51 and 101 would read ",1,51,101,": a search for ",51," finds the whole number, while
    // ",5," does not match inside 51.
    far.back() = ',';
    {
        // Both guards end with this block, as the later steps call the view directly and need no
        // dialog answers.
        DatasetChoice choice;
        FieldChoice field("Tail_DNA");
        f.viewer->ViewOutliers1Click();
    }
    const auto views = viewsOf<Tfrm_ViewOutliers>(*a);
    ASSERT_EQ(views.size(), 1);
    Tfrm_ViewOutliers* view = views[0];
    const auto listed = view->ListedCells();
    // Several slides have an altered cell, but only the first dataset was ticked, so just the one
    // cell of that dataset is listed.
    ASSERT_EQ(listed.size(), 1u) << far;
    const std::string cell = std::to_string(listed.front());
    EXPECT_NE(("," + far).find("," + cell + ","), std::string::npos) << far;
    EXPECT_EQ(view->Grid->model()->rowCount(), static_cast<int>(listed.size()));

    // Opening the second database makes it the active one, while the view still belongs to the
    // first. A view that wrote to the active database would be caught by the checks on both files.
    f.viewer->OpenDatabaseFile(QString::fromStdString(f.Sample("b_DECODED.qdb").string()));
    Tfrm_DatabaseComp* b = f.viewer->ActiveDatabase;
    ASSERT_NE(b, a);
    // Two counts in one text, one per line. The same query is run again after the exclusion and
    // the texts are compared as a whole.
    const std::string bBefore = Sql(b->Db.WorkingFile(), "select count(*) from SETUP; select "
                                                         "count(*) from DATA_AUDIT");
    const std::string sessions = Sql(aFile, "select count(*) from SETUP");
    // An empty audit table gives 0 instead of NULL, so the number expected for the next record is
    // 1; with a highest Data_ID of 7 it is 8.
    const std::string audits = Sql(aFile, "select coalesce(max(Data_ID), 0) from DATA_AUDIT");

    // The answer has to be queued before the click, because the question is asked and answered
    // inside that call.
    f.boxes.Answer(IDYES);
    view->ExcludeData1Click();
    const auto shown = f.boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, slidebank::records::kExcludeQuestion);
    EXPECT_EQ(shown[0].caption, "Exclude Data");
    EXPECT_EQ(shown[0].flags, 0x2024u);

    // stoll stops at the newline that ends the shell's output, so "7" with its line end still
    // reads as 7.
    const std::string firstAudit = std::to_string(std::stoll(audits) + 1);
    // The Reason column of the cell holds the number of the audit record and not the reason text,
    // so the two rows can be matched through Data_ID.
    EXPECT_EQ(Sql(aFile, "select Deleted_Record, Reason from DATA where ID = " + cell),
              "X|" + firstAudit + "\n");
    // The reason text in the audit is put together from the parameter and the multiplier in force
    // when the cell was excluded, here 3.
    EXPECT_EQ(
        Sql(aFile, "select Action, Reason, Cell_ID from DATA_AUDIT where Data_ID = " + firstAudit),
        "Cell Excluded|Tail_DNA Outlier (3 SD)|" + cell + "\n");
    EXPECT_EQ(Sql(aFile, "select count(*) from SETUP"),
              std::to_string(std::stoi(sessions) + 1) + "\n");
    // The highest rowid is the row added last, so this is the record the exclusion itself wrote.
    EXPECT_EQ(Sql(aFile, "select Session_Action from SETUP order by rowid desc limit 1"),
              "DATA EXCLUSION\n");
    EXPECT_EQ(Sql(b->Db.WorkingFile(), "select count(*) from SETUP; select count(*) from "
                                       "DATA_AUDIT"),
              bBefore);
    EXPECT_TRUE(a->Db.Modified);
    // ExcludeData1Click has already searched again, without a further command: the excluded cell
    // is gone from the list the view now holds.
    const auto after = view->ListedCells();
    EXPECT_EQ(std::find(after.begin(), after.end(), listed.front()), after.end());

    // 2 SD lists at least the 3 SD cells; choosing the ticked item again
    // changes nothing.
    view->N2SD1Click();
    EXPECT_EQ(view->Multiplier(), 2);
    EXPECT_TRUE(view->windowTitle().startsWith("Tail_DNA Outliers (2 SDs)"));
    const auto two = view->ListedCells();
    // A narrower limit can only add cells, since the mean and the spread come from the same data.
    // Hence the lists are checked for containment and not for equality.
    for (auto id : after)
        EXPECT_NE(std::find(two.begin(), two.end(), id), two.end());
    view->N2SD1Click();
    EXPECT_EQ(view->ListedCells(), two);
}

TEST(OutlierView, RefusalsWriteNothing) {
    TARVINE_REQUIRE_TOOL("sqlite3");
    ViewerFixture f;
    // A raw database opens read-only.
    f.viewer->OpenDatabaseFile(QString::fromStdString(f.Sample("raw.qdb").string()));
    Tfrm_DatabaseComp* raw = f.viewer->ActiveDatabase;
    ASSERT_NE(raw, nullptr);
    // The refusal tested below depends on this state, so the test stops here if the raw database
    // was opened for writing.
    ASSERT_TRUE(raw->Db.IsReadOnly());
    slidebank::db::Table* data = raw->Db.FindTable("DATA");
    // Built directly and not through the command, because this is the way to get a view with no
    // dataset at all. AdoptView then adds it to the database window's views.
    auto* view = new Tfrm_ViewOutliers(raw, *data, {"Tail_DNA"}, "Tail_DNA", {}, "");
    raw->AdoptView(view);
    view->ExcludeData1Click(); // nothing listed: no datasets chosen
    {
        DatasetChoice choice;
        FieldChoice field("Tail_DNA");
        f.viewer->ViewOutliers1Click();
    }
    // The view adopted above comes first among the views, so the last one is the view the command
    // has just opened.
    Tfrm_ViewOutliers* listing = viewsOf<Tfrm_ViewOutliers>(*raw).back();
    // The wider 2 SD limit is used to get at least one listed cell out of unaltered data. A filled
    // list matters: otherwise the refusal would be the one for an empty list and not the one for
    // raw data.
    listing->N2SD1Click();
    ASSERT_FALSE(listing->ListedCells().empty());
    // Whole rows are taken and not counts, so a changed record would be noticed as well as an
    // added one.
    const std::string before = Sql(raw->Db.WorkingFile(), "select * from DATA_AUDIT; select * "
                                                          "from SETUP");
    listing->ExcludeData1Click();
    const auto shown = f.boxes.Shown();
    // The first box comes from the empty view and the second from the filled one. The raw database
    // gave the empty-list message first, so that test comes before the raw-data test, and the
    // yes/no question was never reached.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, slidebank::records::kNoDataToExclude);
    EXPECT_EQ(shown[1].text, slidebank::records::kRawDataDatabase);
    EXPECT_EQ(shown[1].flags, 0x2010u);
    EXPECT_EQ(Sql(raw->Db.WorkingFile(), "select * from DATA_AUDIT; select * from SETUP"), before);
}

TEST(OutlierView, ImagesAndScaleOfTheCurrentCell) {
    ViewerFixture f;
    // Without a DECODE table the datasets are the slides themselves.
    auto options = ViewerFixture::smallOptions();
    options.decoded = false;
    f.viewer->OpenDatabaseFile(
        QString::fromStdString(f.Sample("img_DECODED.qdb", options).string()));
    Tfrm_DatabaseComp* a = f.viewer->ActiveDatabase;
    ASSERT_NE(a, nullptr);
    // The cell with an image becomes the outlier.
    a->Db.EngineDatabase()->Exec(
        "UPDATE DATA SET Tail_DNA = 1000 WHERE ID = (SELECT MIN(ID) FROM DATA WHERE "
        "length(Image) > 0)");
    // The slide name is what the view takes as its dataset. Step must run before the column can be
    // read, and the statement ends with the lambda, before the view begins its own queries.
    const std::string slide = [&] {
        auto s = a->Db.EngineDatabase()->Prepare("SELECT Slide FROM DATA WHERE Tail_DNA = 1000");
        s.Step();
        return s.ColumnText(0);
    }();
    auto* view =
        new Tfrm_ViewOutliers(a, *a->Db.FindTable("DATA"), {"Tail_DNA"}, "Tail_DNA", {slide}, "");
    // Both sizes are read before AdoptView, so the sums below are checked against the size the
    // constructor arrived at, before the view is handed to the database window.
    const int viewHeight = view->height();
    const int viewWidth = view->width();
    a->AdoptView(view);
    ASSERT_EQ(view->ListedCells().size(), 1u);
    ASSERT_EQ(view->ImageControls().size(), 1u) << "Image; SIGNATURE is no image";
    // No cell has been selected by the test, so the view itself loads the picture of its first
    // cell.
    ASSERT_NE(view->ImageControls()[0]->pixmap().isNull(), true);
    EXPECT_TRUE(view->ScaleText().startsWith("distance ")) << view->ScaleText().toStdString();
    // The form grew by the image control, the scale row and the gaps, and
    // then by the picture's height beyond the control's first 50.
    const QPixmap picture = view->ImageControls()[0]->pixmap();
    // For a picture 64 pixels high the sum is 380 + 50 + 25 + 2 + 2 + 14 = 473: the control starts
    // at 50, and the last 14 are what the picture needs beyond that.
    EXPECT_EQ(viewHeight, 380 + 50 + 25 + 2 * 1 + 2 + (picture.height() - 50));
    EXPECT_EQ(viewWidth, 500) << "a 64-pixel image fits the first width";
    // The scale: the picture's width + 3, two red points at its ends and
    // the picture's extent in calibrated units.
    ScaleBar* chart = view->ScaleChart();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->marks(), ScaleBar::Marks::EndPoints);
    EXPECT_EQ(chart->width(), picture.width() + 3);
    ASSERT_TRUE(chart->hasBar());
    // Calibration is 0.645 units per pixel, so a picture 64 pixels wide gives a length of 41.28.
    // The product is a floating-point value, hence the small tolerance.
    EXPECT_NEAR(chart->length(), picture.width() * 0.645, 1e-9);
    const QImage drawn = chart->grab().toImage();
    const QColor red(255, 0, 0);
    // For a width of 64 the samples are at x = 2, 63 and 32, all in row 2. The outer two have to
    // be red and the middle one must not be, which tells end points from a drawn bar.
    EXPECT_EQ(drawn.pixelColor(2, 2), red);
    EXPECT_EQ(drawn.pixelColor(picture.width() - 1, 2), red);
    EXPECT_NE(drawn.pixelColor(picture.width() / 2, 2), red) << "points, not a bar";
    // No grid columns for the hidden fields.
    for (int c = 0; c < view->Grid->model()->columnCount(); ++c) {
        const QString h = view->Grid->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_NE(h, "CHECKSUM");
        EXPECT_NE(h, "SIGNATURE");
    }
}

// A table other than DATA takes its pictures from the files its ImageName
// field names in the database's AutoImages folder; a name that leads out of
// that folder shows nothing, and the form keeps its height.
// A cell's long numbers stand on one line, whole: no wrapping between the
// digits, each column as wide as its widest text (never below its design).
TEST(OutlierView, GridShowsLongNumbersWholeOnOneLine) {
    ViewerFixture f;
    auto options = ViewerFixture::smallOptions();
    // The view gets a slide name as its dataset below, which fits a database without a DECODE
    // table.
    options.decoded = false;
    f.viewer->OpenDatabaseFile(
        QString::fromStdString(f.Sample("long_DECODED.qdb", options).string()));
    Tfrm_DatabaseComp* a = f.viewer->ActiveDatabase;
    ASSERT_NE(a, nullptr);
    // One value has many digits before the point and the other has many after it, 16 and 20
    // characters as written here. Tail_DNA also makes the cell an outlier, so its row is the one
    // in the grid.
    a->Db.EngineDatabase()->Exec(
        "UPDATE DATA SET Tail_DNA = 100012345.678901, Tail_Length = 0.000123456789012345 "
        "WHERE ID = (SELECT MIN(ID) FROM DATA)");
    const std::string slide = [&] {
        auto s = a->Db.EngineDatabase()->Prepare("SELECT Slide FROM DATA WHERE ID = "
                                                 "(SELECT MIN(ID) FROM DATA)");
        s.Step();
        return s.ColumnText(0);
    }();
    auto* view =
        new Tfrm_ViewOutliers(a, *a->Db.FindTable("DATA"), {"Tail_DNA"}, "Tail_DNA", {slide}, "");
    a->AdoptView(view);
    // Lets pending layout work run before the column widths are read.
    QApplication::processEvents();
    ASSERT_EQ(view->ListedCells().size(), 1u);
    EXPECT_FALSE(view->Grid->wordWrap());
    const QAbstractItemModel* model = view->Grid->model();
    int checked = 0;
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString header = model->headerData(c, Qt::Horizontal).toString();
        const QString text = model->index(0, c).data().toString();
        EXPECT_GE(view->Grid->columnWidth(c), 100) << header.toStdString();
        // Strictly wider than the text, because a cell also needs room for its margins; equal
        // widths would still cut the text.
        EXPECT_GT(view->Grid->columnWidth(c), view->Grid->fontMetrics().horizontalAdvance(text))
            << header.toStdString() << " " << text.toStdString();
        if (header == "Tail_DNA" || header == "Tail_Length") {
            // Guards against a shortened display: a number rounded to a few digits would fit its
            // column easily and prove nothing.
            EXPECT_GE(text.size(), 12) << text.toStdString();
            ++checked;
        }
    }
    // Both long columns must have been met. Without this count a grid lacking them would pass the
    // loop.
    EXPECT_EQ(checked, 2);
}

TEST(OutlierView, ImagesFromImageNameFiles) {
    ViewerFixture f;
    auto options = ViewerFixture::smallOptions();
    options.decoded = false;
    f.viewer->OpenDatabaseFile(
        QString::fromStdString(f.Sample("names_DECODED.qdb", options).string()));
    Tfrm_DatabaseComp* a = f.viewer->ActiveDatabase;
    ASSERT_NE(a, nullptr);
    slidebank::db::Connection& engine = *a->Db.EngineDatabase();
    engine.Exec("CREATE TABLE CELLS (ID INTEGER, Slide TEXT(255), Tail_DNA DOUBLE, "
                "X_Calibration DOUBLE, Lengths TEXT(255), ImageName TEXT(255))");
    // Gives the new table the same cells and calibration as DATA, but with a text field for the
    // picture where DATA has a blob. The two updates below fill that field in.
    engine.Exec("INSERT INTO CELLS SELECT ID, Slide, Tail_DNA, X_Calibration, Lengths, '' "
                "FROM DATA");
    // Two cells of one slide become its outliers.
    engine.Exec("UPDATE CELLS SET Tail_DNA = 1000, ImageName = 'wide.jpg' WHERE ID = (SELECT "
                "MIN(ID) FROM CELLS)");
    // Seen from AutoImages this name leads to the database folder itself, where a file of that
    // name is written below. The cell is taken as the next ID after the first; the check for two
    // listed cells confirms that it belongs to the same slide.
    engine.Exec("UPDATE CELLS SET Tail_DNA = 1000, ImageName = '../outside.jpg' WHERE ID = "
                "(SELECT MIN(ID) + 1 FROM CELLS)");
    const std::string slide = [&] {
        auto s = engine.Prepare("SELECT Slide FROM CELLS WHERE ID = (SELECT MIN(ID) FROM CELLS)");
        s.Step();
        return s.ColumnText(0);
    }();
    const std::filesystem::path folder = a->Db.DatabaseFolder;
    std::filesystem::create_directories(folder / "AutoImages");
    // The same picture goes to both places, so when the second cell shows nothing the cause is the
    // place of the file and not a missing or unreadable one.
    const auto wide = slidebank::sample::CometJpeg(600, 40, 30, 7);
    // Each stream is a temporary that is closed at the end of its statement, so both files are
    // complete before the view looks for them.
    for (const auto& file : {folder / "AutoImages" / "wide.jpg", folder / "outside.jpg"})
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(wide.data()), std::streamsize(wide.size()));

    slidebank::db::Table cells(engine, "CELLS");
    cells.Open();
    auto* view = new Tfrm_ViewOutliers(a, cells, {"Tail_DNA"}, "Tail_DNA", {slide}, "");
    a->AdoptView(view);
    ASSERT_EQ(view->ListedCells().size(), 2u);
    ASSERT_EQ(view->ImageControls().size(), 1u);
    QLabel* control = view->ImageControls()[0];
    // The control takes the name of the field it shows, so a test can tell which field it stands
    // for.
    EXPECT_EQ(control->objectName(), "ImageName");
    auto* form = qobject_cast<QMdiSubWindow*>(view->parentWidget());
    ASSERT_NE(form, nullptr);

    view->SelectCell(0);
    ASSERT_FALSE(control->pixmap().isNull());
    // The picture is 600 by 40 and is shown pixel for pixel, without scaling down. The scale
    // length below follows from the same width: 600 * 0.645 = 387.
    EXPECT_EQ(control->size(), QSize(600, 40));
    EXPECT_EQ(view->ScaleText(), "distance \xC2\xB5m");
    EXPECT_NEAR(view->ScaleChart()->length(), 600 * 0.645, 1e-9);
    // The row needs the picture, the label beside it and 21 pixels more. With a label 70 pixels
    // wide that makes 691.
    const int needed = 600 + view->findChild<QLabel*>("ScaleLabel")->sizeHint().width() + 21;
    EXPECT_GE(form->width(), needed) << "the form widens to the picture and its label";
    // Taken after the first picture is in place, so the later comparisons cover both losing the
    // picture and getting it back.
    const int height = form->height();

    view->SelectCell(1);
    EXPECT_TRUE(control->pixmap().isNull()) << "no file outside AutoImages";
    EXPECT_EQ(form->height(), height);
    view->SelectCell(0);
    EXPECT_FALSE(control->pixmap().isNull());
    EXPECT_EQ(form->height(), height) << "only the measurement table's pictures grow the form";
}

// The main window's session and system audit records go to the active
// database.
TEST(ViewCommands, SessionRecordsOfTheActiveDatabase) {
    TARVINE_REQUIRE_TOOL("sqlite3");
    ViewerFixture f;
    f.viewer->AddSessionRecord("DECODING"); // no database: nothing happens
    f.viewer->OpenDatabaseFile(QString::fromStdString(f.Sample("s_DECODED.qdb").string()));
    Tfrm_DatabaseComp* database = f.viewer->ActiveDatabase;
    ASSERT_NE(database, nullptr);
    const auto file = database->Db.WorkingFile();
    // Counted after opening, so records already in the database do not disturb the comparison;
    // just the one call below may add to it.
    const std::string audits = Sql(file, "select count(*) from SYSTEM_AUDIT");
    f.viewer->AddSessionRecord("DECODING");
    // A fixed time makes the record's text predictable. The single digits are chosen to show the
    // padding: day 2 becomes 02, and 3, 4 and 5 become 03:04:05.
    slidebank::DateTime when;
    when.year = 2026;
    when.month = 1;
    when.day = 2;
    when.hour = 3;
    when.minute = 4;
    when.second = 5;
    // The name given here is one of its own, so the check below shows that the record uses the
    // argument and not the current Windows user, who appears in the session record instead.
    f.viewer->AddSystemAuditRecord("D\\u", when);
    EXPECT_EQ(Sql(file, "select Session_Action, UserName from SETUP order by rowid desc limit 1"),
              "DECODING|" + slidebank::GetDomainUserName() + "\n");
    EXPECT_EQ(Sql(file, "select count(*) from SYSTEM_AUDIT"),
              std::to_string(std::stoi(audits) + 1) + "\n");
    // Line breaks are turned into visible marks, so those inside the record can be told from the
    // one newline the shell adds at the end of the row.
    EXPECT_EQ(Sql(file, "select replace(replace(Data_Audit, char(13), '<CR>'), char(10), '<LF>') "
                        "from SYSTEM_AUDIT order by rowid desc limit 1"),
              "Decoded by:\tD\\u<CR><LF>Date:\t2026-01-02<CR><LF>Time:\t03:04:05<CR><LF>\n");
}

// Without a temporary database the view says so, holds no list, ignores
// its menus and closes cleanly.
TEST(OutlierView, CreationFailedLeavesAnEmptyViewThatCloses) {
    ViewerFixture f;
    f.viewer->OpenDatabaseFile(QString::fromStdString(f.Sample("c_DECODED.qdb").string()));
    Tfrm_DatabaseComp* database = f.viewer->ActiveDatabase;
    ASSERT_NE(database, nullptr);
    // The null database is what makes the creation fail. QPointer turns null when the view is
    // deleted, so the last check can look at it without touching a dead object.
    QPointer<Tfrm_ViewOutliers> view = new Tfrm_ViewOutliers(
        nullptr, *database->Db.FindTable("DATA"), {"Tail_DNA"}, "Tail_DNA", {"x"}, "");
    // Has to be set before the view is shown, because the view closes itself then and closing must
    // also delete it.
    view->setAttribute(Qt::WA_DeleteOnClose);
    // The message comes from the constructor, before the view has been shown or used.
    ASSERT_EQ(f.boxes.Shown().size(), 1u);
    EXPECT_EQ(f.boxes.Shown()[0].text, "Creation failed");
    EXPECT_FALSE(view->HasOutlierTable());
    view->N2SD1Click();
    view->ExcludeData1Click();
    EXPECT_TRUE(view->ListedCells().empty());
    view->show();
    QApplication::processEvents();
    // Deletion on close is only posted as an event, and processEvents called outside an event loop
    // leaves such events waiting. They are sent explicitly so that the pointer can be checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.isNull()) << "the view closed itself";
    EXPECT_EQ(f.boxes.Shown().size(), 1u);
}

} // namespace view_commands_gui_test
