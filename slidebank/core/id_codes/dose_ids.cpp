/*
 * Answers whether a dose is still free by searching the assignments through IndexOfText.
 */
#include "core/id_codes/dose_ids.h"

#include "core/id_codes/text_case.h"

namespace slidebank::id_codes {

bool IsDoseUnused(const NameList& assignments, const std::string& dose) {
    return IndexOfText(assignments, dose) < 0;
}

} // namespace slidebank::id_codes
