/*
 * Computes how many images go on a printed page, how large the page bitmap gets and how it is
 * scaled to the paper. The functions keep no state, so the caller carries results from one to the
 * next. Cells use the same kCellGap as the screen grid.
 */
#include "core/gallery/print_layout.h"

#include "core/gallery/grid_layout.h"

#include <algorithm>
#include <cmath>

namespace slidebank {

int PageCount(int count, int rows, int columns) {
    // Held at 1 or more so that zero rows or columns cannot divide by zero. 7 images at 2 x 3 make
    // 2 pages.
    const int perPage = std::max(1, rows * columns);
    return count / perPage + (count % perPage != 0 ? 1 : 0);
}

int LimitRows(int rows, int columns, int count) {
    // 4 rows of 3 for 7 images would put 9 cells above the last row, so one row goes; the 6 cells
    // then left above it pass.
    while (rows > 1 && static_cast<long long>(rows - 1) * columns > count)
        --rows;
    return std::max(1, rows);
}

PageLayout SuggestLayout(int count, int maxLayoutImages, int imageWidth, int imageHeight,
                         int pageWidth, int pageHeight) {
    const int n = std::min(maxLayoutImages, count);
    const double a = static_cast<double>(imageWidth + kCellGap) * pageHeight;
    const double b = static_cast<double>(imageHeight + kCellGap) * pageWidth;
    PageLayout layout;
    if (n <= 0 || a <= 0 || b <= 0)
        return layout;
    // The product of rr and cc is n and their ratio is a / b. With n = 10 and a equal to b both
    // are 3.16, cut to 3 x 3 = 9 cells; one more column makes 12, so the rows stay at 3.
    const double rr = std::sqrt(n * a / b);
    const double cc = std::sqrt(n * b / a);
    int rows = static_cast<int>(rr);
    int columns = static_cast<int>(cc);
    if (rows * columns < n && columns < cc)
        ++columns;
    if (rows * columns < n && rows < rr)
        ++rows;
    layout.rows = std::max(1, rows);
    layout.columns = std::max(1, columns);
    return layout;
}

PageBitmapSize PageBitmap(int imageWidth, int imageHeight, int rows, int columns, bool hasHeader) {
    PageBitmapSize size;
    size.width = std::int64_t{imageWidth + kCellGap} * columns + kCellGap;
    size.height =
        std::int64_t{imageHeight + kCellGap} * rows + (hasHeader ? kHeaderBand : 0) + kCellGap;
    return size;
}

int ScaleLength(int length, double scale) {
    return static_cast<int>(length * scale + 0.5);
}

bool FitsPrintArea(int printedWidth, int printedHeight, int areaWidth, int areaHeight) {
    return (printedWidth == areaWidth || printedHeight == areaHeight) &&
           printedWidth <= areaWidth && printedHeight <= areaHeight;
}

PrintFit FitToPrintArea(int bitmapWidth, int bitmapHeight, int areaWidth, int areaHeight) {
    PrintFit fit;
    if (bitmapWidth <= 0 || bitmapHeight <= 0)
        return fit;
    fit.scale = static_cast<double>(areaWidth) / bitmapWidth;
    fit.width = ScaleLength(bitmapWidth, fit.scale);
    fit.height = ScaleLength(bitmapHeight, fit.scale);
    // A 400 x 800 bitmap in a 1000 x 1000 area scales by 2.5 to a height of 2000, which is too
    // high; scaling by height instead gives 1.25 and 500 x 1000.
    if (!FitsPrintArea(fit.width, fit.height, areaWidth, areaHeight)) {
        fit.scale = static_cast<double>(areaHeight) / bitmapHeight;
        fit.width = ScaleLength(bitmapWidth, fit.scale);
        fit.height = ScaleLength(bitmapHeight, fit.scale);
    }
    return fit;
}

int PrintMargin(int pageSide) {
    return static_cast<int>(pageSide * 0.05 + 0.5);
}

namespace {

// A text that does not grow with its font (no text at all) stops here.
constexpr int kMaxHeaderFontSize = 1000;

} // namespace

int HeaderFontSize(int pageWidth, const std::function<int(int size)>& textWidth) {
    int size = 6;
    const int width = textWidth(size);
    if (width > pageWidth) {
        while (textWidth(size) > pageWidth) {
            --size;
            if (size <= 0)
                return 1;
        }
        return size;
    }
    if (width < pageWidth) {
        // If the text is 10 wide per size step and the page 150, the limit is 125: size grows to
        // 13 (130 wide), passes the limit and drops back to 12. A text exactly as wide as the page
        // skips this and keeps size 6.
        const double limit = 0.8333333333333334 * pageWidth;
        while (size < kMaxHeaderFontSize && limit > textWidth(size))
            ++size;
        if (textWidth(size) > limit)
            --size;
    }
    return size;
}

std::string PrintedMessage(int count, int pages, const std::string& file) {
    const std::string images = count == 1 ? "1 image has" : std::to_string(count) + " images have";
    const std::string sheets = pages == 1 ? "1 page" : std::to_string(pages) + " pages";
    std::string text = images + " been sent to the selected printer as " + sheets + ".\r\n\r\n" +
                       "It may take considerable time for the printer to complete the print job.";
    if (!file.empty())
        text += "\r\n\r\nPDF file: " + file;
    return text;
}

} // namespace slidebank
