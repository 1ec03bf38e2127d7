// The decoder's two lists, shared by its dialogs: the coded names (slides,
// samples, individuals ... to decode) and, index-aligned with them, their
// assignments: "Unassigned" or the dose ID (or decoded name) given.
#pragma once

#include <string>
#include <vector>

namespace slidebank::id_codes {

inline constexpr const char* kUnassigned = "Unassigned";

using NameList = std::vector<std::string>;

// True when no assignment equals the dose text without regard to case. The
// decoder's grid and the decoded dose list both fold case, so two doses that
// differ only in case would merge there: such a dose counts as used.
bool IsDoseUnused(const NameList& assignments, const std::string& dose);

} // namespace slidebank::id_codes
