/*
 * Prints record grids to PDF files and checks them by reading the PDFs back through the pdfinfo
 * and pdftotext command-line tools. A test sets column titles, adds its records if it has any, and
 * calls Print with a fixed time on a QPrinter that writes into a temporary directory; the helpers
 * then turn pages into counts, text and sets of row numbers. Where the layout depends on font
 * metrics, the expected values are worked out from the first page instead of being written down.
 * The last test works with word boxes instead of text, as it is about distances on the paper.
 */
#include "forms/TextGridPrinter.h"

#include "testsupport/testsupport.h"

#include <QPageSize>
#include <QPrinter>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <sstream>

using slidebank::DateTime;
using slidebank::Variant;
using testsupport::run;

namespace text_grid_printer_pdf_test {

// The page size is set to A4 here so that the number of rows and columns on a page does not follow
// the machine's default. The printer goes back in a unique_ptr because a QPrinter cannot be copied
// or moved.
std::unique_ptr<QPrinter> pdfPrinter(const std::filesystem::path& file) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(file.string()));
    printer->setPageSize(QPageSize(QPageSize::A4));
    return printer;
}

// Reads the pdfinfo output word by word until the key "Pages:" and takes the number after it.
int pageCount(const std::filesystem::path& pdf) {
    const auto info = run({"pdfinfo", pdf.string()});
    std::istringstream lines(info.out);
    for (std::string key; lines >> key;) {
        if (key == "Pages:") {
            int n = 0;
            lines >> n;
            return n;
        }
    }
    // The function returns a value, so a fatal ASSERT cannot be used here. The failure is recorded
    // and 0 returned, and the callers assert on the count before they divide or loop with it.
    ADD_FAILURE() << "no page count: " << info.out << info.err;
    return 0;
}

// Pages count from 1. Giving the same number as first and last page limits the text to that page,
// and the final "-" sends it to standard output instead of a file.
std::string pageText(const std::filesystem::path& pdf, int page) {
    const auto p = std::to_string(page);
    return run({"pdftotext", "-f", p, "-l", p, pdf.string(), "-"}).out;
}

// The free-standing numbers on a page once its page label is taken out: the
// row numbers printed at the left edge.
std::set<int> rowNumbers(std::string text, const std::string& label) {
    // The label holds numbers of its own: "Page 1 of 9 [R1, C1]" would add 1 and 9 to the row
    // numbers. Its first occurrence is taken out, and a label that is not found leaves the text as
    // it is.
    const auto at = text.find(label);
    if (at != std::string::npos)
        text.erase(at, label.size());
    // A set, so a number printed twice counts once, such as a row number and an equal ID beside
    // it.
    std::set<int> numbers;
    std::istringstream words(text);
    // Words made wholly of digits count. "2026-12-13" and "cell-r001-cA" hold digits but are
    // skipped. The unsigned char parameter is needed because isdigit is undefined for negative
    // values, which bytes of UTF-8 text can be.
    for (std::string w; words >> w;)
        if (std::all_of(w.begin(), w.end(), [](unsigned char ch) { return std::isdigit(ch); }))
            numbers.insert(std::stoi(w));
    return numbers;
}

// A fixed time makes the footer predictable. The 5 seconds also show that the time is padded, as
// "14:30:05".
const QDateTime printTime(QDate(2026, 12, 13), QTime(14, 30, 5));

