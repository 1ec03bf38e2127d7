// A row filter built from field names and values: the names are quoted, the
// values bound, so dataset names and user-typed doses ("Children's dose")
// never change what the statement does.
#pragma once

#include "core/value/variant.h"

#include <string>
#include <vector>

namespace slidebank::db {

// `"field" IN (?, ?, ...)` with `count` placeholders; "1 = 0" (no row) for
// none. The one spelling of a bound value list in a condition.
std::string InListCondition(const std::string& field, std::size_t count);

class RowFilter {
public:
    RowFilter() = default;

    // field = value (a null value matches null).
    static RowFilter Equals(const std::string& field, const Variant& value);
    // field equals one of the values; no values matches nothing.
    static RowFilter In(const std::string& field, const std::vector<Variant>& values);
    // field <> value or field is null (rows not marked, e.g. not excluded).
    static RowFilter NotEqualOrNull(const std::string& field, const Variant& value);

    // Both must hold; an empty side is left out.
    RowFilter And(const RowFilter& other) const;
    RowFilter Or(const RowFilter& other) const;

    bool Empty() const { return sql_.empty(); }
    const std::string& Sql() const { return sql_; }
    const std::vector<Variant>& Params() const { return params_; }
    const std::vector<std::string>& FieldNames() const { return fields_; }

private:
    static RowFilter Combine(const RowFilter& a, const RowFilter& b, const char* op);

    std::string sql_;
    std::vector<Variant> params_;
    std::vector<std::string> fields_;
};

} // namespace slidebank::db
