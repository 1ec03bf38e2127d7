// One table of an open database as a cursor: the table object of the
// database window and of every view. Rows come in table order (the engine's
// row id order, kept apart from the assay key fields, so renumbering keys
// never reorders a table). Changes are written by row identity, never by a
// position worked out again later.
#pragma once

#include "core/db/connection.h"
#include "core/db/field_def.h"
#include "core/db/row_filter.h"
#include "core/value/variant.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace slidebank::db {

struct IndexDef {
    std::string name;   // "PRIMARY", "MASTERLINK", "DETAILLINK", ...
    std::string fields; // field names separated by ";"
    bool primary = false;
    bool unique = false;
};

class Table {
public:
    enum class State { Inactive, Browse, Edit, Insert };

    Table(Connection& connection, std::string name);
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const std::string& TableName() const { return name_; }
    Connection& Database() const { return *connection_; }

    // Definitions used when the table is created (CreateTable): the
    // field-definition handlers fill FieldDefsToCreate.
    FieldDefs& FieldDefsToCreate() { return createFields_; }
    std::vector<IndexDef>& IndexDefs() { return indexes_; }
    void AddIndex(const std::string& name, const std::string& fields, bool primary, bool unique);
    // CREATE TABLE with the declared types and CREATE INDEX for IndexDefs.
    void CreateTable();

    // A table opened read-only refuses every change.
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool ReadOnly() const { return readOnly_ || connection_->IsReadOnly(); }

    void SetFilter(const RowFilter& filter);
    const RowFilter& Filter() const { return filter_; }

    void Open();
    // Opens with the fields already read from the schema (Connection's
    // Catalog), which must be the table's own.
    void Open(FieldDefs fields);
    void Close();
    bool Active() const { return state_ != State::Inactive; }
    State GetState() const { return state_; }
    // Re-reads the rows (after changes made by other statements); stays on
    // the same row when it still exists.
    void Refresh();

    const FieldDefs& Fields() const { return fields_; }
    int FieldIndex(const std::string& name) const; // -1 when absent
    bool HasField(const std::string& name) const { return FieldIndex(name) >= 0; }

    int RecordCount() const { return static_cast<int>(rowids_.size()); }
    // The row identity of the record at a position (0-based, table order).
    std::int64_t RowidAt(int position) const {
        return rowids_.at(static_cast<std::size_t>(position));
    }
    int RecNo() const { return pos_; } // 0-based, -1 when empty
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const { return rowids_.empty(); }
    void First();
    void Last();
    void Next();
    void Prior();
    void MoveBy(int n);
    // Goes to the first row (table order) whose field equals the value.
    bool Locate(const std::string& field, const Variant& value);
    std::int64_t CurrentRowid() const;

    const Variant& FieldValue(int index) const;
    const Variant& FieldValue(const std::string& name) const;
    std::string FieldText(const std::string& name) const;
    const std::vector<Variant>& CurrentValues() const;

    void Edit();
    void Append();
    void Insert() { Append(); }
    void SetFieldValue(const std::string& name, const Variant& value);
    // The text turned into the field's type ("12" into 12 for a number,
    // "2024-03-11 09:14:05" into a date-time); a text that is not a value of
    // that type is refused.
    void SetFieldText(const std::string& name, const std::string& text);
    void Post();
    void Cancel();
    void Delete();

    // Every row in table order without moving the cursor.
    void ForEachRow(const std::function<void(const std::vector<Variant>&)>& visit) const;

    // Data-aware controls: notifications are held back while disabled;
    // calls do not nest.
    void DisableControls() { controlsDisabled_ = true; }
    void EnableControls();
    bool ControlsDisabled() const { return controlsDisabled_; }
    void SetOnDataChange(std::function<void(Table&)> handler) { onChange_ = std::move(handler); }

private:
    void RequireActive() const;
    void RequireWritable() const;
    void LoadRowids();
    void LoadCurrent() const;
    void Moved();
    std::string SelectColumns() const;
    std::string WhereClause() const;

    Connection* connection_;
    std::string name_;
    FieldDefs createFields_;
    std::vector<IndexDef> indexes_;
    FieldDefs fields_;
    RowFilter filter_;
    bool readOnly_ = false;
    State state_ = State::Inactive;
    std::vector<std::int64_t> rowids_;
    int pos_ = -1;
    bool bof_ = true, eof_ = true;
    mutable bool loaded_ = false;
    mutable std::vector<Variant> values_;
    std::vector<bool> dirty_;
    bool controlsDisabled_ = false;
    std::function<void(Table&)> onChange_;
};

// The text form of a value for a field (as VariantToText) and back.
Variant TextToFieldValue(const FieldDef& field, const std::string& text);

} // namespace slidebank::db
