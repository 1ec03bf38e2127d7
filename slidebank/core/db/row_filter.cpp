/*
 * Builds SQL conditions as text with placeholders, together with the values and the field names
 * they use. The static makers give single conditions, and And and Or join them through Combine,
 * which keeps the values in the order of their question marks. The field names travel along so
 * that a table can check them against its own fields. SelectRows puts a finished condition into a
 * full SELECT.
 */
#include "core/db/row_filter.h"

#include "core/db/sql_text.h"

namespace slidebank::db {

RowFilter RowFilter::Equals(const std::string& field, const Variant& value) {
    RowFilter f;
    f.fields_.push_back(field);
    // In SQL, "= NULL" is true for no row, so null needs IS NULL, which takes no parameter.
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
    if (values.empty()) {
        f.sql_ = "1 = 0";
    } else {
        f.sql_ = QuoteIdentifier(field) + " IN (";
        for (std::size_t i = 0; i < values.size(); ++i)
            f.sql_ += i ? ", ?" : "?";
        f.sql_ += ")";
    }
    f.params_ = values;
    return f;
}

RowFilter RowFilter::NotEqualOrNull(const std::string& field, const Variant& value) {
    RowFilter f;
    f.fields_.push_back(field);
    const std::string q = QuoteIdentifier(field);
    // For a null field "<>" yields null and the row would drop out, hence the second test. The
    // parentheses belong to the text because Combine treats this as a single condition and adds
    // none.
    f.sql_ = "(" + q + " <> ? OR " + q + " IS NULL)";
    f.params_.push_back(value);
    return f;
}

RowFilter RowFilter::NotMarked(const std::string& field) {
    RowFilter f;
    f.fields_.push_back(field);
    const std::string q = QuoteIdentifier(field);
    f.sql_ = "(" + q + " <> 'X' OR " + q + " IS NULL)";
    return f;
}

RowFilter RowFilter::Combine(const RowFilter& a, const RowFilter& b, const char* op) {
    if (a.Empty())
        return b;
    if (b.Empty())
        return a;
    // AND binds tighter than OR: (a OR b).And(c) must become "(a OR b) AND c", as without the
    // parentheses it would mean a OR (b AND c).
    const auto term = [](const RowFilter& f) { return f.combined_ ? "(" + f.sql_ + ")" : f.sql_; };
    RowFilter out;
    out.combined_ = true;
    out.sql_ = term(a) + " " + op + " " + term(b);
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

BoundSql SelectRows(const std::string& table, const std::vector<std::string>& columns,
                    const BoundSql& condition, const std::string& orderBy) {
    BoundSql out;
    out.text = "SELECT ";
    for (std::size_t i = 0; i < columns.size(); ++i)
        out.text += (i ? ", " : "") + QuoteIdentifier(columns[i]);
    out.text += " FROM " + QuoteIdentifier(table);
    if (!condition.empty()) {
        out.text += " WHERE " + condition.text;
        out.values = condition.values;
    }
    out.text += " ORDER BY " + (orderBy.empty() ? std::string("rowid") : QuoteIdentifier(orderBy));
    return out;
}

} // namespace slidebank::db
