/*
 * Handles names for SQL text: quoting, comparing, and keeping them apart from reserved words and
 * from the index names of other tables. The comparison ignores ASCII case and also serves the
 * reserved-word check, so "date" and "Date" both hit the entry "DATE". The functions share no
 * state except the constant word list.
 */
#include "core/db/sql_text.h"

#include <algorithm>
#include <cctype>

namespace slidebank::db {

std::string QuoteIdentifier(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 2);
    out += '"';
    for (char c : name) {
        // An inner quote is written twice, so it cannot end the identifier early: a"b becomes
        // "a""b". The reserved size covers only the two outer quotes, and the string grows for
        // inner ones.
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

const std::vector<std::string>& ReservedWords() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> words = {
        "ADD",
        "ALL",
        "ALTER",
        "AND",
        "ANY",
        "AS",
        "AUTHORIZATION",
        "AVG",
        "BEGIN",
        "BETWEEN",
        "BY",
        "CASCADE",
        "CASE",
        "CHECK",
        "CLOSE",
        "CLUSTERED",
        "COALESCE",
        "COLUMN",
        "COMMIT",
        "CONSTRAINT",
        "CONTINUE",
        "CONVERT",
        "COUNT",
        "CREATE",
        "CURRENT",
        "CURRENT_DATE",
        "CURRENT_TIME",
        "CURRENT_TIMESTAMP",
        "CURSOR",
        "DATABASE",
        "DATE",
        "DEALLOCATE",
        "DECLARE",
        "DELETE",
        "DESC",
        "DISTINCT",
        "DOUBLE",
        "DROP",
        "ELSE",
        "END",
        "ESCAPE",
        "EXCEPT",
        "EXEC",
        "EXECUTE",
        "EXISTS",
        "FETCH",
        "FOR",
        "FOREIGN",
        "FROM",
        "FULL",
        "GOTO",
        "GRANT",
        "GROUP",
        "HAVING",
        "IDENTITY",
        "IN",
        "INDEX",
        "INNER",
        "INSERT",
        "INTERSECT",
        "INTO",
        "IS",
        "ISOLATION",
        "JOIN",
        "KEY",
        "LEFT",
        "LEVEL",
        "LIKE",
        "MAX",
        "MIN",
        "NATIONAL",
        "NOT",
        "NULL",
        "NULLIF",
        "OF",
        "OFF",
        "ON",
        "ONLY",
        "OPEN",
        "OPTION",
        "OR",
        "ORDER",
        "OUTER",
        "PRECISION",
        "PREPARE",
        "PRIMARY",
        "PRIVILEGES",
        "PROCEDURE",
        "PUBLIC",
        "REFERENCES",
        "RESTRICT",
        "REVOKE",
        "RIGHT",
        "ROLLBACK",
        "SCHEMA",
        "SELECT",
        "SET",
        "SOME",
        "SUM",
        "TABLE",
        "TEMPORARY",
        "THEN",
        "TIME",
        "TO",
        "TRANSACTION",
        "UNION",
        "UNIQUE",
        "UPDATE",
        "USER",
        "VALUES",
        "VARYING",
        "VIEW",
        "WHEN",
        "WHERE",
        "WITH",
        "WORK",
    };
    return words;
}

bool SameName(std::string_view a, std::string_view b) {
    // ASCII letters only: the user's locale never changes which names match.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // The form with both end iterators returns false for names of different length instead of
    // reading past the shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

// Applying it twice changes nothing more: "Date " with its blank is longer than "DATE" and no
// longer equals a reserved word.
std::string EscapeReservedWord(const std::string& name) {
    const auto& words = ReservedWords();
    bool reserved = std::any_of(words.begin(), words.end(),
                                [&](const std::string& w) { return SameName(w, name); });
    return reserved ? name + " " : name;
}

// "Doses" and "PRIMARY" give "Doses.PRIMARY". The result is unquoted and must be quoted as a
// whole, or SQL would read the part before the dot as a schema name.
std::string EngineIndexName(std::string_view table, std::string_view index) {
    std::string out(table);
    out += '.';
    out += index;
    return out;
}

} // namespace slidebank::db