TEST(TextGridPrinterPdf, OnePageCarriesTitleFooterValuesAndDates) {
    TARVINE_REQUIRE_TOOL("pdftotext");
    testsupport::TempDir dir;
    const auto pdf = dir / "table.pdf";
    TextGridPrinter printer;
    // No record has a value for "NoSuchField", yet its title must still be printed.
    printer.SetColumnTitles({"ID", "Start_DateTime", "Study_ID", "NoSuchField"});
    printer.AddRecord({{"ID", Variant(1)},
                       {"Start_DateTime", Variant(DateTime{2004, 3, 12, 9, 5, 0})},
                       {"Study_ID", Variant("STUDY-ALPHA")}});
    // This record has a null date as well as the missing field, and must print its other values
    // all the same.
    printer.AddRecord(
        {{"ID", Variant(2)}, {"Start_DateTime", Variant()}, {"Study_ID", Variant("STUDY-BETA")}});
    auto qprinter = pdfPrinter(pdf);
    printer.Print(*qprinter, "SESSION_RECORD Table", "LABDOMAIN\\alice", printTime);
    // Print leaves the printer without columns, so it must be filled again before another grid is
    // printed.
    EXPECT_TRUE(printer.columns().empty());

    ASSERT_EQ(pageCount(pdf), 1);
    const std::string text = pageText(pdf, 1);
    for (const char* expected :
         {"SESSION_RECORD Table", "Page 1 of 1 [R1, C1]", "Printed by LABDOMAIN\\alice",
          "Printed: 2026-12-13 14:30:05", "Start_DateTime", "NoSuchField", "2004-03-12 09:05:00",
          "STUDY-ALPHA", "STUDY-BETA"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    // Row numbers 1 and 2 and the IDs 1 and 2 fall together in the set. Dates and times have
    // dashes or colons and do not count, so a third number would mean stray output.
    EXPECT_EQ(rowNumbers(text, "Page 1 of 1 [R1, C1]"), (std::set<int>{1, 2}))
        << "row numbers and IDs are the only free numbers";
}

// Titles alone are not enough to print: without a record, neither the table title nor a page label
// may appear.
TEST(TextGridPrinterPdf, NoRecordsPrintNoPageContent) {
    TARVINE_REQUIRE_TOOL("pdftotext");
    testsupport::TempDir dir;
    const auto pdf = dir / "empty.pdf";
    TextGridPrinter printer;
    printer.SetColumnTitles({"A", "B", "C"});
    auto qprinter = pdfPrinter(pdf);
    printer.Print(*qprinter, "EMPTY Table", "D\\u", printTime);
    // Read without a page range, so the check covers whatever pages the PDF has. How many there
    // are is left open.
    const std::string text = run({"pdftotext", pdf.string(), "-"}).out;
    EXPECT_EQ(text.find("EMPTY Table"), std::string::npos);
    EXPECT_EQ(text.find("Page"), std::string::npos);
}

// Pages run across the column groups first and then down to the next band of rows. Suppose 60 rows
// fit on a page and there are 9 pages: that makes 3 bands of 3 groups, and page 5 is "[R2, C2]"
// with rows 61 to 120.
TEST(TextGridPrinterPdf, BandsDownAndColumnGroupsAcross) {
    TARVINE_REQUIRE_TOOL("pdftotext");
    TARVINE_REQUIRE_TOOL("pdfinfo");
    testsupport::TempDir dir;
    const auto pdf = dir / "wide.pdf";
    const int rows = 150;
    const int columnCount = 14;
    std::vector<std::string> titles;
    for (int c = 0; c < columnCount; ++c)
        titles.push_back("Column_Title_" + std::string(1, char('A' + c)));
    TextGridPrinter printer;
    printer.SetColumnTitles(titles);
    for (int r = 0; r < rows; ++r) {
        std::vector<slidebank::NamedValue> record;
        for (int c = 0; c < columnCount; ++c) {
            char value[64];
            // The padding makes the columns wide enough that 14 of them need more than one page
            // width. The text is 35 characters long and fits the buffer. Row and column are part
            // of the value, so a cell found on a page can be told from the others.
            std::snprintf(value, sizeof value, "cell-r%03d-c%c-with-some-padding-text", r + 1,
                          'A' + c);
            record.push_back({titles[c], Variant(std::string(value))});
        }
        printer.AddRecord(record);
    }
    auto qprinter = pdfPrinter(pdf);
    printer.Print(*qprinter, "DATA Table", "D\\u", printTime);

    const int n = pageCount(pdf);
    ASSERT_GE(n, 4);
    const std::string first = pageText(pdf, 1);
    // The page total is not checked yet, so only the bracket is taken out. The 1 and the total of
    // "Page 1 of 9" stay in the set, where they do no harm as long as the total is not above the
    // rows of a page.
    const std::set<int> firstRows = rowNumbers(first, "[R1, C1]");
    ASSERT_FALSE(firstRows.empty());
    // The highest row number on page 1 is the page's capacity. With the size check after it, which
    // would notice a gap or a stray larger number, this stands for rows 1 to R.
    const int perPage = *firstRows.rbegin();
    ASSERT_EQ(firstRows.size(), std::size_t(perPage)) << "rows 1..R on the first page";
    // Rounds up, so a partly filled last band counts: 150 rows at 60 a page give 209 / 60 = 3.
    const int bands = (rows + perPage - 1) / perPage;
    // Each band must have the same number of column groups, or the division below would give a
    // wrong page grid.
    ASSERT_EQ(n % bands, 0);
    const int groups = n / bands;
    ASSERT_GE(groups, 2) << "the columns need more than one page width";
    ASSERT_GE(bands, 2);

    std::set<std::string> titlesSeen;
    for (int p = 1; p <= n; ++p) {
        // With 3 groups, page 5 has band 4 / 3 = 1 and group 4 % 3 = 1, both counted from 0, while
        // the label counts from 1.
        const int band = (p - 1) / groups;
        const int group = (p - 1) % groups;
        const std::string label = "Page " + std::to_string(p) + " of " + std::to_string(n) + " [R" +
                                  std::to_string(band + 1) + ", C" + std::to_string(group + 1) +
                                  "]";
        const std::string text = pageText(pdf, p);
        ASSERT_NE(text.find(label), std::string::npos) << label << "\n" << text;
        EXPECT_NE(text.find("DATA Table"), std::string::npos);
        const int firstRow = band * perPage + 1;
        // The last band stops at the last record: with 60 rows a page, rows 121 to 150 and not to
        // 180.
        const int lastRow = std::min(rows, firstRow + perPage - 1);
        std::set<int> expected;
        for (int r = firstRow; r <= lastRow; ++r)
            expected.insert(r);
        EXPECT_EQ(rowNumbers(text, label), expected) << "page " << p;
        char firstCell[24], lastCell[24];
        // The prefix ends before the column letter, because which columns a page holds is not
        // known here. Finding it shows that the band's edge rows have their values and not just
        // their row numbers.
        std::snprintf(firstCell, sizeof firstCell, "cell-r%03d-", firstRow);
        std::snprintf(lastCell, sizeof lastCell, "cell-r%03d-", lastRow);
        EXPECT_NE(text.find(firstCell), std::string::npos) << "page " << p;
        EXPECT_NE(text.find(lastCell), std::string::npos) << "page " << p;
        for (int c = 0; c < columnCount; ++c) {
            if (text.find(titles[c]) == std::string::npos)
                continue;
            titlesSeen.insert(titles[c]);
            if (band == 0 && group == 0) {
                EXPECT_LT(c, columnCount - 1) << "the last column is not in the first group";
            }
        }
    }
    EXPECT_EQ(titlesSeen.size(), std::size_t(columnCount)) << "every column printed somewhere";
    // Page number `groups` is the last page of the first band, so the last column must be there.
    EXPECT_NE(pageText(pdf, groups).find(titles.back()), std::string::npos)
        << "the last column is printed in the last group";
}

// pdftotext -bbox gives every printed word's box: no column title overlaps
// the next one, and between a value and its right-hand neighbour stays a
// clear gap, even where titles are wider than every value and numbers fill
// their columns.
TEST(TextGridPrinterPdf, HeadersAndNumbersKeepApart) {
    TARVINE_REQUIRE_TOOL("pdftotext");
    testsupport::TempDir dir;
    const auto pdf = dir / "narrow.pdf";
    // The titles have no blanks, because pdftotext boxes each blank-separated run by itself and
    // the search below needs a whole title as one word.
    const std::vector<std::string> titles = {"ID", "Head_DNA_WWWWWW", "Tail_DNA_MMMMMM", "N",
                                             "Olive_TM"};
    TextGridPrinter printer;
    printer.SetColumnTitles(titles);
    // Both large numbers have fractions that a double holds exactly (.125 and .5), so their
    // printed text can be searched for digit by digit.
    printer.AddRecord({{"ID", Variant(1)},
                       {"Head_DNA_WWWWWW", Variant(1)},
                       {"Tail_DNA_MMMMMM", Variant(2)},
                       {"N", Variant(123456789.125)},
                       {"Olive_TM", Variant(987654321.5)}});
    auto qprinter = pdfPrinter(pdf);
    printer.Print(*qprinter, "DATA Table", "LABDOMAIN\\alice", printTime);

    const auto bbox = run({"pdftotext", "-bbox", pdf.string(), "-"});
    ASSERT_EQ(bbox.exitCode, 0) << bbox.err;
    // <word xMin="…" yMin="…" xMax="…" yMax="…">text</word>
    struct Word {
        double xMin, xMax, yMin;
        std::string text;
    };
    std::vector<Word> words;
    std::istringstream lines(bbox.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("<word") == std::string::npos)
            continue;
        // Finds name=" and steps over it: for xMin that is 4 + 2 characters. stod then reads up to
        // the closing quote.
        auto attribute = [&](const char* name) {
            const auto at = line.find(std::string(name) + "=\"") + std::strlen(name) + 2;
            return std::stod(line.substr(at));
        };
        // The first ">" closes the opening tag, as the attributes before it are plain numbers.
        const auto open = line.find('>') + 1;
        words.push_back({attribute("xMin"), attribute("xMax"), attribute("yMin"),
                         line.substr(open, line.find("</word>") - open)});
    }
    // Compares whole words, so "N" is not found inside a longer title. The pointer goes into
    // `words`, which must not grow any more once it is used.
    auto find = [&](const std::string& text) -> const Word* {
        for (const Word& w : words)
            if (w.text == text)
                return &w;
        return nullptr;
    };
    // Two letters of 7-point text, in points: what "apart" means here.
    constexpr double kGap = 3.0;
    for (std::size_t i = 0; i + 1 < titles.size(); ++i) {
        const Word* left = find(titles[i]);
        const Word* right = find(titles[i + 1]);
        ASSERT_TRUE(left && right) << titles[i] << " " << titles[i + 1] << "\n" << bbox.out;
        // Exact comparison of doubles works here, because equal positions are printed with the
        // same digits and parsed the same way.
        EXPECT_EQ(left->yMin, right->yMin) << "titles share their line";
        EXPECT_GE(right->xMin - left->xMax, kGap) << titles[i] << " runs into " << titles[i + 1];
    }
    const Word* n = find("123456789.125");
    const Word* olive = find("987654321.5");
    ASSERT_TRUE(n && olive) << bbox.out;
    EXPECT_GE(olive->xMin - n->xMax, kGap) << "numbers touch";
}

} // namespace text_grid_printer_pdf_test
