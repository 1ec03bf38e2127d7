#include "core/db/integrity_bridge.h"

#include "core/db/sql_text.h"

namespace slidebank::db {

bool TableChecksumSource::HasField(const std::string& name) const {
    for (const auto& f : table_.Fields())
        if (f.name == name)
            return true;
    return false;
}

std::optional<Statement>
TableChecksumSource::SelectInTableOrder(const std::vector<std::string>& fields,
                                        std::vector<FieldType>& types) {
    std::string cols = "rowid";
    types.clear();
    for (const auto& f : fields) {
        const int i = table_.FieldIndex(f);
        if (i < 0 || !HasField(f))
            return std::nullopt;
        cols += ", " + QuoteIdentifier(f);
        types.push_back(table_.Fields()[static_cast<std::size_t>(i)].type);
    }
    std::string sql = "SELECT " + cols + " FROM " + QuoteIdentifier(table_.TableName());
    if (!table_.Filter().Empty())
        sql += " WHERE " + table_.Filter().Sql();
    auto st = table_.Database().Prepare(sql + " ORDER BY rowid");
    st.BindAll(table_.Filter().Params());
    return st;
}

bool TableChecksumSource::ForEachRecord(const std::vector<std::string>& fields,
                                        const Visitor& visit) {
    try {
        std::vector<FieldType> types;
        auto st = SelectInTableOrder(fields, types);
        if (!st)
            return false;
        std::vector<Variant> values(fields.size());
        while (st->Step()) {
            for (std::size_t i = 0; i < fields.size(); ++i)
                values[i] = st->Column(static_cast<int>(i) + 1, types[i]);
            if (!visit(st->ColumnInt(0), values))
                break;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TableChecksumSource::ForEachRecordTexts(const std::vector<std::string>& fields,
                                             char decimalSeparator, const TextsVisitor& visit) {
    try {
        std::vector<FieldType> types;
        auto st = SelectInTableOrder(fields, types);
        if (!st)
            return false;
        struct Buffer {
            char chars[kValueCharsMax];
        };
        std::vector<Buffer> buffers(fields.size());
        std::vector<std::string_view> texts(fields.size());
        while (st->Step()) {
            for (std::size_t i = 0; i < fields.size(); ++i)
                texts[i] = st->ColumnChars(static_cast<int>(i) + 1, types[i], decimalSeparator,
                                           buffers[i].chars);
            if (!visit(st->ColumnInt(0), texts.data()))
                break;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TableChecksumSource::ForEachRecordCells(const std::vector<std::string>& fields,
                                             const CellsVisitor& visit) {
    try {
        std::vector<FieldType> types;
        auto st = SelectInTableOrder(fields, types);
        if (!st)
            return false;
        struct Buffer {
            char chars[kValueCharsMax];
        };
        std::vector<Buffer> buffers(fields.size());
        std::vector<ValueCell> cells(fields.size());
        while (st->Step()) {
            for (std::size_t i = 0; i < fields.size(); ++i)
                cells[i] = st->ColumnCell(static_cast<int>(i) + 1, types[i], buffers[i].chars);
            if (!visit(st->ColumnInt(0), cells.data()))
                break;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TableChecksumSource::WriteField(std::int64_t recordId, const std::string& field,
                                     const std::string& text) {
    try {
        if (table_.ReadOnly())
            return false;
        const int i = table_.FieldIndex(field);
        if (i < 0)
            return false;
        auto st =
            table_.Database().Prepare("UPDATE " + QuoteIdentifier(table_.TableName()) + " SET " +
                                      QuoteIdentifier(field) + " = ? WHERE rowid = ?");
        st.Bind(1, TextToFieldValue(table_.Fields()[static_cast<std::size_t>(i)], text));
        st.Bind(2, Variant(recordId));
        return st.Execute() == 1;
    } catch (const std::exception&) {
        return false;
    }
}

ChecksumTable* DatabaseChecksumSource::FindOpenTable(const std::string& name) {
    Table* table = database_.FindOpenTable(name);
    if (!table)
        return nullptr;
    sources_.push_back(std::make_unique<TableChecksumSource>(*table));
    return sources_.back().get();
}

} // namespace slidebank::db
