// A query on an open database (the window's CreateQuery): fixed SQL text
// written by the program, with identifiers quoted through QuoteIdentifier
// and every value bound as a parameter.
#pragma once

#include "core/db/connection.h"
#include "core/value/variant.h"

#include <string>
#include <vector>

namespace slidebank::db {

class Query {
public:
    explicit Query(Connection& connection) : connection_(&connection) {}

    void SetSql(std::string sql) { sql_ = std::move(sql); }
    const std::string& Sql() const { return sql_; }
    void SetParams(std::vector<Variant> params) { params_ = std::move(params); }

    // Runs a statement that returns rows and keeps them; the cursor stands
    // on the first row.
    void Open();
    // Runs a statement without rows; number of rows changed.
    int ExecSQL();
    void Close();
    bool Active() const { return active_; }

    const std::vector<std::string>& FieldNames() const { return names_; }
    int FieldIndex(const std::string& name) const; // -1 when absent
    int RecordCount() const { return static_cast<int>(rows_.size()); }
    bool Eof() const { return pos_ >= rows_.size(); }
    void First() { pos_ = 0; }
    void Next() {
        if (pos_ < rows_.size())
            ++pos_;
    }
    const Variant& FieldValue(int index) const;
    const Variant& FieldValue(const std::string& name) const;
    const std::vector<std::vector<Variant>>& Rows() const { return rows_; }

private:
    Connection* connection_;
    std::string sql_;
    std::vector<Variant> params_;
    bool active_ = false;
    std::vector<std::string> names_;
    std::vector<std::vector<Variant>> rows_;
    std::size_t pos_ = 0;
};

} // namespace slidebank::db
