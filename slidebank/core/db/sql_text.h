// Identifiers in SQL text and the reserved-word list of the database window.
// Values never go into SQL text: they are bound to statements.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace slidebank::db {

// "name" with every inner double quote doubled: safe for any identifier.
std::string QuoteIdentifier(std::string_view name);

// The 116 reserved words, in their fixed order.
const std::vector<std::string>& ReservedWords();

// The name with one blank appended when it equals a reserved word without
// regard to case ("Date" gives "Date "); otherwise the name unchanged.
std::string EscapeReservedWord(const std::string& name);

// Index names are per table for the callers ("PRIMARY", "MASTERLINK", ...)
// but per database in the engine, so the engine name carries the table.
std::string EngineIndexName(std::string_view table, std::string_view index);

// Case-insensitive equality of ASCII names.
bool SameName(std::string_view a, std::string_view b);

} // namespace slidebank::db
