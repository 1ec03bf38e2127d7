/*
 * Wraps the SQLite C interface in owning objects: a connection opens and configures the handle,
 * statements prepared on it bind values, step and read columns, and a transaction brackets a group
 * of changes. Failures to open, prepare, bind or step become DbError with SQLite's message. Cells
 * are read either as owned Variants or as light views for long walks, and both follow the same
 * rules on declared type and actual storage. The schema queries run through these same statements.
 */
#include "core/db/connection.h"

#include "core/db/db_error.h"
#include "core/db/sql_text.h"

#include <atomic>
#include <cstdio>
#include <sqlite3.h>

namespace slidebank::db {

namespace {

// Atomic, so that connections opened on several threads at once still get different numbers.
std::atomic<int> g_connectionCounter{0};

[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
    throw DbError(what + ": " + (db ? sqlite3_errmsg(db) : "no connection"));
}

} // namespace

// Accepts a text only when all of it is a date and time, and leaves out unchanged otherwise. The
// %n stores the characters consumed without counting as a field: "2024-01-05 10:20:30.5" yields
// six fields but n is 19 against a size of 21, so it is rejected.
bool ParseDateTime(const std::string& text, DateTime& out) {
    DateTime dt;
    int n = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &dt.year, &dt.month, &dt.day,
                    &dt.hour, &dt.minute, &dt.second, &n) != 6 ||
        static_cast<std::size_t>(n) != text.size())
        return false;
    // %2d also reads a sign, so "-5" can arrive as a minute; the tests below zero catch that.
    if (dt.month < 1 || dt.month > 12 || dt.day < 1 || dt.day > 31 || dt.hour > 23 ||
        dt.minute > 59 || dt.second > 59 || dt.hour < 0 || dt.minute < 0 || dt.second < 0)
        return false;
    out = dt;
    return true;
}

Statement::Statement(sqlite3* db, const std::string& sql) : db_(db) {
    // Only the first statement in the text is compiled, since the tail is not asked for. A failed
    // prepare leaves stmt_ null, so nothing leaks although the destructor does not run after the
    // throw.
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
        SQLITE_OK)
        Fail(db, "cannot prepare statement");
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
    // Finalizing a null statement does nothing, so the moved-from object can be destroyed without
    // finalizing the statement a second time.
    other.stmt_ = nullptr;
}

