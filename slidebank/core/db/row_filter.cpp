#include "core/db/row_filter.h"

#include "core/db/sql_text.h"

namespace slidebank::db {

std::string InListCondition(const std::string& field, std::size_t count) {
    if (count == 0)
        return "1 = 0";
    std::string sql = QuoteIdentifier(field) + " IN (";
    for (std::size_t i = 0; i < count; ++i)
        sql += i ? ", ?" : "?";
    return sql + ")";
}

RowFilter RowFilter::Equals(const std::string& field, const Variant& value) {
    RowFilter f;
    f.fields_.push_back(field);
    if (value.isNull()) {
        f.sql_ = QuoteIdentifier(field) + " IS NULL";
    } else {
        f.sql_ = QuoteIdentifier(field) + " = ?";
        f.params_.push_back(value);
    }
    return f;
}

RowFilter RowFilter::In(const std::string& field, const std::vector<Variant>& values) {
    RowFilter f;
    f.fields_.push_back(field);
    f.sql_ = InListCondition(field, values.size());
    f.params_ = values;
    return f;
}

RowFilter RowFilter::NotEqualOrNull(const std::string& field, const Variant& value) {
    RowFilter f;
    f.fields_.push_back(field);
    const std::string q = QuoteIdentifier(field);
    f.sql_ = "(" + q + " <> ? OR " + q + " IS NULL)";
    f.params_.push_back(value);
    return f;
}

RowFilter RowFilter::Combine(const RowFilter& a, const RowFilter& b, const char* op) {
    if (a.Empty())
        return b;
    if (b.Empty())
        return a;
    RowFilter out;
    out.sql_ = "(" + a.sql_ + ") " + op + " (" + b.sql_ + ")";
    out.params_ = a.params_;
    out.params_.insert(out.params_.end(), b.params_.begin(), b.params_.end());
    out.fields_ = a.fields_;
    out.fields_.insert(out.fields_.end(), b.fields_.begin(), b.fields_.end());
    return out;
}

RowFilter RowFilter::And(const RowFilter& other) const {
    return Combine(*this, other, "AND");
}

RowFilter RowFilter::Or(const RowFilter& other) const {
    return Combine(*this, other, "OR");
}

} // namespace slidebank::db
