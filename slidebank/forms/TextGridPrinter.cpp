/*
 * Lays the collected columns out over pages and draws them with one painter. Titles and records
 * are gathered first; Print then measures the columns, groups them by the usable width, splits the
 * rows into pages and draws each page's heading, footers and columns. The text helpers measure
 * with the painter's current font, so each change of font must be undone before the next
 * measurement.
 */
#include "forms/TextGridPrinter.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <stdexcept>

using slidebank::GridPrintPage;

namespace {

// Draws text with its top-left corner at (x, y), as the printer canvas does.
void textOut(QPainter& painter, int x, int y, const QString& text) {
    // The painter places text by its baseline, so the ascent is added to turn the top edge into a
    // baseline.
    painter.drawText(QPoint(x, y + painter.fontMetrics().ascent()), text);
}

int textWidth(QPainter& painter, const QString& text) {
    return painter.fontMetrics().horizontalAdvance(text);
}

int textHeight(QPainter& painter, const QString& text) {
    return painter.fontMetrics().boundingRect(text).height();
}

} // namespace

void TextGridPrinter::SetColumnTitles(const std::vector<std::string>& titles) {
    slidebank::setColumnTitles(columns_, titles);
}

void TextGridPrinter::AddRecord(const std::vector<slidebank::NamedValue>& fields) {
    slidebank::addRecord(columns_, fields);
}

void TextGridPrinter::Print(QPrinter& printer, const QString& title, const QString& user,
                            const QDateTime& time) {
    QPainter painter;
    // A failed start throws before the columns are touched, so the collected records are kept.
    if (!painter.begin(&printer))
        throw std::runtime_error("The printer could not start the print job.");
    QFont font("Arial");
    font.setPointSize(7);
    painter.setFont(font);

    // One sample text sets the height for every line, so rows stay level across columns whatever
    // their texts hold.
    const int lineHeight = textHeight(painter, "SOME TEXT") + 14;
    const int halfLine = lineHeight / 2;
    const auto geometry =
        slidebank::pageGeometry(painter.device()->width(), painter.device()->height());

    // Titles are printed in bold: measured so, they never run into the next
    // column. Between columns a gap of two letters' width keeps numbers apart
    // at any printer resolution.
    QFont boldFont = font;
    boldFont.setBold(true);
    // Built for the print device, so that bold widths come out in the same units as the painter's
    // own.
    const QFontMetrics boldMetrics(boldFont, painter.device());
    slidebank::measureColumns(
        columns_,
        [&](const std::string& text) { return textWidth(painter, QString::fromStdString(text)); },
        [&](const std::string& text) {
            return boldMetrics.horizontalAdvance(QString::fromStdString(text));
        },
        textWidth(painter, "MM"));
    // Measuring comes first, because the drawing below steps from column to column by the measured
    // widths.
    const int groups = slidebank::assignColumnPages(columns_, geometry.usableWidth);
    const std::vector<GridPrintPage> pages =
        slidebank::layoutPages(columns_, groups, geometry.usableHeight, lineHeight);

    const QString printedBy = "Printed by " + user;
    const QString printedAt =
        "Printed: " + time.toString("yyyy-MM-dd") + " " + time.toString("HH:mm:ss");
    const QColor grey(140, 140, 140);
    const QColor nearBlack(10, 10, 10);
    const QColor darkGrey(50, 50, 50);
    const int w = geometry.pageWidth;
    const int h = geometry.pageHeight;
    const int n = int(pages.size());

    for (const GridPrintPage& page : pages) {
        // Starting the painter already opens the first sheet, so only pages numbered above 0 ask
        // for a new one.
        if (page.pageNumber > 0)
            printer.newPage();
        painter.setPen(grey);
        // Half of the space left over goes on each side: a title 200 wide on a page 1000 wide
        // starts at 400.
        textOut(painter, (w - textWidth(painter, title)) / 2, halfLine, title);
        const QString label = QString::fromStdString(slidebank::pageLabel(page, n));
        textOut(painter, (w - textWidth(painter, label)) / 2,
                h - textHeight(painter, label) - halfLine, label);
        textOut(painter, geometry.leftMargin, h - textHeight(painter, printedBy) - halfLine,
                printedBy);
        // Set from the right edge: the text's own width and the side margin are taken off the page
        // width.
        textOut(painter, w - textWidth(painter, printedAt) - geometry.sideMargin,
                h - textHeight(painter, printedAt) - halfLine, printedAt);

        int x = geometry.leftMargin;
        bool first = true;
        for (const slidebank::GridDataColumn* column : page.columns) {
            QFont bold = painter.font();
            const QFont plain = bold;
            bold.setBold(true);
            painter.setFont(bold);
            painter.setPen(nearBlack);
            textOut(painter, x, geometry.topMargin, QString::fromStdString(column->title));
            painter.setFont(plain);

            // Row numbers are drawn once a page, with its first column, so pages further across
            // carry them too.
            if (first) {
                QFont small = plain;
                // The product is cut to a whole number: 7 points times 0.8 is 5.6, which gives 5.
                small.setPointSize(int(plain.pointSize() * 0.8));
                painter.setFont(small);
                painter.setPen(grey);
                // The extra 10 sets the smaller numbers a little lower than the tops of the values
                // beside them.
                int y = geometry.topMargin + lineHeight + 10;
                // Rows count from 0 over the whole table, so the printed numbers start at 1 and
                // run on from page to page.
                for (int row = page.firstRow; row <= page.lastRow; ++row, y += lineHeight)
                    textOut(painter, 24, y, QString::number(row + 1));
                painter.setFont(plain);
                first = false;
            }

            painter.setPen(darkGrey);
            int y = geometry.topMargin + lineHeight;
            // A column may hold fewer values than the page has rows; its missing cells stay blank
            // while the line position still advances.
            for (int row = page.firstRow; row <= page.lastRow; ++row, y += lineHeight)
                if (row < int(column->values.size()))
                    textOut(painter, x, y, QString::fromStdString(column->values[row]));
            x += column->width;
        }
    }
    painter.end();
    // The pages refer to columns by pointer, so the list is emptied only after the last one is
    // drawn. Another print needs its titles and records again.
    columns_.clear();
}
