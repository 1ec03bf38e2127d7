// The one builder of row filters: a condition built from field names and
// values, the names quoted, the values bound, so dataset names and
// user-typed doses ("Children's dose") never change what the statement does.
#pragma once

#include "core/value/variant.h"

#include <string>
#include <vector>

namespace slidebank::db {

// SQL text with "?" placeholders and the values bound to them, in order.
// Values never enter the text; identifiers enter it only quoted.
struct BoundSql {
    std::string text;
    std::vector<Variant> values;
    bool empty() const { return text.empty(); }
};

class RowFilter {
public:
    RowFilter() = default;

    // field = value (a null value matches null).
    static RowFilter Equals(const std::string& field, const Variant& value);
    // field equals one of the values: `"field" IN (?, ?, ...)`; no values
    // matches nothing ("1 = 0").
    static RowFilter In(const std::string& field, const std::vector<Variant>& values);
    // field <> value or field is null (rows not marked, e.g. not excluded).
    static RowFilter NotEqualOrNull(const std::string& field, const Variant& value);
    // Rows whose deleted flag is not set: field <> 'X' or field is null.
    static RowFilter NotMarked(const std::string& field);

    // Both must hold; an empty side is left out. A side that is itself a
    // combination is parenthesised, a single condition is not.
    RowFilter And(const RowFilter& other) const;
    RowFilter Or(const RowFilter& other) const;

    bool Empty() const { return sql_.empty(); }
    const std::string& Sql() const { return sql_; }
    const std::vector<Variant>& Params() const { return params_; }
    const std::vector<std::string>& FieldNames() const { return fields_; }
    BoundSql Bound() const { return {sql_, params_}; }

private:
    static RowFilter Combine(const RowFilter& a, const RowFilter& b, const char* op);

    std::string sql_;
    std::vector<Variant> params_;
    std::vector<std::string> fields_;
    bool combined_ = false;
};

// SELECT of the given columns of a table, restricted by a condition (none
// when it is empty) and ordered by orderBy (table order when it is empty).
BoundSql SelectRows(const std::string& table, const std::vector<std::string>& columns,
                    const BoundSql& condition, const std::string& orderBy);

} // namespace slidebank::db
