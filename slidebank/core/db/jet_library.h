// The Access (Jet) reader library, loaded when the first Jet file is read:
// most runs never read one, and loading it with the libraries it needs
// lengthens every start of the program.
#pragma once

// The reader's header reads glib's inside a C-linkage block, where glib's C++
// parts do not compile: glib comes first, on its own.
#include <glib.h>
#include <mdbtools.h>

namespace slidebank::db {

struct JetLibrary {
    decltype(&mdb_open) open;
    decltype(&mdb_close) close;
    decltype(&mdb_read_catalog) readCatalog;
    decltype(&mdb_is_user_table) isUserTable;
    decltype(&mdb_read_table) readTable;
    decltype(&mdb_read_table_by_name) readTableByName;
    decltype(&mdb_free_tabledef) freeTableDef;
    decltype(&mdb_read_columns) readColumns;
    decltype(&mdb_read_indices) readIndices;
    decltype(&mdb_rewind_table) rewindTable;
    decltype(&mdb_bind_column) bindColumn;
    decltype(&mdb_fetch_row) fetchRow;
    decltype(&mdb_get_int16) getInt16;
    decltype(&mdb_get_int32) getInt32;
    decltype(&mdb_get_single) getSingle;
    decltype(&mdb_get_double) getDouble;
    decltype(&mdb_date_to_tm) dateToTm;
    decltype(&mdb_col_to_string) colToString;
    decltype(&mdb_numeric_to_string) numericToString;
    decltype(&mdb_ole_read_full) oleReadFull;
    decltype(&g_free) freeText; // of the texts the library hands out
};

// The library's functions, loaded on the first call; throws DbError when
// the library or one of them cannot be found.
const JetLibrary& Jet();

} // namespace slidebank::db
