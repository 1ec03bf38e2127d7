// What decoding writes into the decoded copy: its setup tables made anew
// with the Decoded_Doses column and the raw rows copied back, and the
// decoding itself (the DECODE pairs of code and dose, the system audit
// record, the dose list of the last setup row or rows, and the "DECODING"
// session record) as one transaction.
#pragma once

#include "core/db/database_comp.h"
#include "core/value/variant.h"

#include <string>
#include <vector>

namespace slidebank::decode {

// Setup tables of the copy that were made anew, or the name of a setup
// table of the raw database's pairs that the copy lacks.
struct SetupPreparation {
    std::vector<std::string> tables;
    std::string missingTable;
};

// The upper-case layout (a table named exactly "SETUP") re-creates SETUP;
// the newer layout each setup table of the raw database's pairs, in their
// order. Each is made anew with its fields, Decoded_Doses (text of 5000)
// added when it has none, its indexes, and every row of the raw table,
// inside one transaction per table. Engine errors, and a raw row that the
// new table would not take, throw db::DbError with the table unchanged.
SetupPreparation PrepareSetupTables(db::DatabaseComp& copy, db::DatabaseComp& raw);

// The field definitions of DECODE, in their order.
void DefineDecodeFields(db::Table& table, const std::string& datasetFieldName);

// The assignments in dose order (numbers by value, the rest without regard
// to case), each dose once (letter case aside, its first spelling in that
// order kept), joined by ";".
std::string DoseList(const std::vector<std::string>& assignments);

struct Decoding {
    std::string datasetFieldName;
    std::vector<std::string> codedNames;
    std::vector<std::string> assignments; // index-aligned with codedNames
    std::string user;
    DateTime when;
};

// Writes the decoding into the database in one transaction: DECODE created
// (false when that fails, nothing written) or rewritten row by row in table
// order (the code and its dose; rows for further codes appended), the
// SYSTEM_AUDIT row, Decoded_Doses of the last row of SETUP (when the
// database has DATA) or of each setup table of its pairs, and the
// "DECODING" session record. Engine errors throw, with nothing written.
bool WriteDecoding(db::DatabaseComp& database, const Decoding& decoding);

} // namespace slidebank::decode
