// The measurement fields offered as chart parameters: the numeric fields of
// the measurement table, without the bookkeeping ones.
#pragma once

#include <string>
#include <vector>

namespace slidebank {

// A field of a table: its name and its declared type as the database keeps
// it ("SMALLINT", "INTEGER", "DOUBLE", "TEXT(64)", "MEMO", ...).
struct FieldDef {
    std::string name;
    std::string declaredType;
};

// True for the small integer, integer, word and floating-point types:
// BYTE, SMALLINT, SHORT, WORD, INTEGER, INT, LONG, SINGLE, REAL, FLOAT,
// DOUBLE (and "DOUBLE PRECISION"), without regard to case. Counters,
// currency, decimal, boolean, text, date and binary types are not.
bool IsParameterType(const std::string& declaredType);

// The parameters of the first (or only) database of a command: the numeric
// fields in field order, spelled as the table spells them, except
// SETTINGS, IDENTIFIER, ID, X_CALIBRATION, SESSION, REASON, FULL_IMAGE,
// SLIDE, MAG, X, Y, Z and FIELD (compared in upper case).
std::vector<std::string> GetParameterList(const std::vector<FieldDef>& fields);

// Adds the parameters of a further database: the same walk excluding only
// SETTINGS, IDENTIFIER, ID, X_CALIBRATION, SESSION, REASON and FULL_IMAGE,
// each name only when the list does not hold it yet (without regard to
// case).
void AddParameterNames(std::vector<std::string>& list, const std::vector<FieldDef>& fields);

} // namespace slidebank
