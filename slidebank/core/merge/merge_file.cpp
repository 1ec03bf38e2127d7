/*
 * Moves a database's password verifier out of a copied engine file and later puts it into another
 * open connection. Taking it out reads the table's own CREATE statement and its rows into memory
 * and then drops the table; restoring replays both, or builds a verifier from a plain password
 * when the carrier was made from one.
 */
#include "core/merge/merge_file.h"

#include "core/db/password_verifier.h"
#include "core/db/sql_text.h"
#include "core/db/working_copy.h"

namespace slidebank::merge {

PasswordCarrier PasswordCarrier::TakeFrom(const std::filesystem::path& file) {
    PasswordCarrier carrier;
    db::Connection c(file, db::Connection::Mode::ReadWrite);
    // A file without the table yields an empty carrier, for which Restore does nothing.
    if (!c.HasTable(db::kPasswordTable))
        return carrier;
    {
        // The inner block ends both statements before the DROP below: SQLite refuses to drop a
        // table while a read on the connection is still pending.
        auto schema = c.Prepare("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?");
        schema.Bind(1, Variant(std::string(db::kPasswordTable)));
        if (schema.Step())
            carrier.createSql_ = schema.ColumnText(0);
        auto rows = c.Prepare("SELECT * FROM " + db::QuoteIdentifier(db::kPasswordTable));
        while (rows.Step()) {
            std::vector<Variant> row;
            for (int i = 0; i < rows.ColumnCount(); ++i)
                row.push_back(rows.Column(i));
            carrier.rows_.push_back(std::move(row));
        }
    }
    c.Exec("DROP TABLE " + db::QuoteIdentifier(db::kPasswordTable));
    return carrier;
}

PasswordCarrier PasswordCarrier::ForPassword(std::string password) {
    PasswordCarrier carrier;
    carrier.password_ = std::move(password);
    return carrier;
}

void PasswordCarrier::Restore(db::Connection& connection) const {
    // A carrier holding a password ignores the saved table.
    if (password_) {
        db::StorePasswordVerifier(connection, *password_);
        return;
    }
    if (createSql_.empty())
        return;
    connection.Exec(createSql_);
    for (const auto& row : rows_) {
        std::string marks;
        // One mark per column, so a row of three values gives "?, ?, ?".
        for (std::size_t i = 0; i < row.size(); ++i)
            marks += i ? ", ?" : "?";
        auto insert = connection.Prepare("INSERT INTO " + db::QuoteIdentifier(db::kPasswordTable) +
                                         " VALUES (" + marks + ")");
        insert.BindAll(row);
        insert.Execute();
    }
}

PasswordCarrier CopyFirstDatabase(const std::filesystem::path& content,
                                  const std::filesystem::path& newFile) {
    db::CopyDatabaseContent(content, newFile);
    return PasswordCarrier::TakeFrom(newFile);
}

} // namespace slidebank::merge
