// Printing the grid's images to a PDF printer, judged by poppler's tools
// (page count, text, raster), and the print setup dialog's rules and its
// settings judged by Python's configparser and kept when the main window
// closes.
#include "forms/Tfrm_ImageDisplay.h"
#include "forms/Tfrm_Viewer.h"
#include "forms/Tfrm_printsetup.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinterInfo>

#include "platform/msgbox_script.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <gtest/gtest.h>
#include <testsupport/testsupport.h>

#include "testsupport/std_regex.h"

namespace image_print_gui_test {

// A grid with test images whose printout goes to a PDF in a temporary folder. The print setup is
// the shared one from GetPrintSetup, and a hook answers it in place of the dialog, so no window
// waits for input.
struct PrintFixture {
    testsupport::TempDir dir;
    Tfrm_ImageDisplay grid;
    // Members are initialised in the order of declaration, so dir has to stand above this path.
    std::filesystem::path pdf = dir / "images.pdf";
    int rows = 2;
    int columns = 2;
    int setupCalls = 0;

    PrintFixture(int count, bool captions) {
        grid.SetOptions(1, captions);
        grid.OnGetImage = [](int k, QString& caption, QImage& image) {
            caption = QString("cap%1").arg(k);
            image = QImage(60, 40, QImage::Format_RGB32);
            image.fill(QColor(40, 40, 200));
        };
        grid.resize(300, 200);
        grid.SetImages(60, 40, count);
        Tfrm_printsetup* setup = GetPrintSetup();
        // Set explicitly, so that the tests do not depend on a printer being installed. The setup
        // is shared between tests, so each fixture points it to its own file again.
        setup->GetPrinter()->setOutputFormat(QPrinter::PdfFormat);
        setup->GetPrinter()->setOutputFileName(QString::fromStdString(pdf.string()));
        // The hook reads rows and columns when it is called, so a test may change them after
        // construction. Returning true stands for an accepted dialog.
        Tfrm_ImageDisplay::RunPrintSetup = [this](Tfrm_printsetup& dialog) {
            ++setupCalls;
            dialog.rows->setValue(rows);
            dialog.cols->setValue(columns);
            return true;
        };
    }
    ~PrintFixture() {
        // The hook is static and outlives the fixture. It held this fixture's address, so the real
        // dialog call is put back before the fixture is gone.
        Tfrm_ImageDisplay::RunPrintSetup = [](Tfrm_printsetup& d) { return d.exec() != 0; };
    }

