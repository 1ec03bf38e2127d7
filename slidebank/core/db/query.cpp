/*
 * Runs one SQL text with its bound parameters and keeps the whole result in memory. Open copies
 * names and rows out of the statement, so moving the cursor and reading values no longer touch the
 * database. Both ways of running call Close first, which drops the old result but keeps the SQL
 * and parameters for another run.
 */
#include "core/db/query.h"

#include "core/db/db_error.h"
#include "core/db/sql_text.h"

namespace slidebank::db {

void Query::Open() {
    Close();
    auto st = connection_->Prepare(sql_);
    st.BindAll(params_);
    for (int i = 0; i < st.ColumnCount(); ++i)
        names_.push_back(st.ColumnName(i));
    while (st.Step()) {
        std::vector<Variant> row;
        row.reserve(names_.size());
        for (int i = 0; i < st.ColumnCount(); ++i)
            row.push_back(st.Column(i));
        rows_.push_back(std::move(row));
    }
    active_ = true;
    pos_ = 0;
}

int Query::ExecSQL() {
    Close();
    auto st = connection_->Prepare(sql_);
    st.BindAll(params_);
    return st.Execute();
}

void Query::Close() {
    active_ = false;
    names_.clear();
    rows_.clear();
    pos_ = 0;
}

// Names match without regard to ASCII case; of two columns with the same name the first is found.
int Query::FieldIndex(const std::string& name) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (SameName(names_[i], name))
            return static_cast<int>(i);
    return -1;
}

// The reference points into the kept rows and ends with the next Open, ExecSQL or Close.
const Variant& Query::FieldValue(int index) const {
    if (Eof() || index < 0 || static_cast<std::size_t>(index) >= names_.size())
        throw DbError("query has no such value");
    return rows_[pos_][static_cast<std::size_t>(index)];
}

const Variant& Query::FieldValue(const std::string& name) const {
    int i = FieldIndex(name);
    if (i < 0)
        throw DbError("query has no field '" + name + "'");
    return FieldValue(i);
}

} // namespace slidebank::db
