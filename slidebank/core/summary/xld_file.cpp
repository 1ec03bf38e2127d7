/*
 * Splits the summary grid by columns over one or more tab-separated files. XldPartNames gives one
 * name per block of columns, and WriteXldFiles fills the k-th name with block k from XldPartText,
 * so the names must stay in order.
 */
#include "core/summary/xld_file.h"

#include <algorithm>

#include "platform/codepage.h"
#include "textfile/text_file.h"

namespace slidebank {

std::vector<std::filesystem::path> XldPartNames(const std::filesystem::path& chosen, int colCount) {
    std::filesystem::path stem = chosen;
    stem.replace_extension();
    // Rounds up: one column more than kXldColumnsPerFile makes 2 files, and zero columns still
    // make 1.
    const int files = std::max(1, (colCount + kXldColumnsPerFile - 1) / kXldColumnsPerFile);
    std::vector<std::filesystem::path> names;
    for (int k = 0; k < files; ++k) {
        std::string suffix;
        // Part 0 keeps the plain name; part 7 gets "007" and part 12 "012".
        if (k >= 1 && k <= 9)
            suffix = "00" + std::to_string(k);
        else if (k >= 10 && k <= 99)
            suffix = "0" + std::to_string(k);
        else if (k >= 100)
            suffix = std::to_string(k);
        std::filesystem::path name = stem;
        name += suffix + ".xld";
        names.push_back(std::move(name));
    }
    return names;
}

std::string XldPartText(const SummaryGrid& grid, int part) {
    const int first = part * kXldColumnsPerFile;
    const int last = std::min(grid.ColCount(), first + kXldColumnsPerFile);
    std::string text;
    for (int row = 0; row < grid.RowCount(); ++row) {
        for (int col = first; col < last; ++col) {
            text += platform::Utf8ToCp1252(grid.Cell(col, row));
            // A tab follows every cell, the last of a row included.
            text += '\t';
        }
        text += "\r\n";
    }
    return text;
}

std::size_t WriteXldFiles(const SummaryGrid& grid,
                          const std::vector<std::filesystem::path>& parts) {
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const textfile::TextFileHandle file = textfile::CreateTextFile(parts[k].string());
        if (file == textfile::kInvalidTextFileHandle)
            return k;
        const bool written = textfile::WriteText(file, XldPartText(grid, int(k)));
        // Closed before the result is tested, so a failed write leaves no open handle. The
        // returned k is the number of parts completed before the failure.
        textfile::CloseTextFile(file);
        if (!written)
            return k;
    }
    return parts.size();
}

} // namespace slidebank
