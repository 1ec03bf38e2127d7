/*
 * Prepares a statement and binds its values in order, so that a constructed object holds a
 * statement ready to step. The destructor does not run when the constructor throws, so each
 * failure path finalizes the statement itself first.
 */
#include "bound_statement.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>

using slidebank::Variant;

BoundStatement::BoundStatement(sqlite3* db, const slidebank::BoundSql& sql) {
    if (sqlite3_prepare_v2(db, sql.text.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        // The message is copied before the finalize, because later calls on the connection may
        // replace it.
        std::string error = std::string(sqlite3_errmsg(db)) + " in " + sql.text;
        sqlite3_finalize(stmt);
        throw std::runtime_error(error);
    }
    if (sqlite3_bind_parameter_count(stmt) != int(sql.values.size())) {
        sqlite3_finalize(stmt);
        throw std::runtime_error("placeholder count differs from the values in " + sql.text);
    }
    // SQLite numbers its parameters from 1, not 0.
    int i = 1;
    for (const Variant& v : sql.values) {
        if (v.isNull())
            sqlite3_bind_null(stmt, i);
        else if (v.is<std::int64_t>())
            sqlite3_bind_int64(stmt, i, v.get<std::int64_t>());
        else if (v.is<double>())
            sqlite3_bind_double(stmt, i, v.get<double>());
        else if (v.is<std::string>())
            sqlite3_bind_text(stmt, i, v.get<std::string>().c_str(),
                              int(v.get<std::string>().size()), SQLITE_TRANSIENT);
        else {
            sqlite3_finalize(stmt);
            throw std::runtime_error("unexpected bound value kind");
        }
        ++i;
    }
}

BoundStatement::~BoundStatement() {
    sqlite3_finalize(stmt);
}
