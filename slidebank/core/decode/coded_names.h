// Where a decode takes its coded names from: the last row of the setup
// table, as the analysis commands do, unless that row is a session record
// that carries no name list (a database decoded before ends with its
// "DECODING" record); then the last row that holds one.
#pragma once

#include "core/datasets/dataset_names.h"
#include "core/db/table.h"

namespace slidebank::decode {

SetupRecord CodedNamesRecord(const db::Table& setup);

} // namespace slidebank::decode
