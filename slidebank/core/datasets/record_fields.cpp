/*
 * Picks bookkeeping columns out of a table's field list through FindField, an empty string meaning
 * that the table lacks the field, which callers have to check for.
 */
#include "core/datasets/record_fields.h"

#include "core/datasets/bound_sql.h"

namespace slidebank {

std::string KeyField(const std::vector<std::string>& tableFields) {
    std::string f = FindField(tableFields, "ID");
    return f.empty() ? FindField(tableFields, "IDENTIFIER") : f;
}

std::string NameField(const std::vector<std::string>& tableFields) {
    return FindField(tableFields, "Name");
}

std::string BarLabelField(const std::vector<std::string>& tableFields, bool useRecordName) {
    return useRecordName ? NameField(tableFields) : KeyField(tableFields);
}

} // namespace slidebank
