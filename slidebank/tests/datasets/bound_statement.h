// A statement of the SQLite C API prepared with the values of a BoundSql
// bound to its placeholders, for the test fixtures that build and read small
// databases.
#pragma once

#include "core/datasets/bound_sql.h"

struct sqlite3;
struct sqlite3_stmt;

struct BoundStatement {
    // Throws when the text does not prepare or its placeholders and values
    // differ in number.
    BoundStatement(sqlite3* db, const slidebank::BoundSql& sql);
    ~BoundStatement();
    BoundStatement(const BoundStatement&) = delete;
    BoundStatement& operator=(const BoundStatement&) = delete;

    sqlite3_stmt* stmt = nullptr;
};