// Markers count from 1, while the column readers below count from 0. The visitor picks the SQLite
// call by the kind of value held, and SQLITE_TRANSIENT makes SQLite copy texts and blobs, so the
// value need not outlive the call.
void Statement::Bind(int i, const Variant& value) {
    struct Binder {
        sqlite3_stmt* s;
        int i;
        int operator()(std::monostate) const { return sqlite3_bind_null(s, i); }
        int operator()(bool b) const { return sqlite3_bind_int(s, i, b ? 1 : 0); }
        int operator()(std::int64_t v) const { return sqlite3_bind_int64(s, i, v); }
        int operator()(double v) const { return sqlite3_bind_double(s, i, v); }
        int operator()(const std::string& v) const {
            return sqlite3_bind_text64(s, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        int operator()(const DateTime& v) const {
            // This text dies when the operator returns, so the binding depends on SQLite taking
            // its own copy.
            const std::string t = DateTimeToText(v);
            return sqlite3_bind_text64(s, i, t.data(), t.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        int operator()(const Blob& v) const {
            return sqlite3_bind_blob64(s, i, v.data(), v.size(), SQLITE_TRANSIENT);
        }
    };
    if (std::visit(Binder{stmt_, i}, value.storage()) != SQLITE_OK)
        Fail(db_, "cannot bind value");
}

// Values go to the markers in order, the first to marker 1. Markers beyond the list keep what they
// had, which is null on a new or reset statement.
void Statement::BindAll(const std::vector<Variant>& values) {
    for (std::size_t i = 0; i < values.size(); ++i)
        Bind(static_cast<int>(i) + 1, values[i]);
}

bool Statement::Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    Fail(db_, "statement failed");
}

// Runs the statement to its end and drops any rows. SQLite counts only inserts, updates and
// deletes, so after another kind of statement the number returned is left over from an earlier
// change.
int Statement::Execute() {
    while (Step()) {
    }
    return sqlite3_changes(db_);
}

void Statement::Reset() {
    // The reset code only repeats an error that Step has already thrown, so it is ignored. A reset
    // alone keeps the old bindings, hence the separate clearing.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::ColumnCount() const {
    return sqlite3_column_count(stmt_);
}

std::string Statement::ColumnName(int i) const {
    const char* n = sqlite3_column_name(stmt_, i);
    return n ? n : "";
}

std::string Statement::ColumnDeclaredType(int i) const {
    const char* t = sqlite3_column_decltype(stmt_, i);
    return t ? t : "";
}

bool Statement::ColumnIsNull(int i) const {
    return sqlite3_column_type(stmt_, i) == SQLITE_NULL;
}

std::int64_t Statement::ColumnInt(int i) const {
    return sqlite3_column_int64(stmt_, i);
}

double Statement::ColumnDouble(int i) const {
    return sqlite3_column_double(stmt_, i);
}

std::string Statement::ColumnText(int i) const {
    // The text is fetched before its length because the fetch may convert the value, and the
    // length must be that of the converted text. Using the length also keeps zero bytes inside the
    // text.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    int n = sqlite3_column_bytes(stmt_, i);
    return p ? std::string(p, static_cast<std::size_t>(n)) : std::string();
}

// The declared type chooses the kind of Variant, but SQLite lets a cell hold something else, and
// then the stored value wins. An Integer column gives 2.5 as a double and "n/a" as text, while a
// Double column gives a stored 3 as 3.0.
Variant Statement::Column(int i, FieldType type) const {
    // Read before any accessor, because SQLite leaves the reported type undefined once a value has
    // been converted.
    const int storage = sqlite3_column_type(stmt_, i);
    if (storage == SQLITE_NULL)
        return {};
    switch (type) {
    case FieldType::Boolean:
        return Variant(sqlite3_column_int64(stmt_, i) != 0);
    case FieldType::Byte:
    case FieldType::SmallInt:
    case FieldType::Integer:
        if (storage == SQLITE_INTEGER)
            return Variant(std::int64_t(sqlite3_column_int64(stmt_, i)));
        if (storage == SQLITE_FLOAT)
            return Variant(sqlite3_column_double(stmt_, i));
        return Variant(ColumnText(i));
    case FieldType::Currency:
    case FieldType::Single:
    case FieldType::Double:
    case FieldType::Numeric:
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT)
            return Variant(sqlite3_column_double(stmt_, i));
        return Variant(ColumnText(i));
    case FieldType::DateTime: {
        std::string text = ColumnText(i);
        DateTime dt;
        // A text that is no valid date is handed on unchanged, so the reader still sees what the
        // cell holds.
        if (ParseDateTime(text, dt))
            return Variant(dt);
        return Variant(std::move(text));
    }
    case FieldType::Text:
    case FieldType::Memo:
    case FieldType::Guid:
        return Variant(ColumnText(i));
    case FieldType::Blob:
    case FieldType::Binary: {
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, i));
        int n = sqlite3_column_bytes(stmt_, i);
        return Variant(p ? Blob(p, p + n) : Blob());
    }
    }
    return {};
}

std::string_view Statement::ColumnChars(int i, FieldType type, char decimalSeparator,
                                        char (&buffer)[kValueCharsMax]) const {
    return CellChars(ColumnCell(i, type, buffer), decimalSeparator, buffer);
}

