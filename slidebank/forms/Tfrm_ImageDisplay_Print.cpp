// Printing every image of the grid: each page is composed at screen scale
// in one page bitmap (cells, marks), stretched onto the printer page inside
// 5 % margins; the header line and the captions are drawn on the printer
// page directly, so that text stays sharp.
#include "forms/Tfrm_ImageDisplay.h"

#include <QDateTime>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPrinter>

#include <exception>
#include <vector>

#include "core/gallery/print_file.h"
#include "core/gallery/print_layout.h"
#include "forms/Tfrm_WaitMessage.h"
#include "forms/Tfrm_printsetup.h"
#include "platform/msgbox.h"

namespace {

// Tries per image; when all of them throw, its place on the page stays blank.
constexpr int kFetchAttempts = 20;
constexpr int kPrintCaptionPointSize = 6;
const QColor kPageColour(250, 250, 250);

// A caption waiting to be drawn, positioned in pixels of the page bitmap; the coordinates are
// scaled to the printer page later.
struct ImageCaption {
    int X = 0;
    int Y = 0;
    QString Text;
};

const char* const kPrinterCaption = "Image Printer";
const char* const kSendError = "An error occurred while sending images to the selected printer.";
const char* const kMemoryLimit =
    "The assigned numbers of rows and columns per page are too big due to memory limit. \n"
    "Please change them to smaller values and try again!";

QFont PrinterFont(int pointSize) {
    QFont font("Arial");
    font.setPointSize(pointSize);
    return font;
}

} // namespace

std::function<bool(Tfrm_printsetup&)> Tfrm_ImageDisplay::RunPrintSetup =
    [](Tfrm_printsetup& dialog) { return dialog.exec() == QDialog::Accepted; };

