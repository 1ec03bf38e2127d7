/*
 * Moves a cursor over one table by means of a sorted list of rowids. Opening loads the rowids that
 * pass the filter; the values of the current record are read when first asked for and dropped by
 * each move. Edit and Append leave the Browse state, the setters change the cached values and mark
 * their fields dirty, and Post writes the marked fields and returns to Browse. Moving to another
 * record posts pending changes first, while Close, Refresh, Cancel and Delete drop them.
 */
#include "core/db/table.h"

#include "core/db/db_error.h"
#include "core/db/sql_text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>

namespace slidebank::db {

namespace {

// FieldValue returns a reference, so the null it gives for an empty table must outlive the call.
const Variant kNull;

// Empty parts are skipped: "A;;B;" gives "A" and "B".
std::vector<std::string> SplitFields(const std::string& list) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= list.size()) {
        auto end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            out.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

} // namespace

Variant TextToFieldValue(const FieldDef& field, const std::string& text) {
    auto refuse = [&]() -> Variant {
        throw DbError("'" + text + "' is not a valid value for field '" + field.name + "'");
    };
    switch (field.type) {
    case FieldType::Boolean:
        if (SameName(text, "True") || text == "1")
            return Variant(true);
        if (SameName(text, "False") || text == "0")
            return Variant(false);
        return refuse();
    case FieldType::Byte:
    case FieldType::SmallInt:
    case FieldType::Integer: {
        std::int64_t v = 0;
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        // The whole text must be a number: "12a" stops at the "a" and is refused, as are an empty
        // text and a leading blank or plus sign. The locale plays no part.
        if (ec != std::errc() || p != text.data() + text.size())
            return refuse();
        return Variant(v);
    }
    case FieldType::Currency:
    case FieldType::Single:
    case FieldType::Double:
    case FieldType::Numeric: {
        double v = 0;
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec != std::errc() || p != text.data() + text.size())
            return refuse();
        return Variant(v);
    }
    case FieldType::DateTime: {
        DateTime dt;
        if (ParseDateTime(text, dt))
            return Variant(dt);
        // A text that does not parse by itself gets a second try as a date at midnight.
        if (ParseDateTime(text + " 00:00:00", dt))
            return Variant(dt);
        return refuse();
    }
    case FieldType::Blob:
    case FieldType::Binary:
        return Variant(Blob(text.begin(), text.end()));
    case FieldType::Text:
    case FieldType::Memo:
    case FieldType::Guid:
        return Variant(text);
    }
    return Variant(text);
}

Table::Table(Connection& connection, std::string name)
    : connection_(&connection), name_(std::move(name)) {}

// Only notes the definition. CreateTable makes the indexes noted by the time it runs.
void Table::AddIndex(const std::string& name, const std::string& fields, bool primary,
                     bool unique) {
    indexes_.push_back(IndexDef{name, fields, primary, unique});
}

void Table::CreateTable() {
    if (createFields_.empty())
        throw DbError("table '" + name_ + "' has no field definitions");
    std::string sql = "CREATE TABLE " + QuoteIdentifier(name_) + " (";
    for (std::size_t i = 0; i < createFields_.size(); ++i) {
        const auto& f = createFields_[i];
        if (i)
            sql += ", ";
        sql += QuoteIdentifier(f.name) + " " + DeclaredType(f);
        if (f.required)
            sql += " NOT NULL";
    }
    sql += ")";
    // Table and indexes are made inside one transaction, and Commit is reached only when every
    // index names known fields and has been created.
    Transaction t(*connection_);
    connection_->Exec(sql);
    for (const auto& idx : indexes_) {
        std::string cols;
        for (const auto& f : SplitFields(idx.fields)) {
            if (FindField(createFields_, f) < 0)
                throw DbError("index '" + idx.name + "' names an unknown field '" + f + "'");
            cols += (cols.empty() ? "" : ", ") + QuoteIdentifier(f);
        }
        if (cols.empty())
            continue;
        // A primary index is made as a plain UNIQUE index. Its engine name carries the table name,
        // because two tables may both have an index called "PRIMARY".
        connection_->Exec(std::string("CREATE ") + (idx.unique || idx.primary ? "UNIQUE " : "") +
                          "INDEX " + QuoteIdentifier(EngineIndexName(name_, idx.name)) + " ON " +
                          QuoteIdentifier(name_) + " (" + cols + ")");
    }
    t.Commit();
}

// The names are checked before the filter is replaced, so a refused filter leaves the old one in
// force. On a closed table the check waits until Open.
void Table::SetFilter(const RowFilter& filter) {
    if (Active())
        for (const auto& f : filter.FieldNames())
            if (FindField(fields_, f) < 0)
                throw DbError("filter names an unknown field '" + f + "' of table '" + name_ + "'");
    filter_ = filter;
    if (Active())
        Refresh();
}

