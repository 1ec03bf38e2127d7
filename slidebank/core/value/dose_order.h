// The order of dose names in lists: numbers inside a name compare by their
// value, the rest without regard to case, so "EMS 50 mg/kg" comes before
// "EMS 200 mg/kg" and "0.5 mg" before "2 mg".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace slidebank {

// True when a orders before b. Names that differ only in letter case are
// equivalent; other names that read the same in numbers and text (such as
// "10 mg" and "10.0 mg") order by their characters without regard to case.
bool DoseLess(std::string_view a, std::string_view b);

// The names in dose order (stable among equivalent names).
void SortDoses(std::vector<std::string>& names);

} // namespace slidebank
