#include "core/db/integrity_bridge.h"

#include "core/db/db_error.h"
#include "core/db/sql_text.h"
#include "core/integrity/record_text.h"

namespace slidebank::db {

bool TableChecksumSource::HasField(const std::string& name) const {
    for (const auto& f : table_.Fields())
        if (f.name == name)
            return true;
    return false;
}

std::optional<Statement> TableChecksumSource::SelectInTableOrder(
    const Connection& connection, const std::vector<std::string>& fields, const RowidRange& range,
    std::vector<FieldType>& types) const {
    std::string cols = "rowid";
    types.clear();
    for (const auto& f : fields) {
        const int i = table_.FieldIndex(f);
        if (i < 0 || !HasField(f))
            return std::nullopt;
        cols += ", " + QuoteIdentifier(f);
        types.push_back(table_.Fields()[static_cast<std::size_t>(i)].type);
    }
    std::vector<std::string> conditions;
    std::vector<Variant> params;
    if (!table_.Filter().Empty()) {
        conditions.push_back("(" + table_.Filter().Sql() + ")");
        params = table_.Filter().Params();
    }
    if (range.from) {
        conditions.emplace_back("rowid >= ?");
        params.emplace_back(*range.from);
    }
    if (range.to) {
        conditions.emplace_back("rowid < ?");
        params.emplace_back(*range.to);
    }
    std::string sql = "SELECT " + cols + " FROM " + QuoteIdentifier(table_.TableName());
    for (std::size_t i = 0; i < conditions.size(); ++i)
        sql += (i == 0 ? " WHERE " : " AND ") + conditions[i];
    auto st = connection.Prepare(sql + " ORDER BY rowid");
    st.BindAll(params);
    return st;
}

namespace {

// Hands `visit` each row's identity and the texts of its values.
bool VisitRowTexts(Statement& st, const std::vector<FieldType>& types, char decimalSeparator,
                   const ChecksumTable::TextsVisitor& visit) {
    struct Buffer {
        char chars[kValueCharsMax];
    };
    std::vector<Buffer> buffers(types.size());
    std::vector<std::string_view> texts(types.size());
    while (st.Step()) {
        for (std::size_t i = 0; i < types.size(); ++i)
            texts[i] = st.ColumnChars(static_cast<int>(i) + 1, types[i], decimalSeparator,
                                      buffers[i].chars);
        if (!visit(st.ColumnInt(0), texts.data()))
            break;
    }
    return true;
}

// One run of a table, read through its own connection.
class TableRun : public ChecksumTable::Run {
public:
    TableRun(const TableChecksumSource& source, const Connection& engine,
             const std::vector<std::string>& fields, const TableChecksumSource::RowidRange& range)
        : connection_(engine.File(), Connection::Mode::ReadOnly),
          statement_(Prepared(source, fields, range)) {
        if (!statement_)
            throw DbError("a field of the walk is missing");
    }

    bool ForEachRecordTexts(char decimalSeparator,
                            const ChecksumTable::TextsVisitor& visit) override {
        try {
            return VisitRowTexts(*statement_, types_, decimalSeparator, visit);
        } catch (const std::exception&) {
            return false;
        }
    }

    // Numbers are written straight into the record's buffer, texts copied
    // once, and the digest takes the buffer as it stands.
    bool ForEachRecordBytes(std::size_t checksummed, char decimalSeparator,
                            const RecordVisitor& visit) override {
        if (checksummed >= types_.size())
            return false;
        try {
            RecordText record;
            char cellBuffer[kValueCharsMax];
            char storedBuffer[kValueCharsMax];
            Statement& st = *statement_;
            while (st.Step()) {
                record.Clear();
                for (std::size_t i = 0; i < checksummed; ++i)
                    record.Append(st.ColumnCell(static_cast<int>(i) + 1, types_[i], cellBuffer),
                                  decimalSeparator);
                const std::string_view stored =
                    st.ColumnChars(static_cast<int>(checksummed) + 1, types_[checksummed],
                                   decimalSeparator, storedBuffer);
                if (!visit(st.ColumnInt(0), record.Bytes(), stored))
                    break;
            }
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

private:
    // A run reads each page once, in order: a small page cache keeps
    // reusing the same few buffers, where the default one would take fresh
    // memory for two thousand pages on every walk.
    std::optional<Statement> Prepared(const TableChecksumSource& source,
                                      const std::vector<std::string>& fields,
                                      const TableChecksumSource::RowidRange& range) {
        connection_.Exec("PRAGMA cache_size = 32");
        return source.SelectInTableOrder(connection_, fields, range, types_);
    }

    Connection connection_;
    std::vector<FieldType> types_;
    std::optional<Statement> statement_;
};

} // namespace

std::vector<std::unique_ptr<ChecksumTable::Run>>
TableChecksumSource::SplitIntoRuns(const std::vector<std::string>& fields, std::size_t runs) {
    const Connection& engine = table_.Database();
    const int n = table_.RecordCount();
    if (runs < 2 || std::size_t(n) < runs || engine.File().empty() || engine.InTransaction())
        return {};
    try {
        std::vector<std::unique_ptr<Run>> out;
        RowidRange range;
        for (std::size_t k = 0; k < runs; ++k) {
            range.to = std::nullopt;
            if (k + 1 < runs)
                range.to = table_.RowidAt(static_cast<int>(std::size_t(n) * (k + 1) / runs));
            out.push_back(std::make_unique<TableRun>(*this, engine, fields, range));
            range.from = range.to;
        }
        return out;
    } catch (const std::exception&) {
        return {}; // a connection that cannot be opened: the one walk serves
    }
}

bool TableChecksumSource::ForEachRecord(const std::vector<std::string>& fields,
                                        const Visitor& visit) {
    try {
        std::vector<FieldType> types;
        auto st = SelectInTableOrder(table_.Database(), fields, {}, types);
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
        auto st = SelectInTableOrder(table_.Database(), fields, {}, types);
        if (!st)
            return false;
        return VisitRowTexts(*st, types, decimalSeparator, visit);
    } catch (const std::exception&) {
        return false;
    }
}

bool TableChecksumSource::ForEachRecordCells(const std::vector<std::string>& fields,
                                             const CellsVisitor& visit) {
    try {
        std::vector<FieldType> types;
        auto st = SelectInTableOrder(table_.Database(), fields, {}, types);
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
