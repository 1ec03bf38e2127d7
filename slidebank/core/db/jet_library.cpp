/*
 * Loads libmdb at run time and gives the rest of the program its functions as a table of pointers.
 * Jet() runs Load on first use, and Load opens the library and fills each pointer through Bind, so
 * callers get either a complete table or a DbError.
 */
#include "core/db/jet_library.h"

#include "core/db/db_error.h"

#include <dlfcn.h>

#include <string>

namespace slidebank::db {

namespace {

// The library as the build linked it, found by the system's loader; glib
// comes with it.
constexpr const char* kJetLibraryName = "libmdb.so.3";

// F is deduced from the JetLibrary member, whose type comes from the library's header, so the cast
// follows that declaration. dlsym itself knows no types.
template <class F> void Bind(void* handle, const char* name, F& function) {
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr)
        throw DbError(std::string("the Access reader lacks ") + name);
    function = reinterpret_cast<F>(symbol);
}

JetLibrary Load() {
    // RTLD_NOW resolves the library's own references here, so a broken installation fails at this
    // point and not in the middle of an import.
    void* handle = dlopen(kJetLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        throw DbError(std::string("cannot load the Access reader: ") + (why ? why : "unknown"));
    }
    // Starts with all pointers null: a member added to JetLibrary without a Bind line below would
    // stay null and crash when called.
    JetLibrary j{};
    Bind(handle, "mdb_open", j.open);
    Bind(handle, "mdb_close", j.close);
    Bind(handle, "mdb_read_catalog", j.readCatalog);
    Bind(handle, "mdb_is_user_table", j.isUserTable);
    Bind(handle, "mdb_read_table", j.readTable);
    Bind(handle, "mdb_read_table_by_name", j.readTableByName);
    Bind(handle, "mdb_free_tabledef", j.freeTableDef);
    Bind(handle, "mdb_read_columns", j.readColumns);
    Bind(handle, "mdb_read_indices", j.readIndices);
    Bind(handle, "mdb_rewind_table", j.rewindTable);
    Bind(handle, "mdb_bind_column", j.bindColumn);
    Bind(handle, "mdb_fetch_row", j.fetchRow);
    Bind(handle, "mdb_get_int16", j.getInt16);
    Bind(handle, "mdb_get_int32", j.getInt32);
    Bind(handle, "mdb_get_single", j.getSingle);
    Bind(handle, "mdb_get_double", j.getDouble);
    Bind(handle, "mdb_date_to_tm", j.dateToTm);
    Bind(handle, "mdb_col_to_string", j.colToString);
    Bind(handle, "mdb_numeric_to_string", j.numericToString);
    Bind(handle, "mdb_ole_read_full", j.oleReadFull);
    // g_free is looked up through libmdb's handle, because dlsym also searches the libraries that
    // it depends on.
    Bind(handle, "g_free", j.freeText);
    // Kept loaded for the rest of the run.
    return j;
}

} // namespace

const JetLibrary& Jet() {
    // Initialised once, even with several threads calling. If Load throws, the next call tries
    // again.
    static const JetLibrary library = Load();
    return library;
}

} // namespace slidebank::db