void Tfrm_ImageDisplay::PrintImages(const QString& header) {
    Tfrm_printsetup* setup = GetPrintSetup();
    // The dialog gets the image count and sizes before it opens, and the chosen rows and columns
    // are read back afterwards. Cancelling returns before the printer is touched.
    setup->Setup(ImageCount, ImageWidth, ImageHeight);
    if (!RunPrintSetup(*setup))
        return;
    int rows = 1;
    int columns = 1;
    setup->GetLayout(rows, columns);
    const int perPage = rows * columns;
    const int pages = slidebank::PageCount(ImageCount, rows, columns);

    const bool hasHeader = !header.isEmpty();
    // With a header, a strip at the top of the bitmap stays free so that the first row does not
    // lie under the text.
    const int band = hasHeader ? slidebank::kHeaderBand : 0;
    // The time is taken once, so all pages of a printout carry the same stamp.
    const QString headerLine =
        hasHeader ? header + "    " + QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss") +
                        "    "
                  : QString();

    QPrinter* printer = setup->GetPrinter();
    Tfrm_WaitMessage* wait = GetWaitMessage();
    const slidebank::PageBitmapSize size =
        slidebank::PageBitmap(ImageWidth, ImageHeight, rows, columns, hasHeader);
    QImage page;
    // The size is checked before it is narrowed to int and allocated. A page over the limit and a
    // failed allocation both leave the image null and end in the same message.
    if (size.Bytes() <= slidebank::kMaxPageBitmapBytes)
        page = QImage(static_cast<int>(size.width), static_cast<int>(size.height),
                      QImage::Format_RGB32);
    if (page.isNull()) {
        platform::ShowMessageBox(kMemoryLimit, "Error", MB_OK);
        return;
    }

    // Into a file (the PDF printer): a file already there is kept, the
    // printout takes a free name beside it, and the closing message says
    // which.
    const QString wantedFile =
        printer->outputFormat() == QPrinter::PdfFormat ? printer->outputFileName() : QString();
    QString printFile;
    if (!wantedFile.isEmpty()) {
        printFile =
            QString::fromStdString(slidebank::UnusedFileName(wantedFile.toStdString()).string());
        // Must be set before the painter begins, because that is when the output is opened.
        printer->setOutputFileName(printFile);
    }

    QPainter paper;
    bool failed = !paper.begin(printer);
    if (!failed) {
        wait->Display(QString(kPrinterCaption), QString("Preparing images for printing."), true);
        wait->SetPosition(0);
    }
    // One slot per cell is the most a page can need. The vector is reused, and captionCount tells
    // how many entries belong to the current page.
    std::vector<ImageCaption> captions(static_cast<std::size_t>(perPage));
    const QPixmap mark = Image1->pixmap();
    int bar = 0;
    try {
        for (int p = 0; p < pages && !failed; ++p) {
            wait->Display(kPrinterCaption,
                          "Sending page " + QString::number(p + 1) + " of " +
                              QString::number(pages) + " to printer.",
                          true);
            // Integer steps: three pages move the bar to 33, 66 and 99.
            bar += 100 / pages;
            wait->SetPosition(bar);

            // The same bitmap serves all pages, so the previous page has to be wiped first.
            page.fill(kPageColour);
            QPainter canvas(&page);
            std::size_t captionCount = 0;
            int column = 0;
            int row = 0;
            // With 10 images and 6 per page, page 0 covers 0 to 5 and page 1 covers 6 to min(10,
            // 12) - 1 = 9.
            const int last = std::min(ImageCount, (p + 1) * perPage) - 1;
            for (int k = p * perPage; k <= last; ++k) {
                QString caption;
                QImage image;
                // Just an exception leads to another try; a call that returns ends the loop even
                // if it left the image null. Without OnGetImage the loop does not run.
                for (int attempt = 0; attempt < kFetchAttempts && OnGetImage; ++attempt) {
                    try {
                        OnGetImage(k, caption, image);
                        break;
                    } catch (const std::exception&) {
                        // Drops whatever the failed call may have left, so a partial picture is
                        // not printed.
                        image = QImage();
                    }
                }
                const int x = (ImageWidth + slidebank::kCellGap) * column + slidebank::kCellGap;
                const int y =
                    (ImageHeight + slidebank::kCellGap) * row + band + slidebank::kCellGap;
                // Advanced before the null check, so a missing image leaves a gap instead of
                // shifting the images after it.
                if (++column == columns) {
                    column = 0;
                    ++row;
                }
                if (image.isNull())
                    continue;
                canvas.drawImage(x, y, image);
                if (ShowImageCaptions && CaptionsVisible)
                    captions[captionCount++] = {x, y, caption};
                // Read from Selected rather than MarkList, which covers the cells in view while
                // this prints all images.
                if (k < static_cast<int>(Selected.size()) && Selected[static_cast<std::size_t>(k)])
                    canvas.drawPixmap(QRect(x, y, image.width(), image.height()), mark);
            }
            // Painting on the bitmap has to end before it is drawn onto the paper and refilled for
            // the next page.
            canvas.end();

            // Beginning the painter already opened the first page, so a new one is asked for from
            // the second page on.
            if (p > 0 && !printer->newPage()) {
                failed = true;
                break;
            }
            const int pageWidth = printer->width();
            const int pageHeight = printer->height();
            const int mx = slidebank::PrintMargin(pageWidth);
            const int my = slidebank::PrintMargin(pageHeight);
            const slidebank::PrintFit fit = slidebank::FitToPrintArea(
                page.width(), page.height(), pageWidth - 2 * mx, pageHeight - 2 * my);
            paper.drawImage(QRect(mx, my, fit.width, fit.height), page);

            if (hasHeader) {
                const QString text =
                    headerLine + "Page " + QString::number(p + 1) + " of " + QString::number(pages);
                // The callback measures the full line, page number included, with the printer's
                // own metrics, so the size is chosen for the paper and not for the screen.
                const int points = slidebank::HeaderFontSize(pageWidth, [&](int size) {
                    return QFontMetrics(PrinterFont(size), printer).horizontalAdvance(text);
                });
                paper.setFont(PrinterFont(points));
                paper.setPen(Qt::black);
                const QFontMetrics metrics(paper.font(), printer);
                const int h = metrics.height();
                // Left edge and top of the text are both one line height away from the page's
                // corner.
                paper.drawText(h, h + metrics.ascent(), text);
            }
            if (captionCount > 0) {
                paper.setFont(PrinterFont(kPrintCaptionPointSize));
                paper.setPen(QColor(255, 0, 0));
                paper.setBackgroundMode(Qt::TransparentMode);
                const QFontMetrics metrics(paper.font(), printer);
                for (std::size_t i = 0; i < captionCount; ++i) {
                    // The same margin and scale as the bitmap keep captions on their pictures: X =
                    // 200 with a scale of 2.5 and a margin of 100 lands at 600.
                    const int left = static_cast<int>(mx + captions[i].X * fit.scale);
                    const int top = static_cast<int>(my + captions[i].Y * fit.scale);
                    paper.drawText(left, top + metrics.ascent(), captions[i].Text);
                }
            }
        }
    } catch (const std::exception&) {
        failed = true;
    }
    // Reached after a failed page or an exception too, so the print job is closed in these cases
    // as well.
    if (paper.isActive())
        paper.end();
    if (!wantedFile.isEmpty())
        printer->setOutputFileName(wantedFile);
    wait->hide();
    if (failed)
        platform::ShowMessageBox(kSendError, "Image Printer Error", MB_OK | MB_ICONEXCLAMATION);
    else
        platform::ShowMessageBox(
            slidebank::PrintedMessage(ImageCount, pages,
                                      QDir::toNativeSeparators(printFile).toStdString()),
            kPrinterCaption, MB_OK);
}
