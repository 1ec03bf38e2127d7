// The arithmetic of printing images page by page: the rows and columns the
// print setup accepts or suggests, the page count, the page bitmap, the fit
// of that bitmap into the printable area, the header font size and the
// closing message.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace slidebank {

// Pages for count images at rows x columns per page.
int PageCount(int count, int rows, int columns);

// A number of rows is accepted while the rows above the last one hold no
// more cells than there are images: (rows - 1) x columns <= count. Returns
// rows lowered until that holds (never below 1). Columns likewise, with the
// arguments swapped.
int LimitRows(int rows, int columns, int count);

struct PageLayout {
    int rows = 1;
    int columns = 1;
};

// The layout for up to maxLayoutImages of count images of width x height on
// a page of pageWidth x pageHeight dots: rows and columns in the ratio of the
// cells that fit down and across, columns bumped before rows when their
// product falls short.
PageLayout SuggestLayout(int count, int maxLayoutImages, int imageWidth, int imageHeight,
                         int pageWidth, int pageHeight);

// The page bitmap of one printed page, at screen scale: the cells, the
// header band and the margins.
struct PageBitmapSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t Bytes() const { return width * height * 4; }
};
inline constexpr int kHeaderBand = 20;
PageBitmapSize PageBitmap(int imageWidth, int imageHeight, int rows, int columns, bool hasHeader);
// Page bitmaps above this are refused with the memory-limit message: the
// allocation would not fail here, the process would be killed later.
inline constexpr std::int64_t kMaxPageBitmapBytes = std::int64_t{256} << 20;

// length x scale + 0.5, truncated.
int ScaleLength(int length, double scale);
// The printed width equals the printable width or the printed height the
// printable height, and neither exceeds its limit.
bool FitsPrintArea(int printedWidth, int printedHeight, int areaWidth, int areaHeight);

struct PrintFit {
    double scale = 0;
    int width = 0;
    int height = 0;
};
// Scales the bitmap to the printable width, or to the printable height when
// the width's scale does not fit.
PrintFit FitToPrintArea(int bitmapWidth, int bitmapHeight, int areaWidth, int areaHeight);

// 5 % of a page side, rounded (printer dots).
int PrintMargin(int pageSide);

// The header font size: from 6 down until the text fits the page width (at
// least 1); when it is narrower, up while it stays under 5/6 of the page
// width, then one back when that step made it wider. textWidth gives the
// text's width at a font size.
int HeaderFontSize(int pageWidth, const std::function<int(int size)>& textWidth);

// "7 images have been sent to the selected printer as 2 pages.\r\n\r\n...";
// a printout into a file ends with where it is ("\r\n\r\nPDF file: ...").
std::string PrintedMessage(int count, int pages, const std::string& file = {});

} // namespace slidebank