std::string Table::WhereClause() const {
    return filter_.Empty() ? std::string() : " WHERE " + filter_.Sql();
}

std::string Table::SelectColumns() const {
    std::string cols;
    for (std::size_t i = 0; i < fields_.size(); ++i)
        cols += (i ? ", " : "") + QuoteIdentifier(fields_[i].name);
    return cols;
}

void Table::Open() {
    if (Active())
        return;
    if (!connection_->HasTable(name_))
        throw DbError("table '" + name_ + "' does not exist");
    Open(connection_->Fields(name_));
}

void Table::Open(FieldDefs fields) {
    if (Active())
        return;
    fields_ = std::move(fields);
    for (const auto& f : filter_.FieldNames())
        if (FindField(fields_, f) < 0)
            throw DbError("filter names an unknown field '" + f + "' of table '" + name_ + "'");
    // Set after the filter check, so a refused filter leaves the table inactive.
    state_ = State::Browse;
    LoadRowids();
    First();
}

// A pending edit is lost, not posted. The name, the filter and the definitions for CreateTable
// stay.
void Table::Close() {
    state_ = State::Inactive;
    rowids_.clear();
    fields_.clear();
    values_.clear();
    loaded_ = false;
    pos_ = -1;
    bof_ = eof_ = true;
}

// Leaves pos_ as it was, possibly outside the new list, so the caller must set it next, as Open
// does through First and Refresh does itself.
void Table::LoadRowids() {
    // Unordered, the engine may read the row identities from a narrow index
    // instead of every page of the table; they are put in order here.
    auto st = connection_->Prepare("SELECT rowid FROM " + QuoteIdentifier(name_) + WhereClause());
    st.BindAll(filter_.Params());
    rowids_.clear();
    while (st.Step())
        rowids_.push_back(st.ColumnInt(0));
    if (!std::is_sorted(rowids_.begin(), rowids_.end()))
        std::sort(rowids_.begin(), rowids_.end());
    loaded_ = false;
}

// The place is kept by rowid, not by position: with rowids 3, 5, 9 and the cursor on 9, the loss
// of 5 moves it from position 2 to 1. If the record itself is gone, the cursor goes to the first
// one.
void Table::Refresh() {
    RequireActive();
    std::optional<std::int64_t> current;
    if (pos_ >= 0)
        current = rowids_[static_cast<std::size_t>(pos_)];
    state_ = State::Browse;
    LoadRowids();
    pos_ = rowids_.empty() ? -1 : 0;
    if (current)
        for (std::size_t i = 0; i < rowids_.size(); ++i)
            if (rowids_[i] == *current)
                pos_ = static_cast<int>(i);
    bof_ = eof_ = rowids_.empty();
    Moved();
}

int Table::FieldIndex(const std::string& name) const {
    return FindField(fields_, name);
}

void Table::RequireActive() const {
    if (!Active())
        throw DbError("table '" + name_ + "' is not open");
}

void Table::RequireWritable() const {
    RequireActive();
    if (ReadOnly())
        throw DbError("table '" + name_ + "' is read-only");
}

// With controls disabled only the notice is held back; the cached values must still go, or the old
// record would show at the new position.
void Table::Moved() {
    loaded_ = false;
    if (!controlsDisabled_ && onChange_)
        onChange_(*this);
}

// One notice stands for all the moves made while the controls were disabled.
void Table::EnableControls() {
    controlsDisabled_ = false;
    if (Active() && onChange_)
        onChange_(*this);
}

void Table::First() {
    RequireActive();
    if (state_ != State::Browse)
        Post();
    pos_ = rowids_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rowids_.empty();
    Moved();
}

void Table::Last() {
    RequireActive();
    if (state_ != State::Browse)
        Post();
    // The size is read after Post, which may just have added the rowid of an appended record. An
    // empty list gives -1, meaning no current record.
    pos_ = static_cast<int>(rowids_.size()) - 1;
    eof_ = true;
    bof_ = rowids_.empty();
    Moved();
}

void Table::MoveBy(int n) {
    RequireActive();
    if (state_ != State::Browse)
        Post();
    if (rowids_.empty()) {
        bof_ = eof_ = true;
        return;
    }
    const int last = static_cast<int>(rowids_.size()) - 1;
    const long target = static_cast<long>(pos_) + n;
    bof_ = eof_ = false;
    // Eof comes only from a step beyond the last record. With 3 records, Next from position 1
    // lands on 2 without Eof; one more Next stays on 2 and sets it, so a loop until Eof also
    // visits the last record.
    if (target > last) {
        pos_ = last;
        eof_ = true;
    } else if (target < 0) {
        pos_ = 0;
        bof_ = true;
    } else {
        pos_ = static_cast<int>(target);
    }
    Moved();
}