    std::string Text() { return Text(pdf); }
    std::string Text(const std::filesystem::path& file) {
        // The final dash sends the text to standard output, and -layout keeps words that share a
        // printed line together.
        auto r = testsupport::run({"pdftotext", "-layout", file.string(), "-"});
        // A fatal assertion cannot be used in a function that returns a value, so a failed tool is
        // reported and the text returned as it is.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }
    int Pages() {
        auto r = testsupport::run({"pdfinfo", pdf.string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::smatch m;
        // Without a page count in the output this gives -1, which matches no expected count,
        // instead of throwing.
        return std::regex_search(r.out, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : -1;
    }
};

TEST(ImagePrint, PagesHeaderAndCaptionsInThePdf) {
    TARVINE_REQUIRE_TOOL("pdftotext");
    TARVINE_REQUIRE_TOOL("pdfinfo");
    // Seven images at 2 x 2 per page need two pages: four on the first, three on the second.
    PrintFixture f(7, true);
    platform::MessageBoxScript boxes;
    f.grid.PrintImages("Printed By: tester");
    EXPECT_EQ(f.setupCalls, 1);
    EXPECT_EQ(f.Pages(), 2);
    const std::string text = f.Text();
    EXPECT_NE(text.find("Printed By: tester"), std::string::npos) << text;
    EXPECT_NE(text.find("Page 1 of 2"), std::string::npos) << text;
    EXPECT_NE(text.find("Page 2 of 2"), std::string::npos) << text;
    for (int k = 0; k < 7; ++k)
        EXPECT_NE(text.find("cap" + std::to_string(k)), std::string::npos) << k;
    // The second page holds images 4 to 6.
    const auto second = testsupport::run({"pdftotext", "-f", "2", "-l", "2", f.pdf.string(), "-"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    // Checks both ways: captions 4 to 6 must be on the second page and 0 to 3 must not. With
    // single digits no caption is the beginning of another.
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(second.out.find("cap" + std::to_string(k)) != std::string::npos, k >= 4) << k;
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Image Printer");
    // rfind with position 0 matches only at the start, so this compares the beginning of the
    // message and leaves the rest open.
    EXPECT_EQ(shown[0].text.rfind("7 images have been sent to the selected printer as 2 pages.", 0),
              0u);
    // The message keeps its words and ends with the file it wrote.
    EXPECT_TRUE(shown[0].text.ends_with("print job.\r\n\r\nPDF file: " + f.pdf.string()))
        << shown[0].text;

    // Captions switched off through the grid: none on the pages. The second
    // printout keeps the first and takes a free name beside it.
    const std::string first = testsupport::readFile(f.pdf);
    f.grid.ShowCaptions(false);
    f.grid.PrintImages("");
    const std::filesystem::path another = f.dir / "images (2).pdf";
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_TRUE(boxes.Shown()[1].text.ends_with("PDF file: " + another.string()))
        << boxes.Shown()[1].text;
    EXPECT_EQ(testsupport::readFile(f.pdf), first);
    // The free name is used for that one printout only. The printer keeps the wanted name, so the
    // next search starts from it again.
    EXPECT_EQ(QString::fromStdString(f.pdf.string()),
              GetPrintSetup()->GetPrinter()->outputFileName());
    const std::string plain = f.Text(another);
    EXPECT_EQ(plain.find("cap"), std::string::npos) << plain;
    // An empty header text drops the whole header line, page numbers included.
    EXPECT_EQ(plain.find("Page"), std::string::npos) << plain; // no header line
}

TEST(ImagePrint, MarkOnTheFlaggedImageInTheRaster) {
    TARVINE_REQUIRE_TOOL("pdftoppm");
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    PrintFixture f(2, false);
    // One row of two columns puts image 0 in the left half of the page and the marked image 1 in
    // the right half, which the pixel count below relies on.
    f.rows = 1;
    f.columns = 2;
    f.grid.SetImageSelected(1, true);
    platform::MessageBoxScript boxes;
    f.grid.PrintImages("");
    const auto png = f.dir / "page";
    // With -singlefile the tool writes page.png without a page number in the name, so the script
    // can be given a fixed path.
    auto r = testsupport::run(
        {"pdftoppm", "-r", "40", "-png", "-singlefile", f.pdf.string(), png.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Strongly red pixels in the left and the right half of the page.
    const auto counted = testsupport::runPython(R"(
import sys
import numpy as np
from PIL import Image
a = np.asarray(Image.open(sys.argv[1]).convert('RGB')).astype(int)
red = (a[:, :, 0] > 150) & (a[:, :, 1] < 90) & (a[:, :, 2] < 150)
half = a.shape[1] // 2
print(int(red[:, :half].sum()), int(red[:, half:].sum()))
)",
                                                {png.string() + ".png"});
    ASSERT_EQ(counted.exitCode, 0) << counted.err;
    std::istringstream in(counted.out);
    // If the script prints nothing, both stay at -1 and the checks below fail.
    int left = -1, right = -1;
    in >> left >> right;
    EXPECT_EQ(left, 0);
    EXPECT_GT(right, 20);
}

TEST(ImagePrint, MemoryLimitAndCancel) {
    PrintFixture f(4, false);
    // One row of 100 such cells is already 600,000 pixels wide before any gaps.
    f.grid.ImageWidth = 6000; // cells far too large for 100 x 100 per page
    f.grid.ImageHeight = 6000;
    f.rows = 100;
    f.columns = 100;
    platform::MessageBoxScript boxes;
    f.grid.PrintImages("x");
    auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Error");
    EXPECT_EQ(
        shown[0].text.rfind("The assigned numbers of rows and columns per page are too big", 0),
        0u);
    // The size is checked before the output file is opened, so a refused job leaves no file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(f.pdf));

    // Stands for a cancelled dialog: no further message box, and still no file. The fixture's
    // destructor replaces this hook as well.
    Tfrm_ImageDisplay::RunPrintSetup = [](Tfrm_printsetup&) { return false; };
    f.grid.PrintImages("x");
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(f.pdf));
}

// An account without a Documents folder prints into its home folder, which
// exists, rather than into a folder the PDF cannot be written to.
TEST(PrintSetup, PdfPrintoutGoesToAFolderThatExists) {
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "a printer is installed: no PDF printout is proposed";
    testsupport::TempDir home;
    // Both variables have to be set before the dialog is built, because it has its output file
    // name as soon as it is constructed. The guards outlive the dialog and then restore the
    // environment.
    testsupport::ScopedEnv env("HOME", home.path().string());
    testsupport::ScopedEnv config("XDG_CONFIG_HOME", (home / ".config").string());
    Tfrm_printsetup dialog;
    const QFileInfo target(dialog.GetPrinter()->outputFileName());
    EXPECT_EQ(target.fileName(), "Slidebank Images.pdf");
    EXPECT_TRUE(target.dir().exists()) << target.filePath().toStdString();
    EXPECT_EQ(target.absolutePath().toStdString(), home.path().string());
}

TEST(PrintSetup, LimitsPagesAndSettings) {
    TARVINE_REQUIRE_PYTHON_MODULE("configparser");
    Tfrm_printsetup dialog;
    dialog.Setup(10, 100, 100);
    EXPECT_EQ(dialog.lbl_number->text(), "10");
    // One row is accepted with whatever number of columns, as no rows stand above it, so the
    // columns can be set freely before the rows are raised.
    dialog.rows->setValue(1);
    dialog.cols->setValue(3);
    dialog.rows->setValue(4);
    EXPECT_EQ(dialog.rows->value(), 4);
    // Four full rows of 3 would already hold 12, more than the 10 images, so a fifth row is cut
    // back to 4.
    dialog.rows->setValue(5);
    EXPECT_EQ(dialog.rows->value(), 4);
    EXPECT_EQ(dialog.lbl_pages->text(), "1");
    dialog.rows->setValue(200);
    EXPECT_EQ(dialog.rows->value(), 4);

    Tfrm_printsetup fresh;
    fresh.Setup(7, 100, 100); // rows and columns 1: a suggestion, landscape
    EXPECT_EQ(fresh.GetPrinter()->pageLayout().orientation(), QPageLayout::Landscape);
    int r = 0, c = 0;
    fresh.GetLayout(r, c);
    // The suggestion has to hold all 7 images on one page.
    EXPECT_GE(r * c, 7);
    EXPECT_EQ(fresh.txtPrinterName->text(), fresh.GetPrinterName());

    testsupport::TempDir dir;
    const auto base = dir / "deep" / "folder" / "LastSession";
    // A missing file makes loading return false and leaves rows and columns alone.
    EXPECT_FALSE(fresh.LoadSettings(base));
    fresh.GetLayout(r, c);
    EXPECT_GE(r * c, 7); // unchanged
    // The folders deep and folder do not exist yet, so saving has to create them. The base path
    // has no extension; .ini is added to it.
    dialog.SaveSettings(base);
    const auto read = testsupport::runPython(R"(
import configparser, sys
p = configparser.ConfigParser()
p.read(sys.argv[1])
print(p['Print Setup']['Columns'], p['Print Setup']['Rows'])
)",
                                             {base.string() + ".ini"});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.out, "3 4\n");
    // Written by hand with a foreign section and CRLF line ends, to check that loading copes with
    // both and that saving keeps the other section.
    testsupport::writeFile(
        base.string() + ".ini",
        "[Files]\r\nSave Directory=/x\r\n[Print Setup]\r\nColumns=6\r\nRows=9\r\n");
    ASSERT_TRUE(fresh.LoadSettings(base));
    fresh.GetLayout(r, c);
    // Loaded values come back as stored: 9 rows of 6 would fail the row limit for 7 images, since
    // 8 x 6 = 48.
    EXPECT_EQ(r, 9);
    EXPECT_EQ(c, 6);
    fresh.SaveSettings(base);
    EXPECT_NE(testsupport::readFile(base.string() + ".ini").find("Save Directory=/x"),
              std::string::npos);
}

TEST(PrintSetup, SavedWhenTheMainWindowCloses) {
    testsupport::TempDir dir;
    const auto base = dir / "Slidebank" / "LastSession";
    {
        Tfrm_Viewer viewer(base);
        Tfrm_printsetup* setup = GetPrintSetup();
        // The count limits the rows: 4 x 7 = 28 is within 100, so 5 rows are accepted and not cut
        // back.
        setup->ImageCount = 100;
        setup->rows->setValue(5);
        setup->cols->setValue(7);
        // Closing the window is what writes the shared setup to the file. The block then ends the
        // viewer before the file is read.
        viewer.close();
    }
    const std::string ini = testsupport::readFile(base.string() + ".ini");
    EXPECT_NE(ini.find("[Print Setup]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Columns=7"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Rows=5"), std::string::npos) << ini;
    EXPECT_NE(ini.find("[Files]"), std::string::npos) << ini;
}

} // namespace image_print_gui_test
