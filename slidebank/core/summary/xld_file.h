// The summary table as ".xld" text for spreadsheets: Windows-1252, one line
// per grid row, every cell followed by a TAB, CR LF after each line, and at
// most 256 columns per file (run.xld, run001.xld, run002.xld ...).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/summary/summary_builder.h"

namespace slidebank {

inline constexpr int kXldColumnsPerFile = 256;
inline constexpr const char* kSaveSummaryCaption = "Save Summary Table";

// The files a table of colCount columns is saved to when the user chose
// `chosen`: the stem is the whole name without its last extension, so
// "run.v2.xld" gives run.v2.xld, run.v2001.xld, ...
std::vector<std::filesystem::path> XldPartNames(const std::filesystem::path& chosen, int colCount);

// The bytes of one part: rows 0 .. RowCount-1, columns of part k.
std::string XldPartText(const SummaryGrid& grid, int part);

// Writes every part; returns the number of files written, which is less
// than the parts when a file cannot be created (those before it stay).
std::size_t WriteXldFiles(const SummaryGrid& grid, const std::vector<std::filesystem::path>& parts);

} // namespace slidebank