// Follows the same type rules as Column but does not copy stored texts or blobs: their views point
// into SQLite's memory and end with the next step, reset or finalize. A parsed date is written
// into buffer instead, so its view lasts only until the buffer is used again.
ValueCell Statement::ColumnCell(int i, FieldType type, char (&buffer)[kValueCharsMax]) const {
    // One look-up of the column, then the value's own accessors: a walk
    // reads millions of cells, and each column call checks the statement
    // and the connection's error state again.
    sqlite3_value* value = sqlite3_column_value(stmt_, i);
    const int storage = sqlite3_value_type(value);
    const auto bytes = [&] {
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(value));
        const int n = sqlite3_value_bytes(value);
        return p ? std::string_view(p, static_cast<std::size_t>(n)) : std::string_view();
    };
    const auto text = [](std::string_view t) {
        ValueCell cell;
        cell.text = t;
        return cell;
    };
    const auto integer = [](std::int64_t v) {
        ValueCell cell;
        cell.kind = ValueCell::Kind::Integer;
        cell.integer = v;
        return cell;
    };
    const auto real = [](double v) {
        ValueCell cell;
        cell.kind = ValueCell::Kind::Float;
        cell.real = v;
        return cell;
    };
    if (storage == SQLITE_NULL)
        return {};
    switch (type) {
    case FieldType::Boolean:
        return text(sqlite3_value_int64(value) != 0 ? "True" : "False");
    case FieldType::Byte:
    case FieldType::SmallInt:
    case FieldType::Integer:
        if (storage == SQLITE_INTEGER)
            return integer(sqlite3_value_int64(value));
        if (storage == SQLITE_FLOAT)
            return real(sqlite3_value_double(value));
        return text(bytes());
    case FieldType::Currency:
    case FieldType::Single:
    case FieldType::Double:
    case FieldType::Numeric:
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT)
            return real(sqlite3_value_double(value));
        return text(bytes());
    case FieldType::DateTime: {
        const std::string_view t = bytes();
        DateTime dt;
        // The parser needs a terminated string, hence the copy. DateTimeToChars returns the end of
        // what it wrote, and the distance from buffer is the length.
        if (ParseDateTime(std::string(t), dt))
            return text({buffer, static_cast<std::size_t>(DateTimeToChars(buffer, dt) - buffer)});
        return text(t);
    }
    case FieldType::Text:
    case FieldType::Memo:
    case FieldType::Guid:
        return text(bytes());
    case FieldType::Blob:
    case FieldType::Binary: {
        const auto* p = static_cast<const char*>(sqlite3_value_blob(value));
        const int n = sqlite3_value_bytes(value);
        return text(p ? std::string_view(p, static_cast<std::size_t>(n)) : std::string_view());
    }
    }
    return {};
}

Variant Statement::Column(int i) const {
    // SQLite reports a declared type only for a plain table column. An expression such as count(*)
    // has none, so its storage class decides and the count comes back as an integer.
    const std::string declared = ColumnDeclaredType(i);
    if (!declared.empty())
        return Column(i, FieldFromDeclared({}, declared).type);
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER:
        return Variant(std::int64_t(sqlite3_column_int64(stmt_, i)));
    case SQLITE_FLOAT:
        return Variant(sqlite3_column_double(stmt_, i));
    case SQLITE_TEXT:
        return Variant(ColumnText(i));
    case SQLITE_BLOB:
        return Column(i, FieldType::Blob);
    default:
        return {};
    }
}

namespace {

// "file:" with every byte but the unreserved ones and "/" escaped, so that
// no character of the path reads as a part of the URI.
std::string ImmutableFileUri(const std::filesystem::path& file) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    // The unsigned type keeps both hex digits in the range 0 to 15 for bytes above 0x7F too. A
    // space, 0x20, becomes "%20".
    for (const unsigned char c : std::filesystem::absolute(file).string()) {
        const bool alphanumeric =
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (alphanumeric || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += char(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0x0F];
        }
    }
    // SQLite takes an immutable file as unchanging and skips locking and change checks, so this
    // mode suits only a file that nobody writes while it is open.
    return uri + "?immutable=1";
}

} // namespace

