#include "core/db/field_def.h"

#include "core/db/sql_text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace slidebank::db {

std::string DeclaredType(const FieldDef& def) {
    switch (def.type) {
    case FieldType::Boolean:
        return "BIT";
    case FieldType::Byte:
        return "BYTE";
    case FieldType::SmallInt:
        return "SMALLINT";
    case FieldType::Integer:
        return "INTEGER";
    case FieldType::Currency:
        return "CURRENCY";
    case FieldType::Single:
        return "SINGLE";
    case FieldType::Double:
        return "DOUBLE";
    case FieldType::Numeric:
        return "NUMERIC(" + std::to_string(def.size) + "," + std::to_string(def.scale) + ")";
    case FieldType::DateTime:
        return "DATETIME";
    case FieldType::Text:
        return "TEXT(" + std::to_string(def.size > 0 ? def.size : 255) + ")";
    case FieldType::Memo:
        return "LONGTEXT";
    case FieldType::Blob:
        return "BLOB";
    case FieldType::Binary:
        return "BINARY(" + std::to_string(def.size) + ")";
    case FieldType::Guid:
        return "GUID";
    }
    return "TEXT(255)";
}

namespace {

std::string Upper(std::string s) {
    for (auto& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The numbers in "NAME(a,b)".
void SizeOf(const std::string& declared, int& size, int& scale) {
    auto open = declared.find('(');
    if (open == std::string::npos)
        return;
    size = std::atoi(declared.c_str() + open + 1);
    auto comma = declared.find(',', open);
    if (comma != std::string::npos)
        scale = std::atoi(declared.c_str() + comma + 1);
}

} // namespace

FieldDef FieldFromDeclared(const std::string& name, const std::string& declaredType,
                           bool required) {
    FieldDef def;
    def.name = name;
    def.required = required;
    const std::string t = Upper(declaredType);
    const std::string head = t.substr(0, t.find('('));
    SizeOf(t, def.size, def.scale);
    if (head == "BIT" || head == "BOOLEAN" || head == "YESNO")
        def.type = FieldType::Boolean;
    else if (head == "BYTE" || head == "TINYINT")
        def.type = FieldType::Byte;
    else if (head == "SMALLINT" || head == "SHORT")
        def.type = FieldType::SmallInt;
    else if (head == "CURRENCY" || head == "MONEY")
        def.type = FieldType::Currency;
    else if (head == "SINGLE")
        def.type = FieldType::Single;
    else if (head == "DOUBLE" || head == "FLOAT" || head == "REAL")
        def.type = FieldType::Double;
    else if (head == "NUMERIC" || head == "DECIMAL")
        def.type = FieldType::Numeric;
    else if (head == "DATETIME" || head == "DATE" || head == "TIMESTAMP")
        def.type = FieldType::DateTime;
    else if (head == "LONGTEXT" || head == "MEMO" || head == "CLOB")
        def.type = FieldType::Memo;
    else if (head == "BLOB" || head == "LONGBINARY" || head == "OLE" || head == "IMAGE" ||
             head.empty())
        def.type = FieldType::Blob;
    else if (head == "BINARY" || head == "VARBINARY")
        def.type = FieldType::Binary;
    else if (head == "GUID")
        def.type = FieldType::Guid;
    else if (t.find("INT") != std::string::npos)
        def.type = FieldType::Integer;
    else if (t.find("CHAR") != std::string::npos || t.find("TEXT") != std::string::npos) {
        def.type = FieldType::Text;
        if (def.size <= 0)
            def.size = 255;
    } else
        def.type = FieldType::Double;
    return def;
}

bool IsWholeNumber(FieldType t) {
    return t == FieldType::Byte || t == FieldType::SmallInt || t == FieldType::Integer;
}

bool IsNumeric(FieldType t) {
    return IsWholeNumber(t) || t == FieldType::Currency || t == FieldType::Single ||
           t == FieldType::Double || t == FieldType::Numeric;
}

bool IsBinary(FieldType t) {
    return t == FieldType::Blob || t == FieldType::Binary;
}

bool IsTextual(FieldType t) {
    return t == FieldType::Text || t == FieldType::Memo || t == FieldType::Guid;
}

int FindField(const FieldDefs& defs, const std::string& name) {
    for (std::size_t i = 0; i < defs.size(); ++i)
        if (SameName(defs[i].name, name))
            return static_cast<int>(i);
    return -1;
}

} // namespace slidebank::db
