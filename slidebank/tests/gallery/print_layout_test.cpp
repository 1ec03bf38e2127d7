// The print setup's rules and the image printer's arithmetic.
#include "core/gallery/print_file.h"
#include "core/gallery/print_layout.h"

#include <gtest/gtest.h>
#include <testsupport/testsupport.h>

using namespace slidebank;

namespace print_layout_test {

TEST(PrintLayout, SuggestionsForALandscapePage) {
    // 100 x 100 cells on a landscape page of 6600 x 4800 dots.
    struct Case {
        int count, maxImages, rows, columns;
    };
    const Case cases[] = {{20, 20, 4, 6},    {500, 20, 4, 6}, {100, 100, 9, 12},
                          {150, 100, 9, 12}, {7, 20, 2, 4},   {1, 20, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " images, at most " << c.maxImages);
        const PageLayout layout = SuggestLayout(c.count, c.maxImages, 100, 100, 6600, 4800);
        EXPECT_EQ(layout.rows, c.rows);
        EXPECT_EQ(layout.columns, c.columns);
    }
    EXPECT_EQ(SuggestLayout(0, 20, 100, 100, 6600, 4800).rows, 1);
    EXPECT_EQ(SuggestLayout(0, 20, 100, 100, 6600, 4800).columns, 1);
}

TEST(PrintLayout, RowsAreAcceptedWhileTheRowsAboveHoldNoMoreThanTheImages) {
    EXPECT_EQ(LimitRows(4, 3, 10), 4); // (4 - 1) x 3 = 9 <= 10
    EXPECT_EQ(LimitRows(5, 3, 10), 4);
    EXPECT_EQ(LimitRows(4, 3, 9), 4); // the fourth row stays empty
    EXPECT_EQ(PageCount(9, 4, 3), 1);
    EXPECT_EQ(LimitRows(100, 1, 0), 1);
    EXPECT_EQ(PageCount(7, 2, 2), 2);
    EXPECT_EQ(PageCount(8, 2, 2), 2);
    EXPECT_EQ(PageCount(0, 2, 2), 0);
}

TEST(PrintLayout, FitIntoThePrintableArea) {
    PrintFit wide = FitToPrintArea(1000, 500, 4500, 3000);
    EXPECT_DOUBLE_EQ(wide.scale, 4.5);
    EXPECT_EQ(wide.width, 4500);
    EXPECT_EQ(wide.height, 2250);
    PrintFit square = FitToPrintArea(1000, 1000, 4500, 3000);
    EXPECT_DOUBLE_EQ(square.scale, 3.0);
    EXPECT_EQ(square.width, 3000);
    EXPECT_EQ(square.height, 3000);
    EXPECT_EQ(ScaleLength(3, 0.5), 2);
    EXPECT_TRUE(FitsPrintArea(4500, 2250, 4500, 3000));
    EXPECT_FALSE(FitsPrintArea(4500, 4500, 4500, 3000));
    EXPECT_EQ(PrintMargin(4960), 248);
}

TEST(PrintLayout, PageBitmapAndItsMemoryLimit) {
    const PageBitmapSize withHeader = PageBitmap(100, 50, 2, 3, true);
    EXPECT_EQ(withHeader.width, 108 * 3 + 8);
    EXPECT_EQ(withHeader.height, 58 * 2 + 20 + 8);
    EXPECT_EQ(PageBitmap(100, 50, 2, 3, false).height, 58 * 2 + 8);
    // 100 x 100 cells of 1000 x 1000 pixels: 40 GB, far beyond the limit.
    EXPECT_GT(PageBitmap(1000, 1000, 100, 100, true).Bytes(), kMaxPageBitmapBytes);
    EXPECT_LT(PageBitmap(640, 480, 4, 6, true).Bytes(), kMaxPageBitmapBytes);
}

TEST(PrintLayout, HeaderFontSizeLoop) {
    // A text 100 dots wide per point of font size.
    const auto perPoint = [](int size) { return 100 * size; };
    EXPECT_EQ(HeaderFontSize(600, perPoint), 6);   // exactly the page width
    EXPECT_EQ(HeaderFontSize(450, perPoint), 4);   // down until it fits
    EXPECT_EQ(HeaderFontSize(50, perPoint), 1);    // never below 1
    EXPECT_EQ(HeaderFontSize(1200, perPoint), 10); // up to 5/6 x 1200 = 1000 exactly
    EXPECT_EQ(HeaderFontSize(1190, perPoint), 9);  // 10 would pass 991.7: one back
    EXPECT_EQ(HeaderFontSize(1250, perPoint), 10); // 1000 < 1041.7
    EXPECT_EQ(HeaderFontSize(1000, [](int) { return 0; }), 1000);
}

TEST(PrintLayout, ClosingMessage) {
    const std::string tail =
        ".\r\n\r\nIt may take considerable time for the printer to complete the print job.";
    EXPECT_EQ(PrintedMessage(1, 1),
              "1 image has been sent to the selected printer as 1 page" + tail);
    EXPECT_EQ(PrintedMessage(7, 2),
              "7 images have been sent to the selected printer as 2 pages" + tail);
    EXPECT_EQ(PrintedMessage(0, 0),
              "0 images have been sent to the selected printer as 0 pages" + tail);
    // Into a file: the same words, then where the file is.
    EXPECT_EQ(PrintedMessage(16, 1, "/home/lab/Documents/Slidebank Images (2).pdf"),
              "16 images have been sent to the selected printer as 1 page" + tail +
                  "\r\n\r\nPDF file: /home/lab/Documents/Slidebank Images (2).pdf");
}

// A printout takes the wanted name while it is free, else the first free
// numbered one beside it; a folder or a link there counts as taken.
TEST(PrintLayout, PrintoutsNeverReplaceAFile) {
    testsupport::TempDir dir;
    const std::filesystem::path wanted = dir / "Slidebank Images.pdf";
    EXPECT_EQ(slidebank::UnusedFileName(wanted), wanted);
    testsupport::writeFile(wanted, "first printout");
    EXPECT_EQ(slidebank::UnusedFileName(wanted), dir / "Slidebank Images (2).pdf");
    std::filesystem::create_directory(dir / "Slidebank Images (2).pdf");
    std::filesystem::create_symlink(dir / "nowhere", dir / "Slidebank Images (3).pdf");
    EXPECT_EQ(slidebank::UnusedFileName(wanted), dir / "Slidebank Images (4).pdf");
    EXPECT_EQ(slidebank::UnusedFileName(dir / "notes"), dir / "notes");
    testsupport::writeFile(dir / "notes", "");
    EXPECT_EQ(slidebank::UnusedFileName(dir / "notes"), dir / "notes (2)");
}

} // namespace print_layout_test