Connection::Connection(const std::filesystem::path& file, Mode mode)
    : file_(file), readOnly_(mode == Mode::ReadOnly || mode == Mode::Immutable) {
    // SQLite then does no locking of its own on this handle, so two threads must not use one
    // connection at the same time.
    int flags = SQLITE_OPEN_NOMUTEX;
    // Only the immutable mode turns on URI names, which its parameter needs; the other modes pass
    // the plain path. The last branch creates a file that does not exist yet.
    flags |= mode == Mode::ReadOnly    ? SQLITE_OPEN_READONLY
             : mode == Mode::Immutable ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI
             : mode == Mode::ReadWrite ? SQLITE_OPEN_READWRITE
                                       : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const std::string name = mode == Mode::Immutable ? ImmutableFileUri(file) : file.string();
    // A failed open usually still hands back a handle, which carries the message and has to be
    // closed. The message is copied first because closing frees it.
    if (sqlite3_open_v2(name.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw DbError("cannot open database " + file.string() + ": " + msg);
    }
    sqlite3_extended_result_codes(db_, 1);
    // A double-quoted name is always an identifier: a misspelt field name is
    // an error, never silently a string.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // An assay file is outside input: nothing its schema carries may run
    // when the program reads or writes it. Triggers never fire, the schema
    // cannot be written behind the engine's back, and functions and virtual
    // tables with side effects are refused inside views and the schema.
    const bool guarded =
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr) == SQLITE_OK &&
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) == SQLITE_OK &&
        sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr) == SQLITE_OK;
    name_ = "TarvineDB" + std::to_string(g_connectionCounter++);
    // The destructor does not run for a constructor that throws, so the handler must close the
    // handle itself. That is why the result of the settings above is tested only here, inside the
    // try.
    try {
        if (!guarded)
            Fail(db_, "cannot guard database " + file.string());
        // Not a database at all shows on the first read of the schema.
        Exec("SELECT count(*) FROM sqlite_master");
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

Connection::~Connection() {
    // With statements still unfinalized, sqlite3_close would refuse and leave the handle open;
    // sqlite3_close_v2 puts the real close off until they are gone.
    sqlite3_close_v2(db_);
}

bool Connection::InTransaction() const {
    return sqlite3_get_autocommit(db_) == 0;
}

// Runs every statement in the text and discards rows, whereas Prepare compiles just one. The error
// text belongs to SQLite, so it is copied before being freed.
void Connection::Exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        throw DbError(msg);
    }
}

Statement Connection::Prepare(const std::string& sql) const {
    return Statement(db_, sql);
}

std::int64_t Connection::LastInsertRowid() const {
    return sqlite3_last_insert_rowid(db_);
}

int Connection::Changes() const {
    return sqlite3_changes(db_);
}

