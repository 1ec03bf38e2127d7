// The bookkeeping fields the chart views read beside a parameter, found in
// either field-name layout of a measurement table.
#pragma once

#include <string>
#include <vector>

namespace slidebank {

// The record key: "ID", else "IDENTIFIER"; spelled as the table spells it,
// empty when it has neither.
std::string KeyField(const std::vector<std::string>& tableFields);

// The record name: "Name", else "NAME" (so any spelling of it); empty when
// the table has none.
std::string NameField(const std::vector<std::string>& tableFields);

// The field a bar chart labels its bars with: the record name when asked
// for, otherwise the key.
std::string BarLabelField(const std::vector<std::string>& tableFields, bool useRecordName);

} // namespace slidebank
