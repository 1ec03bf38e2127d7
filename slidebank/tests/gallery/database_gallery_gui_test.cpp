// The gallery on a generated database with gaps in the IDs and images on
// scattered records: exactly those images in key order with their IDs, marks
// on the excluded ones, the record memo, the print header, and temporary
// databases of its own that go with each view. sqlite3 says what the copy
// must hold.
#include "forms/Tfrm_DatabaseComp.h"
#include "forms/Tfrm_DatabaseGallery.h"
#include "forms/Tfrm_ImageDisplay.h"
#include "forms/Tfrm_printsetup.h"

#include "assay_sample.h"
#include "platform/msgbox_script.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <gtest/gtest.h>
#include <testsupport/testsupport.h>

#include <sstream>

namespace database_gallery_gui_test {

// Runs the sqlite3 command-line tool, so that expected values come from outside the program's own
// database code. A failed run is recorded as a test failure, but the output is still returned and
// the caller goes on.
std::string Sqlite3(const std::filesystem::path& db, const std::string& sql) {
    auto r = testsupport::run({"sqlite3", db.string(), sql});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

// The last newline adds no empty line, and empty text gives an empty list.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// A generated database opened in its window. Members are destroyed in reverse order, so the window
// goes before the folder that holds its file. A gallery made by Open keeps a pointer to the
// window, so tests declare it after the fixture and it is destroyed first.
struct GalleryFixture {
    testsupport::TempDir dir;
    std::filesystem::path file = dir / "gallery.qdb";
    Tfrm_DatabaseComp window;
    std::vector<std::string> slides;

    GalleryFixture() {
        // Two doses of two slides with exactly 12 cells each ask for 48 records. No images are
        // generated, so the updates below decide which records have one.
        slidebank::sample::SampleOptions options;
        options.layout = slidebank::sample::Layout::UpperCase;
        options.doses = {"Control", "High"};
        options.slidesPerDose = 2;
        options.minCells = 12;
        options.maxCells = 12;
        options.imagesPerSlide = 0;
        slidebank::sample::GenerateAssayDatabase(file.string(), options, nullptr);
        // Gaps in the keys, images on scattered records, some excluded.
        const auto image = slidebank::sample::CometJpeg(48, 32, 12.0, 3);
        const auto wide = slidebank::sample::CometJpeg(70, 20, 30.0, 4);
        auto hex = [](const std::vector<std::uint8_t>& bytes) {
            std::string out;
            // Two hex digits and the closing zero that snprintf writes.
            char two[3];
            for (auto b : bytes) {
                std::snprintf(two, sizeof two, "%02X", b);
                out += two;
            }
            return out;
        };
        // The statements run in order, and the exclusions are cleared before new ones are set.
        // Records 9 and 44 are excluded and have an image; 7 is excluded without one, so it must
        // not turn up in the gallery at all. Record 12 gets five bytes that begin like a JPEG but
        // hold no picture: it is listed, yet its cell stays empty. All this happens before the
        // window opens the file.
        Sqlite3(file, "DELETE FROM DATA WHERE IDENTIFIER IN (2, 3, 4, 10, 20, 21);"
                      "UPDATE DATA SET IGNORE_RECORD = NULL;"
                      "UPDATE DATA SET IMAGE = x'" +
                          hex(image) +
                          "' WHERE IDENTIFIER IN (1, 5, 9, 11, 30, 44);"
                          "UPDATE DATA SET IMAGE = x'" +
                          hex(wide) +
                          "' WHERE IDENTIFIER = 25;"
                          "UPDATE DATA SET IGNORE_RECORD = 'X' WHERE IDENTIFIER IN (9, 44, 7);"
                          "UPDATE DATA SET IMAGE = x'FFD8FFE000' WHERE IDENTIFIER = 12;");
        // Sorted, so that an index means the same slide in each run.
        slides = Lines(Sqlite3(file, "SELECT DISTINCT SLIDE FROM DATA ORDER BY SLIDE"));
        // The ASSERT macros return from the function and cannot be used in a constructor, so a
        // failed open is only recorded here.
        EXPECT_EQ(window.OpenDatabase(QString::fromStdString(file.string()),
                                      QString::fromStdString(window.Db.DefaultPassword()), true,
                                      false),
                  1);
    }

    // The values choose the records through the SLIDE field; the names, when given, appear in the
    // title in their place. Events are processed once after show, so that work waiting for the
    // event loop is done before a test reads the gallery.
    std::unique_ptr<Tfrm_DatabaseGallery> Open(const std::vector<std::string>& values,
                                               const std::vector<std::string>* names = nullptr) {
        slidebank::db::Table* data = window.Db.FindTable("DATA");
        EXPECT_NE(data, nullptr);
        auto gallery = std::make_unique<Tfrm_DatabaseGallery>(&window, *data, values, names,
                                                              "SLIDE", "dom\\tester");
        gallery->resize(600, 400);
        gallery->show();
        QApplication::processEvents();
        return gallery;
    }
};

TEST(DatabaseGallery, ImagesInKeyOrderWithTheirIdsAndMarks) {
    // Asked before the fixture is built, since its constructor already runs sqlite3.
    TARVINE_REQUIRE_TOOL("sqlite3");
    GalleryFixture f;
    ASSERT_GE(f.slides.size(), 3u);
    // The first and third slides, with one between them left out, so a range in place of a list
    // would bring in wrong records.
    const std::vector<std::string> chosen = {f.slides[0], f.slides[2]};
    const std::vector<std::string> names = {"Control A", "High A"};
    auto gallery = f.Open(chosen, &names);

    const std::string in = "('" + f.slides[0] + "', '" + f.slides[2] + "')";
    // The length of NULL is NULL, which is not greater than 0, so this drops records with no image
    // as well as those with an empty one.
    const auto expected =
        Lines(Sqlite3(f.file, "SELECT IDENTIFIER FROM DATA WHERE length(IMAGE) > 0 AND SLIDE IN " +
                                  in + " ORDER BY IDENTIFIER"));
    const auto excluded =
        Lines(Sqlite3(f.file, "SELECT IDENTIFIER FROM DATA WHERE length(IMAGE) > 0 AND SLIDE IN " +
                                  in + " AND IGNORE_RECORD = 'X' ORDER BY IDENTIFIER"));
    ASSERT_FALSE(expected.empty());
    std::vector<std::string> captions;
    for (const auto& record : gallery->Records())
        captions.push_back(record.caption);
    EXPECT_EQ(captions, expected);

    Tfrm_ImageDisplay* grid = gallery->ImageGrid;
    EXPECT_EQ(grid->ImageCount, static_cast<int>(expected.size()));
    EXPECT_TRUE(gallery->ExclusionsMarked);
    std::vector<std::string> marked;
    // Selected runs parallel to the records, so the flag at i belongs to the ID at i.
    for (std::size_t i = 0; i < grid->Selected.size(); ++i)
        if (grid->Selected[i])
            marked.push_back(expected[i]);
    EXPECT_EQ(marked, excluded);

    // Cells carry the IDs as captions; the undecodable image's cell is empty.
    for (int k = grid->FirstVisible; k <= grid->LastVisible; ++k) {
        // k counts through the whole image list and not the cells on screen, so it indexes the
        // expected IDs directly.
        const Tfrm_ImageDisplay::Cell* cell = grid->CellOf(k);
        ASSERT_NE(cell, nullptr);
        const std::string id = expected[static_cast<std::size_t>(k)];
        EXPECT_EQ(cell->caption.toStdString(), id);
        EXPECT_EQ(cell->image.isNull(), id == "12") << id;
    }

    // The memo of the clicked record (cell 1) names its own record.
    gallery->ShowImageRecord(1);
    const std::string memo = gallery->memo_cell->toPlainText().toStdString();
    // The memo is in lower case, so the field name is looked for that way. The settings field has
    // to be left out.
    EXPECT_NE(memo.find("identifier"), std::string::npos) << memo;
    EXPECT_NE(memo.find(expected[1]), std::string::npos) << memo;
    EXPECT_EQ(memo.find("settings"), std::string::npos) << memo;

    EXPECT_EQ(gallery->windowTitle().toStdString(),
              "Gallery of DATA : " + f.file.string() + ";Control A;High A");
    const std::string header = gallery->PrintHeader().toStdString();
    const std::string study = Lines(Sqlite3(f.file, "SELECT STUDY_ID FROM SETUP LIMIT 1")).at(0);
    // With a start position of 0, rfind can match only at the very beginning, so this tests what
    // the header starts with.
    EXPECT_EQ(header.rfind("Printed By: dom\\tester    Study: " + study + "    Dataset: ", 0), 0u)
        << header;
    // The title is the caption shortened as a path: the folders give way.
    EXPECT_NE(header.find("gallery.qdb;Control A;High A    "), std::string::npos) << header;
    EXPECT_EQ(header.find(f.dir.path().string()), std::string::npos) << header;

    // Printed through the grid: the header and the IDs reach the PDF.
    TARVINE_REQUIRE_TOOL("pdftotext");
    const auto pdf = f.dir / "gallery.pdf";
    Tfrm_printsetup* setup = GetPrintSetup();
    setup->GetPrinter()->setOutputFormat(QPrinter::PdfFormat);
    setup->GetPrinter()->setOutputFileName(QString::fromStdString(pdf.string()));
    Tfrm_ImageDisplay::RunPrintSetup = [](Tfrm_printsetup& dialog) {
        dialog.rows->setValue(10);
        dialog.cols->setValue(10);
        return true;
    };
    // Catches messages during printing, since a real box would block the test.
    platform::MessageBoxScript boxes;
    gallery->Print1Click();
    // The hook outlives this test, so the real dialog is put back at once, ahead of the ASSERT
    // that could leave the function early.
    Tfrm_ImageDisplay::RunPrintSetup = [](Tfrm_printsetup& d) { return d.exec() != 0; };
    const auto text = testsupport::run({"pdftotext", pdf.string(), "-"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("Printed By: dom\\tester"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Page 1 of 1"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(expected.back()), std::string::npos) << text.out;
}

// The printed title shortens the database's folder, never the chosen
// datasets: a "/" in a dose name is no folder, and every name is printed
// whole.
TEST(DatabaseGallery, ThePrintHeaderNamesTheDatasetsWhole) {
    GalleryFixture f;
    ASSERT_GE(f.slides.size(), 2u);
    // Three names for two slides: the names only feed the title and the header, and the records
    // come from the values.
    const std::vector<std::string> names = {"EMS 50 mg/kg", "EMS 100 mg/kg", "Negative Control"};
    auto gallery = f.Open({f.slides[0], f.slides[1]}, &names);
    const std::string datasets = ";EMS 50 mg/kg;EMS 100 mg/kg;Negative Control";
    EXPECT_EQ(gallery->windowTitle().toStdString(),
              "Gallery of DATA : " + f.file.string() + datasets);
    const std::string header = gallery->PrintHeader().toStdString();
    // The four spaces on both sides pin the whole entry, so neither a leftover folder in front nor
    // a cut at the end would pass.
    EXPECT_NE(header.find("    Dataset: gallery.qdb" + datasets + "    "), std::string::npos)
        << header;
    EXPECT_EQ(header.find(f.dir.path().string()), std::string::npos) << header;
}

TEST(DatabaseGallery, EachGalleryHasItsOwnTemporaryDatabase) {
    GalleryFixture f;
    auto first = f.Open({f.slides[0]});
    auto second = f.Open({f.slides[1]});
    // Copies, because the paths are still needed after the galleries are gone.
    const auto a = first->TempFileName;
    const auto b = second->TempFileName;
    EXPECT_NE(a, b);
    EXPECT_NE(a.parent_path(), b.parent_path());
    EXPECT_TRUE(std::filesystem::exists(a));
    EXPECT_TRUE(std::filesystem::exists(b));
    first.reset();
    EXPECT_FALSE(std::filesystem::exists(a));
    // The folder goes along with the file. The second gallery has a folder of its own, so its file
    // must survive this.
    EXPECT_FALSE(std::filesystem::exists(a.parent_path()));
    EXPECT_TRUE(std::filesystem::exists(b));
    second.reset();
    EXPECT_FALSE(std::filesystem::exists(b));
}

TEST(DatabaseGallery, HostileValuesAndNoChosenValues) {
    GalleryFixture f;
    // A quote in a value selects nothing and breaks nothing.
    auto hostile = f.Open({"x' OR '1'='1"});
    // Pasted into the SQL as it is, the value would end the literal after x and add a condition
    // true for every record. An empty result shows it was compared as plain text.
    EXPECT_TRUE(hostile->Records().empty());
    EXPECT_EQ(hostile->ImageGrid->ImageCount, 0);
    auto none = f.Open({});
    // An empty choice means no records, not an unfiltered table.
    EXPECT_TRUE(none->Records().empty());
}

TEST(DatabaseGallery, NoImageFieldIsAMessageAndTheViewCloses) {
    TARVINE_REQUIRE_TOOL("sqlite3");
    GalleryFixture f;
    // The audit table stands for a table in which the gallery finds no image field.
    slidebank::db::Table* images = f.window.Db.FindTable("DATA_AUDIT");
    ASSERT_NE(images, nullptr);
    platform::MessageBoxScript boxes;
    auto gallery = std::make_unique<Tfrm_DatabaseGallery>(
        &f.window, *images, std::vector<std::string>{"1"}, nullptr, "IDENTIFIER", "tester");
    bool closed = false;
    // Set before show, because the view closes itself while it is being shown or while the events
    // after that run.
    gallery->OnClose = [&closed](QWidget*) { closed = true; };
    gallery->show();
    QApplication::processEvents();
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "no images");
    EXPECT_EQ(shown[0].caption, "Image Gallery");
    EXPECT_TRUE(closed);
    // The gallery object still exists here, so the temporary file went with the closing of the
    // view and not with the destructor.
    EXPECT_FALSE(std::filesystem::exists(gallery->TempFileName));
}

// The sample the run script opens (the program's own layout, decoded, with
// images on the first cells of every slide): the gallery finds them and
// prints them. The built sample is checked too when the build made it.
TEST(DatabaseGallery, TheRunScriptsSampleHasCellImages) {
    TARVINE_REQUIRE_TOOL("sqlite3");
    testsupport::TempDir dir;
    std::vector<std::filesystem::path> samples = {dir / "assay_sample.qdb"};
    const auto summary = slidebank::sample::GenerateAssayDatabase(samples[0].string(), {}, nullptr);
    EXPECT_GT(summary.images, 0);
    // Some cells must be without an image, or the gallery's choice of records would not be tested.
    EXPECT_LT(summary.images, summary.cells);
    const auto built = std::filesystem::path(TARVINE_BINARY_DIR) / "sample" / "assay_sample.qdb";
    if (std::filesystem::exists(built))
        samples.push_back(built);
    for (const auto& file : samples) {
        SCOPED_TRACE(file.string());
        // This layout spells its fields Slide, ID and Image, unlike the upper-case one of the
        // fixture, so the gallery is given the field name to match.
        const auto slides = Lines(Sqlite3(file, "SELECT DISTINCT Slide FROM DATA ORDER BY Slide"));
        const auto expected =
            Lines(Sqlite3(file, "SELECT ID FROM DATA WHERE length(Image) > 0 AND Slide = '" +
                                    slides.at(0) + "' ORDER BY ID"));
        ASSERT_FALSE(expected.empty());
        Tfrm_DatabaseComp window;
        ASSERT_EQ(window.OpenDatabase(QString::fromStdString(file.string()),
                                      QString::fromStdString(window.Db.DefaultPassword()), true,
                                      false),
                  1);
        platform::MessageBoxScript boxes;
        auto gallery = std::make_unique<Tfrm_DatabaseGallery>(
            &window, *window.Db.FindTable("DATA"), std::vector<std::string>{slides.at(0)}, nullptr,
            "Slide", "dom\\tester");
        gallery->resize(600, 400);
        gallery->show();
        QApplication::processEvents();
        // A sample without usable images would have brought up a message here.
        EXPECT_TRUE(boxes.Shown().empty());
        std::vector<std::string> captions;
        for (const auto& record : gallery->Records())
            captions.push_back(record.caption);
        EXPECT_EQ(captions, expected);
        // A record can be listed although its image does not decode, so the first picture is
        // checked as well.
        ASSERT_NE(gallery->ImageGrid->CellOf(0), nullptr);
        EXPECT_FALSE(gallery->ImageGrid->CellOf(0)->image.isNull());

        // Only the printing is skipped without the tool; the checks above have already run for
        // this sample.
        if (!testsupport::haveTool("pdftotext"))
            continue;
        // Each sample's printout under the same name: the one before goes
        // first, since a printout never replaces a file.
        const auto pdf = dir / "sample_gallery.pdf";
        std::filesystem::remove(pdf);
        Tfrm_printsetup* setup = GetPrintSetup();
        setup->GetPrinter()->setOutputFormat(QPrinter::PdfFormat);
        setup->GetPrinter()->setOutputFileName(QString::fromStdString(pdf.string()));
        // Accepts the setup as it stands. The number of pages is therefore left open, and only the
        // first ID is looked for.
        Tfrm_ImageDisplay::RunPrintSetup = [](Tfrm_printsetup&) { return true; };
        gallery->Print1Click();
        Tfrm_ImageDisplay::RunPrintSetup = [](Tfrm_printsetup& d) { return d.exec() != 0; };
        const auto text = testsupport::run({"pdftotext", pdf.string(), "-"});
        ASSERT_EQ(text.exitCode, 0) << text.err;
        EXPECT_NE(text.out.find(expected.front()), std::string::npos) << text.out;
    }
}

} // namespace database_gallery_gui_test
