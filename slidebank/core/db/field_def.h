// Field definitions with the Jet-like declared types that the schema keeps,
// so that views can tell numbers, texts of a size, memos, date-times and
// images apart exactly as in the Access files the data came from.
#pragma once

#include <string>
#include <vector>

namespace slidebank::db {

enum class FieldType {
    Boolean,  // BIT
    Byte,     // BYTE
    SmallInt, // SMALLINT
    Integer,  // INTEGER (Jet Long Integer)
    Currency, // CURRENCY
    Single,   // SINGLE
    Double,   // DOUBLE
    Numeric,  // NUMERIC(p,s)
    DateTime, // DATETIME, stored as the text "yyyy-mm-dd HH:NN:SS"
    Text,     // TEXT(n)
    Memo,     // LONGTEXT
    Blob,     // BLOB (OLE objects: cell images)
    Binary,   // BINARY(n)
    Guid,     // GUID
};

struct FieldDef {
    std::string name;
    FieldType type = FieldType::Text;
    int size = 0; // characters of a text, bytes of a binary, precision of a numeric
    int scale = 0;
    bool required = false;
};

// "TEXT(64)", "DOUBLE", "LONGTEXT", ... Memo is LONGTEXT (Jet's own synonym)
// rather than MEMO: SQLite would give a MEMO column numeric affinity and turn
// the text "007" into the number 7.
std::string DeclaredType(const FieldDef& def);

// The field definition that a declared type stands for; unknown types map to
// the nearest class by SQLite's affinity rules.
FieldDef FieldFromDeclared(const std::string& name, const std::string& declaredType,
                           bool required = false);

bool IsNumeric(FieldType t);
bool IsWholeNumber(FieldType t);
bool IsBinary(FieldType t);
bool IsTextual(FieldType t);

using FieldDefs = std::vector<FieldDef>;

// Index of the field of that name (case-insensitive), -1 when absent.
int FindField(const FieldDefs& defs, const std::string& name);

} // namespace slidebank::db