std::vector<std::string> Connection::TableNames() const {
    // An underscore is a wildcard in LIKE, so it is escaped; otherwise a table named "sqliteXdata"
    // would be hidden along with SQLite's own. The password table is left out here, though
    // HasTable still finds it.
    auto st = Prepare("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                      "'sqlite\\_%' ESCAPE '\\' AND name <> ? ORDER BY name COLLATE NOCASE");
    st.Bind(1, Variant(kPasswordTable));
    std::vector<std::string> names;
    while (st.Step())
        names.push_back(st.ColumnText(0));
    return names;
}

bool Connection::HasTable(const std::string& table) const {
    auto st = Prepare("SELECT 1 FROM sqlite_master WHERE type='table' AND name = ?");
    st.Bind(1, Variant(table));
    return st.Step();
}

// False for a virtual table, for one declared WITHOUT ROWID (wr) and for a name that is not in the
// main schema.
bool Connection::HasRowIdentity(const std::string& table) const {
    auto kind = Prepare("SELECT type = 'virtual' OR wr FROM pragma_table_list WHERE schema = "
                        "'main' AND name = ?");
    kind.Bind(1, Variant(table));
    if (!kind.Step() || kind.ColumnInt(0) != 0)
        return false;
    // A field of that name hides the row identity from every statement.
    auto shadowed =
        Prepare("SELECT 1 FROM pragma_table_info(?) WHERE name = 'rowid' COLLATE NOCASE");
    shadowed.Bind(1, Variant(table));
    return !shadowed.Step();
}

// Reads all tables and their fields in one query, one row per field. The sort keeps a table's rows
// together, so a change of name starts a new entry: a table with three fields gives three rows and
// one entry.
std::vector<Connection::TableSchema> Connection::Catalog() const {
    std::vector<TableSchema> tables;
    try {
        auto st = Prepare(
            "SELECT m.name, COALESCE(NOT (l.type = 'virtual' OR l.wr), 0), c.name, c.type, "
            "c.\"notnull\" FROM sqlite_master AS m LEFT JOIN pragma_table_list(m.name) AS l "
            "ON l.schema = 'main' LEFT JOIN pragma_table_info(m.name) AS c WHERE m.type = "
            "'table' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND m.name <> ? ORDER BY "
            "m.name COLLATE NOCASE, m.rowid, c.cid");
        st.Bind(1, Variant(kPasswordTable));
        while (st.Step()) {
            std::string name = st.ColumnText(0);
            if (tables.empty() || tables.back().name != name)
                tables.push_back({std::move(name), st.ColumnInt(1) != 0, {}});
            // The left join gives a table without listed fields a single row with a null field
            // name, so the table is kept and no field is added.
            if (!st.ColumnIsNull(2))
                tables.back().fields.push_back(
                    FieldFromDeclared(st.ColumnText(2), st.ColumnText(3), st.ColumnInt(4) != 0));
        }
    } catch (const DbError&) {
        // A virtual table whose module this engine lacks cannot list its
        // fields: every table is then asked on its own, as an open does.
        tables.clear();
        for (auto& name : TableNames()) {
            const bool rowIdentity = HasRowIdentity(name);
            tables.push_back({name, rowIdentity, rowIdentity ? Fields(name) : FieldDefs{}});
        }
        return tables;
    }
    // A field of that name hides the row identity from every statement.
    for (auto& table : tables)
        for (const auto& field : table.fields)
            if (SameName(field.name, "rowid"))
                table.rowIdentity = false;
    // Must follow the loop above, which still reads the fields. Clearing them gives the same
    // result as the fallback, which lists no fields for such tables either.
    for (auto& table : tables)
        if (!table.rowIdentity)
            table.fields.clear();
    return tables;
}

FieldDefs Connection::Fields(const std::string& table) const {
    // The table name is bound as a value, so it needs no quoting, and an unknown table simply
    // gives an empty list.
    auto st = Prepare("SELECT name, type, \"notnull\" FROM pragma_table_info(?) ORDER BY cid");
    st.Bind(1, Variant(table));
    FieldDefs defs;
    while (st.Step())
        defs.push_back(FieldFromDeclared(st.ColumnText(0), st.ColumnText(1), st.ColumnInt(2) != 0));
    return defs;
}

std::vector<std::string> Connection::IndexNames(const std::string& table) const {
    auto st = Prepare("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name = ? AND "
                      "name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name");
    st.Bind(1, Variant(table));
    std::vector<std::string> names;
    const std::string prefix = table + ".";
    while (st.Step()) {
        std::string n = st.ColumnText(0);
        // Strips the table prefix only at the very start: for table "Slides", "Slides.ByName"
        // becomes "ByName", and an index without the prefix keeps its full name.
        names.push_back(n.rfind(prefix, 0) == 0 ? n.substr(prefix.size()) : n);
    }
    return names;
}

// SQLite refuses BEGIN inside an open transaction, so a nested one becomes a savepoint. Deeper
// levels reuse the name and SQLite takes the most recent, so they must end in reverse order. BEGIN
// IMMEDIATE takes the write lock now, so a competing writer shows here and not midway through the
// changes.
Transaction::Transaction(Connection& c) : c_(c), nested_(sqlite3_get_autocommit(c.Handle()) == 0) {
    c_.Exec(nested_ ? "SAVEPOINT slidebank_nested" : "BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (done_)
        return;
    if (nested_) {
        // Rolling back to a savepoint undoes the changes but leaves it open, so it is released as
        // well. The raw calls ignore errors because Exec could throw out of a destructor.
        sqlite3_exec(c_.Handle(), "ROLLBACK TO slidebank_nested", nullptr, nullptr, nullptr);
        sqlite3_exec(c_.Handle(), "RELEASE slidebank_nested", nullptr, nullptr, nullptr);
    } else {
        sqlite3_exec(c_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Transaction::Commit() {
    // done_ is set only after this succeeds, so a failed commit is still rolled back by the
    // destructor. Releasing a savepoint merely hands its changes to the outer transaction, which
    // can still undo them.
    c_.Exec(nested_ ? "RELEASE slidebank_nested" : "COMMIT");
    done_ = true;
}

} // namespace slidebank::db
