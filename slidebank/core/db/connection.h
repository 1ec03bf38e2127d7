// One open SQLite database: the engine connection of a database window, and
// the prepared statements that everything above it runs. Identifiers are
// quoted by the callers (QuoteIdentifier); values are always bound.
#pragma once

#include "core/db/field_def.h"
#include "core/value/value_chars.h"
#include "core/value/variant.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace slidebank::db {

// The table that keeps a database's password verifier: never listed, never
// shown as a tab, never copied as data.
inline constexpr const char* kPasswordTable = "__slidebank_password";

class Statement {
public:
    Statement(sqlite3* db, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;

    // Binds parameter i (1-based).
    void Bind(int i, const Variant& value);
    void BindAll(const std::vector<Variant>& values);
    // One step: true while a row is there.
    bool Step();
    // Runs to the end; number of rows changed.
    int Execute();
    void Reset();

    int ColumnCount() const;
    std::string ColumnName(int i) const;
    std::string ColumnDeclaredType(int i) const;
    bool ColumnIsNull(int i) const;
    std::int64_t ColumnInt(int i) const;
    double ColumnDouble(int i) const;
    std::string ColumnText(int i) const;
    // The value read as the field type says (a DATETIME text becomes a
    // DateTime, a BIT a boolean, ...).
    Variant Column(int i, FieldType type) const;
    // The value by its storage class and declared type.
    Variant Column(int i) const;
    // The text VariantToText gives of Column(i, type), without building the
    // value: numbers and dates are written into `buffer`, texts and blobs
    // are seen where the engine holds them (until the next step).
    std::string_view ColumnChars(int i, FieldType type, char decimalSeparator,
                                 char (&buffer)[kValueCharsMax]) const;
    // The cell of Column(i, type) whose text is ColumnChars': numbers as
    // they are read, dates written into `buffer`, texts and blobs seen where
    // the engine holds them (until the next step).
    ValueCell ColumnCell(int i, FieldType type, char (&buffer)[kValueCharsMax]) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class Connection {
public:
    // Immutable reads a file as it lies, without locks or journal: for a
    // look into a file some other copy of which is worked on.
    enum class Mode { ReadOnly, ReadWrite, Create, Immutable };

    // Opens the file; every connection gets the name "TarvineDB<n>" from a
    // program-wide counter.
    Connection(const std::filesystem::path& file, Mode mode);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const std::string& Name() const { return name_; }
    const std::filesystem::path& File() const { return file_; }
    bool IsReadOnly() const { return readOnly_; }
    // True inside an explicit transaction: other connections see none of
    // its changes yet.
    bool InTransaction() const;

    void Exec(const std::string& sql);
    Statement Prepare(const std::string& sql) const;
    std::int64_t LastInsertRowid() const;
    int Changes() const;

    // User tables in case-insensitive name order (the password table and
    // the engine's own tables left out).
    std::vector<std::string> TableNames() const;
    bool HasTable(const std::string& table) const;
    // True when the table's rows are reached by their rowid, as every cursor
    // walks and changes them: false for tables without rowid, virtual tables
    // and tables with a field named "rowid".
    bool HasRowIdentity(const std::string& table) const;
    FieldDefs Fields(const std::string& table) const;
    // What an open asks of every table, answered in one read of the schema:
    // the tables of TableNames in its order, each with HasRowIdentity's
    // answer and, where that is yes, its Fields.
    struct TableSchema {
        std::string name;
        bool rowIdentity = false;
        FieldDefs fields;
    };
    std::vector<TableSchema> Catalog() const;
    // The caller's names of the indexes of a table (the table part of the
    // engine name removed).
    std::vector<std::string> IndexNames(const std::string& table) const;

    sqlite3* Handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
    std::filesystem::path file_;
    std::string name_;
    bool readOnly_ = false;
};

// BEGIN IMMEDIATE ... COMMIT, rolled back when left without Commit(); inside
// a running transaction a savepoint.
class Transaction {
public:
    explicit Transaction(Connection& c);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

private:
    Connection& c_;
    bool nested_;
    bool done_ = false;
};

// "yyyy-mm-dd HH:NN:SS" to a date-time; false when the text is not one.
bool ParseDateTime(const std::string& text, DateTime& out);

} // namespace slidebank::db
