/*
 * Finds the measurement and setup tables that belong together by matching the active tab's caption
 * against two index-aligned lists, with a fixed pair when both lists are empty.
 */
#include "core/datasets/table_pair.h"

#include <algorithm>
#include <cctype>

namespace slidebank {

namespace {

bool sameText(const std::string& a, const std::string& b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::toupper(x) == std::toupper(y);
           });
}

// Index of the first name equal to the caption, only among the places that
// have a partner in the other list.
std::optional<std::size_t> indexOf(const std::vector<std::string>& names, std::size_t count,
                                   const std::string& caption) {
    for (std::size_t i = 0; i < count; ++i)
        if (sameText(names[i], caption))
            return i;
    return std::nullopt;
}

} // namespace

TablePair DefaultTablePair() {
    return {"VFraction", "VFractionSetup"};
}

std::optional<TablePair> ChooseTablePair(const std::vector<std::string>& dataTables,
                                         const std::vector<std::string>& setupTables,
                                         const std::string& activeTabCaption) {
    if (dataTables.empty() && setupTables.empty())
        return DefaultTablePair();
    // With three data tables and two setup tables this is 2, so the third table is never matched
    // and the index found is valid in both lists. If just one list is empty, nothing matches and
    // the result is nullopt.
    const std::size_t pairs = std::min(dataTables.size(), setupTables.size());
    std::optional<std::size_t> i = indexOf(dataTables, pairs, activeTabCaption);
    if (!i)
        i = indexOf(setupTables, pairs, activeTabCaption);
    if (!i)
        return std::nullopt;
    return TablePair{dataTables[*i], setupTables[*i]};
}

} // namespace slidebank