void Table::Next() {
    MoveBy(1);
}

void Table::Prior() {
    MoveBy(-1);
}

// Asks the engine for the lowest matching rowid within the filter. The search sees stored values,
// not those of a pending edit, and when it fails both the cursor and the edit stay as they were.
bool Table::Locate(const std::string& field, const Variant& value) {
    RequireActive();
    if (FieldIndex(field) < 0)
        throw DbError("table '" + name_ + "' has no field '" + field + "'");
    RowFilter match = filter_.And(RowFilter::Equals(field, value));
    auto st = connection_->Prepare("SELECT rowid FROM " + QuoteIdentifier(name_) + " WHERE " +
                                   match.Sql() + " ORDER BY rowid LIMIT 1");
    st.BindAll(match.Params());
    if (!st.Step())
        return false;
    const std::int64_t id = st.ColumnInt(0);
    // The record must also be in the loaded list; one added elsewhere since loading is not found
    // until Refresh.
    for (std::size_t i = 0; i < rowids_.size(); ++i)
        if (rowids_[i] == id) {
            // Post can only append to the list, so index i still names the same record afterwards.
            if (state_ != State::Browse)
                Post();
            pos_ = static_cast<int>(i);
            bof_ = eof_ = false;
            Moved();
            return true;
        }
    return false;
}

// During an Append this is still the record that was current before it, since pos_ moves only in
// Post.
std::int64_t Table::CurrentRowid() const {
    RequireActive();
    if (pos_ < 0)
        throw DbError("table '" + name_ + "' has no current record");
    return rowids_[static_cast<std::size_t>(pos_)];
}

// While a record is edited, values_ holds the unsaved changes and loaded_ must stay true, or this
// would read the stored values over them. A record that no longer exists reads as all nulls.
void Table::LoadCurrent() const {
    if (loaded_)
        return;
    values_.assign(fields_.size(), Variant());
    if (pos_ >= 0 && state_ != State::Insert) {
        auto st = connection_->Prepare("SELECT " + SelectColumns() + " FROM " +
                                       QuoteIdentifier(name_) + " WHERE rowid = ?");
        st.Bind(1, Variant(rowids_[static_cast<std::size_t>(pos_)]));
        if (st.Step())
            for (std::size_t i = 0; i < fields_.size(); ++i)
                values_[i] = st.Column(static_cast<int>(i), fields_[i].type);
    }
    loaded_ = true;
}

const std::vector<Variant>& Table::CurrentValues() const {
    RequireActive();
    LoadCurrent();
    return values_;
}

const Variant& Table::FieldValue(int index) const {
    RequireActive();
    if (index < 0 || static_cast<std::size_t>(index) >= fields_.size())
        throw DbError("field index out of range in table '" + name_ + "'");
    LoadCurrent();
    return values_[static_cast<std::size_t>(index)];
}

const Variant& Table::FieldValue(const std::string& name) const {
    int i = FieldIndex(name);
    if (i < 0)
        throw DbError("table '" + name_ + "' has no field '" + name + "'");
    // An empty table reads as null instead of failing. An Append into it also has pos_ at -1, but
    // its state is Insert, so its pending values are returned.
    if (pos_ < 0 && state_ == State::Browse)
        return kNull;
    return FieldValue(i);
}

std::string Table::FieldText(const std::string& name) const {
    return VariantToText(FieldValue(name));
}

void Table::Edit() {
    RequireWritable();
    // A second Edit keeps the marks made so far, and an Edit during Append does not turn the
    // insert into an update.
    if (state_ != State::Browse)
        return;
    if (pos_ < 0)
        throw DbError("table '" + name_ + "' has no record to edit");
    LoadCurrent();
    dirty_.assign(fields_.size(), false);
    state_ = State::Edit;
}

// Nothing is written yet. Fields never set stay unmarked and are left out of the INSERT, so the
// engine fills in their defaults.
void Table::Append() {
    RequireWritable();
    if (state_ != State::Browse)
        Post();
    values_.assign(fields_.size(), Variant());
    loaded_ = true;
    dirty_.assign(fields_.size(), false);
    state_ = State::Insert;
}

void Table::SetFieldValue(const std::string& name, const Variant& value) {
    if (state_ != State::Edit && state_ != State::Insert)
        throw DbError("table '" + name_ + "' is not in edit or insert state");
    int i = FieldIndex(name);
    if (i < 0)
        throw DbError("table '" + name_ + "' has no field '" + name + "'");
    values_[static_cast<std::size_t>(i)] = value;
    dirty_[static_cast<std::size_t>(i)] = true;
}

