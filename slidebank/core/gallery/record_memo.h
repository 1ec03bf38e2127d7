// The field list of the clicked cell's record, one line per field: the
// lower-cased field name padded with dots to a common width, then the value.
#pragma once

#include "core/db/field_def.h"
#include "core/value/variant.h"

#include <functional>
#include <string>
#include <vector>

namespace slidebank {

// Fields that are binary or named "SETTINGS" (any case) are left out, and so
// is a field whose value is null. The names are padded with "." until their
// width reaches the widest name's width plus 5; textWidth measures a text in
// the memo's font. Whole numbers show as decimals, every other value as its
// text, lower-cased.
std::vector<std::string> RecordMemoLines(const db::FieldDefs& fields,
                                         const std::vector<Variant>& values,
                                         const std::function<int(const std::string&)>& textWidth);

} // namespace slidebank
