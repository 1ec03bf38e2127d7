// The current pair of measurement and setup tables that the analysis
// commands fall back on when a database has no table named exactly "DATA" or
// "SETUP": chosen from the database's recorded pairs by the table whose tab
// is active.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace slidebank {

struct TablePair {
    std::string dataTable;
    std::string setupTable;
    friend bool operator==(const TablePair&, const TablePair&) = default;
};

// The pair a database without recorded pairs works on.
TablePair DefaultTablePair();

// dataTables and setupTables are the database's index-aligned pair lists.
// The active tab's caption is looked up among the measurement tables and,
// when it is not there, among the setup tables, both without regard to case;
// the first match gives the pair. A database without pairs gives the default
// pair; a caption that names no table of a pair gives nothing.
std::optional<TablePair> ChooseTablePair(const std::vector<std::string>& dataTables,
                                         const std::vector<std::string>& setupTables,
                                         const std::string& activeTabCaption);

} // namespace slidebank