void Table::SetFieldText(const std::string& name, const std::string& text) {
    int i = FieldIndex(name);
    if (i < 0)
        throw DbError("table '" + name_ + "' has no field '" + name + "'");
    // The text is converted first, so a refused one leaves the field and its mark unchanged.
    SetFieldValue(name, TextToFieldValue(fields_[static_cast<std::size_t>(i)], text));
}

void Table::Post() {
    if (state_ == State::Browse || state_ == State::Inactive)
        return;
    std::string cols, marks;
    std::vector<Variant> params;
    // Only marked fields are written. With A and C marked, an insert gets the columns "A", "C"
    // with the marks ?, ? and an edit gets "A" = ?, "C" = ?; the values follow in the same order.
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (!dirty_[i])
            continue;
        if (state_ == State::Insert) {
            cols += (cols.empty() ? "" : ", ") + QuoteIdentifier(fields_[i].name);
            marks += marks.empty() ? "?" : ", ?";
        } else {
            cols += (cols.empty() ? "" : ", ") + QuoteIdentifier(fields_[i].name) + " = ?";
        }
        params.push_back(values_[i]);
    }
    const State was = state_;
    try {
        if (was == State::Insert) {
            // SQLite accepts no empty column list, so a record without any set field needs DEFAULT
            // VALUES.
            auto st = connection_->Prepare(
                cols.empty() ? "INSERT INTO " + QuoteIdentifier(name_) + " DEFAULT VALUES"
                             : "INSERT INTO " + QuoteIdentifier(name_) + " (" + cols +
                                   ") VALUES (" + marks + ")");
            st.BindAll(params);
            st.Execute();
            // The new record joins the end of the list whether or not it passes the filter; the
            // next load of the rowids applies filter and order.
            rowids_.push_back(connection_->LastInsertRowid());
            pos_ = static_cast<int>(rowids_.size()) - 1;
        } else if (!cols.empty()) {
            auto st = connection_->Prepare("UPDATE " + QuoteIdentifier(name_) + " SET " + cols +
                                           " WHERE rowid = ?");
            // The rowid comes last because its placeholder stands in the WHERE part, after those
            // of the fields.
            params.emplace_back(rowids_[static_cast<std::size_t>(pos_)]);
            st.BindAll(params);
            if (st.Execute() != 1)
                throw DbError("record of table '" + name_ + "' no longer exists");
        }
    } catch (...) {
        // After a failed write the table is back in Browse with the changes dropped, so later
        // moves do not try the same write again.
        Cancel();
        throw;
    }
    // The state must change before Moved: a change handler that moves the cursor would otherwise
    // post the record again.
    state_ = State::Browse;
    bof_ = eof_ = false;
    Moved();
}

// pos_ was not touched by Edit or Append, so the cursor is back on the earlier record. No change
// notice is sent.
void Table::Cancel() {
    if (state_ == State::Edit || state_ == State::Insert)
        state_ = State::Browse;
    loaded_ = false;
}

void Table::Delete() {
    RequireWritable();
    // A pending Append is dropped first, and the record deleted is the one the cursor stood on
    // before it.
    Cancel();
    const std::int64_t id = CurrentRowid();
    auto st = connection_->Prepare("DELETE FROM " + QuoteIdentifier(name_) + " WHERE rowid = ?");
    st.Bind(1, Variant(id));
    st.Execute();
    rowids_.erase(rowids_.begin() + pos_);
    // The following record slides into the freed position. Only deleting the last one moves the
    // cursor back, from 2 to 1 of three records, or to -1 when none is left.
    if (pos_ >= static_cast<int>(rowids_.size()))
        pos_ = static_cast<int>(rowids_.size()) - 1;
    bof_ = eof_ = rowids_.empty();
    Moved();
}

// Reads straight from the engine in rowid order without moving the cursor, so pending changes are
// not seen. One vector is reused for all rows, so the visitor must copy what it wants to keep.
void Table::ForEachRow(const std::function<void(const std::vector<Variant>&)>& visit) const {
    RequireActive();
    auto st = connection_->Prepare("SELECT " + SelectColumns() + " FROM " + QuoteIdentifier(name_) +
                                   WhereClause() + " ORDER BY rowid");
    st.BindAll(filter_.Params());
    std::vector<Variant> row(fields_.size());
    while (st.Step()) {
        for (std::size_t i = 0; i < fields_.size(); ++i)
            row[i] = st.Column(static_cast<int>(i), fields_[i].type);
        visit(row);
    }
}

} // namespace slidebank::db
