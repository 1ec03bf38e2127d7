// New keys for tables that the program appends to: the value the user
// expects (last + 1, or count + 1) unless a row already holds it, then one
// past the largest key, so that no duplicate key stops a command half-way.
#pragma once

#include "core/db/connection.h"

#include <cstdint>
#include <string>

namespace slidebank::records {

// The integer value of the field in the last row in table order; 0 when the
// table has no rows or the value is empty.
std::int64_t LastRowInteger(db::Connection& c, const std::string& table, const std::string& field);
// The text of the field in the last row in table order; empty when none.
std::string LastRowText(db::Connection& c, const std::string& table, const std::string& field);
std::int64_t RowCount(db::Connection& c, const std::string& table);
// wanted when no row holds it, else MAX(field) + 1.
std::int64_t FreeKey(db::Connection& c, const std::string& table, const std::string& field,
                     std::int64_t wanted);

} // namespace slidebank::records
