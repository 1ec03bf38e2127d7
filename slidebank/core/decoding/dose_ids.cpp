/*
 * Looks a dose up with letter case folded, so "low" is taken once "Low" is assigned.
 */
#include "core/decoding/dose_ids.h"

#include "core/decoding/text_case.h"

namespace slidebank::decoding {

bool IsDoseUnused(const NameList& assignments, const std::string& dose) {
    return IndexOfText(assignments, dose) < 0;
}

} // namespace slidebank::decoding
