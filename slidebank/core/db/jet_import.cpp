/*
 * Copies the user tables of an Access file into an SQLite connection, inside one transaction on
 * the destination. ImportJetDatabase captures standard error around ImportTables, which opens the
 * file and takes one table at a time through a TableImport. That object's calls have a fixed
 * order: the constructor reads the definition and binds columns, CreateSchema makes the table and
 * queues its index statements, CopyRows fills it through ReadRow, and CreateIndexes runs the
 * queue. The rows fetched from each table and from the catalog are counted against the numbers the
 * file declares before the commit, so a shortfall ends in a DbError.
 */
#include "core/db/jet_import.h"

#include "core/db/db_error.h"
#include "core/db/field_def.h"
#include "core/db/jet_library.h"
#include "core/db/sql_text.h"
#include "core/db/stderr_capture.h"
#include "core/db/trace_log.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace slidebank::db {

namespace {

// A handle exists only once Jet() has loaded the library, so the call to Jet() in this deleter
// cannot fail on loading.
struct MdbCloser {
    void operator()(MdbHandle* h) const { Jet().close(h); }
};
struct TableCloser {
    void operator()(MdbTableDef* t) const { Jet().freeTableDef(t); }
};

// Maps a Jet column to the field from which CreateSchema writes its declaration. A type added here
// needs a matching branch in ReadRow, or its values stay null.
FieldDef FieldOf(const MdbColumn& col, bool jet4) {
    FieldDef f;
    f.name = col.name;
    switch (col.col_type) {
    case MDB_BOOL:
        f.type = FieldType::Boolean;
        break;
    case MDB_BYTE:
        f.type = FieldType::Byte;
        break;
    case MDB_INT:
        f.type = FieldType::SmallInt;
        break;
    case MDB_LONGINT:
    case MDB_COMPLEX:
        f.type = FieldType::Integer;
        break;
    case MDB_MONEY:
        f.type = FieldType::Currency;
        break;
    case MDB_FLOAT:
        f.type = FieldType::Single;
        break;
    case MDB_DOUBLE:
        f.type = FieldType::Double;
        break;
    case MDB_DATETIME:
        f.type = FieldType::DateTime;
        break;
    case MDB_TEXT:
        f.type = FieldType::Text;
        // col_size counts bytes, and Jet 4 text takes two per character: a column of 100 bytes is
        // declared with size 50 there, but with 100 in a Jet 3 file.
        f.size = jet4 ? col.col_size / 2 : col.col_size;
        break;
    case MDB_MEMO:
        f.type = FieldType::Memo;
        break;
    case MDB_OLE:
        f.type = FieldType::Blob;
        break;
    case MDB_BINARY:
        f.type = FieldType::Binary;
        f.size = col.col_size;
        break;
    case MDB_REPID:
        f.type = FieldType::Guid;
        break;
    case MDB_NUMERIC:
        f.type = FieldType::Numeric;
        // For a numeric, size carries the precision: precision 10 and scale 2 become size 10 and
        // scale 2.
        f.size = col.col_prec;
        f.scale = col.col_scale;
        break;
    default:
        // An unknown type still gets its column, but ReadRow has no branch for it, so its values
        // stay null.
        f.type = FieldType::Blob;
        break;
    }
    return f;
}

// Date-times as the text that the rest of the program stores, through the
// same day/time split that libmdb applies for its own export.
std::string DateText(double value) {
    struct tm t {};
    Jet().dateToTm(value, &t);
    char buf[40];
    // tm_year counts from 1900 and tm_mon from 0, so 124, 0 and 5 with a time of zero give
    // 2024-01-05 00:00:00. The fixed widths make such texts sort in date order.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

// Takes over a text that the library allocated: it is copied first, then released with the
// library's own freeing function. A null pointer gives an empty text, not a null value.
std::string TakeString(char* s) {
    if (!s)
        return {};
    std::string out(s);
    Jet().freeText(s);
    return out;
}

// One table on its way across. It borrows the Access handle and the destination, which must
// outlive it, and owns the table definition, into which the pointers in columns_ lead. columns_,
// fields_, buffers_ and lengths_ share one index per column.
class TableImport {
public:
    TableImport(MdbHandle* mdb, MdbCatalogEntry* entry, Connection& dest)
        : mdb_(mdb), dest_(dest), table_(Jet().readTable(entry)) {
        if (!table_)
            throw DbError(std::string("cannot read table ") + entry->object_name);
        Jet().readColumns(table_.get());
        Jet().readIndices(table_.get());
        Jet().rewindTable(table_.get());
        const bool jet4 = !IS_JET3(mdb_);
        for (unsigned i = 0; i < table_->num_cols; ++i) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table_->columns, i));
            columns_.push_back(col);
            fields_.push_back(FieldOf(*col, jet4));
        }
        // Both vectors get their final size before any binding, because libmdb keeps the addresses
        // handed to bindColumn and writes through them at each fetch. Resizing lengths_ or a bound
        // buffer later would leave those addresses dangling.
        buffers_.resize(columns_.size());
        lengths_.assign(columns_.size(), 0);
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            // Booleans and OLE objects are read through libmdb's binding;
            // everything else from the row bytes.
            if (columns_[i]->col_type == MDB_BOOL || columns_[i]->col_type == MDB_OLE) {
                buffers_[i].assign(mdb_->bind_size + 1, '\0');
                // Bound columns are numbered from 1, so element 0 of columns_ is bound as column
                // 1.
                Jet().bindColumn(table_.get(), static_cast<int>(i) + 1, buffers_[i].data(),
                                 &lengths_[i]);
            }
        }
    }

    // Creates the table at once but only queues the index statements in indexes_, for
    // CreateIndexes to run when the rows are in.
    void CreateSchema() {
        const std::string name = table_->name;
        std::string sql = "CREATE TABLE " + QuoteIdentifier(name) + " (";
        for (std::size_t i = 0; i < fields_.size(); ++i)
            sql +=
                (i ? ", " : "") + QuoteIdentifier(fields_[i].name) + " " + DeclaredType(fields_[i]);
        dest_.Exec(sql + ")");
        for (unsigned i = 0; i < table_->num_idxs; ++i) {
            auto* idx = static_cast<MdbIndex*>(g_ptr_array_index(table_->indices, i));
            if (idx->index_type == 2 || idx->num_keys == 0) // a relationship, not an index
                continue;
            std::string cols;
            bool ok = true;
            // key_col_num has room for MDB_MAX_IDX_COLS entries, so the loop stops there whatever
            // num_keys says.
            for (unsigned k = 0; k < idx->num_keys && k < MDB_MAX_IDX_COLS; ++k) {
                // Key columns are numbered from 1: number 3 means columns_[2], and number 0 gives
                // -1 and is refused. One bad number drops the whole index, because a unique index
                // over fewer columns would forbid rows that the full one allows.
                const int c = idx->key_col_num[k] - 1;
                if (c < 0 || static_cast<std::size_t>(c) >= columns_.size()) {
                    ok = false;
                    break;
                }
                cols += (cols.empty() ? "" : ", ") + QuoteIdentifier(columns_[c]->name);
            }
            if (!ok)
                continue;
            // Type 1 is the primary key, which becomes a unique index here and not a part of
            // CREATE TABLE. SQLite wants index names unique across the database while Access wants
            // them unique only within a table, so the name is made from both names.
            indexes_.push_back("CREATE " +
                               std::string(idx->index_type == 1 || (idx->flags & MDB_IDX_UNIQUE)
                                               ? "UNIQUE "
                                               : "") +
                               "INDEX " + QuoteIdentifier(EngineIndexName(name, idx->name)) +
                               " ON " + QuoteIdentifier(name) + " (" + cols + ")");
        }
    }

    // Inserts the rows through one prepared statement and returns their number, which ImportTables
    // adds to its total.
    long long CopyRows() {
        std::string cols, marks;
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            cols += (i ? ", " : "") + QuoteIdentifier(fields_[i].name);
            marks += i ? ", ?" : "?";
        }
        // For fields a and b the statement names both and ends in VALUES (?, ?). The placeholders
        // follow the order of columns_, which is also the order of the values in row.
        auto insert = dest_.Prepare("INSERT INTO " + QuoteIdentifier(table_->name) + " (" + cols +
                                    ") VALUES (" + marks + ")");
        std::vector<Variant> row(columns_.size());
        long long count = 0;
        while (Jet().fetchRow(table_.get())) {
            ReadRow(row);
            // SQLite refuses new bindings on a statement that has run and has not been reset, so
            // the reset comes before BindAll.
            insert.Reset();
            insert.BindAll(row);
            insert.Execute();
            ++count;
        }
        // libmdb ends a table quietly where a page cannot be read (beyond
        // the end of a cut file): fewer rows than the table's definition
        // counts means part of the table is lost.
        if (count != static_cast<long long>(table_->num_rows))
            throw DbError("table " + std::string(table_->name) + " holds " +
                          std::to_string(table_->num_rows) + " rows, of which only " +
                          std::to_string(count) + " can be read");
        return count;
    }

    // Unique indexes come after the rows; a file whose rows break its own
    // index still imports, with a plain index.
    void CreateIndexes() {
        for (const auto& sql : indexes_) {
            try {
                dest_.Exec(sql);
            } catch (const DbError&) {
                // A failed CREATE UNIQUE INDEX undoes only itself, so the transaction can go on.
                // The cut keeps the space after INDEX, turning CREATE UNIQUE INDEX x ON t (a) into
                // CREATE INDEX x ON t (a). If the plain form fails too, its error ends the import.
                dest_.Exec("CREATE INDEX" + sql.substr(sql.find(" INDEX ") + 6));
            }
        }
    }

private:
    // Turns the row just fetched into variants, in three passes over the columns. The start,
    // length and page buffer it reads describe only the latest fetchRow, so it must run before the
    // next one.
    void ReadRow(std::vector<Variant>& row) {
        const unsigned char* page = mdb_->pg_buf;
        // Fixed-size values first, straight from the row's bytes.
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            MdbColumn* col = columns_[i];
            const int start = col->cur_value_start;
            const int len = col->cur_value_len;
            auto& v = row[i];
            if (col->col_type == MDB_BOOL) {
                // Booleans are compared as bound text with the handle's word for true. They are
                // handled before the length test below, so a boolean never becomes null.
                v = Variant(std::strcmp(buffers_[i].data(), mdb_->boolean_true_value) == 0);
                continue;
            }
            if (len == 0) {
                v = Variant();
                continue;
            }
            switch (col->col_type) {
            case MDB_BYTE:
                v = Variant(std::int64_t(page[start]));
                break;
            case MDB_INT:
                // The narrowing to 16 bits restores the sign: the bytes FF FF may arrive as 65535
                // and must become -1. The 32-bit case below does the same.
                v = Variant(std::int64_t(std::int16_t(Jet().getInt16(mdb_->pg_buf, start))));
                break;
            case MDB_LONGINT:
            case MDB_COMPLEX:
                v = Variant(std::int64_t(std::int32_t(Jet().getInt32(mdb_->pg_buf, start))));
                break;
            case MDB_FLOAT:
                v = Variant(double(Jet().getSingle(mdb_->pg_buf, start)));
                break;
            case MDB_DOUBLE:
                v = Variant(Jet().getDouble(mdb_->pg_buf, start));
                break;
            case MDB_MONEY: {
                // Currency is stored as a whole number of ten-thousandths, so 125000 becomes 12.5.
                // The copy avoids reading a 64-bit integer from an address that may not be
                // aligned, and takes eight bytes at most.
                std::int64_t cents = 0;
                std::memcpy(&cents, page + start, std::min<std::size_t>(8, std::size_t(len)));
                v = Variant(double(cents) / 10000.0);
                break;
            }
            case MDB_DATETIME:
                v = Variant(DateText(Jet().getDouble(mdb_->pg_buf, start)));
                break;
            case MDB_BINARY:
                v = Variant(Blob(page + start, page + start + len));
                break;
            // Texts, numerics and OLE objects also come through here and get their values in the
            // later passes.
            default:
                break;
            }
        }
        // Texts next: memos may read further pages but leave the row's page
        // in place.
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            MdbColumn* col = columns_[i];
            const int start = col->cur_value_start;
            const int len = col->cur_value_len;
            // Each value is made in its own branch: one temporary for both
            // (len ? text : null) makes GCC 12 think its destructor frees an
            // object that was never allocated (-Wfree-nonheap-object).
            const bool text = col->col_type == MDB_TEXT || col->col_type == MDB_MEMO ||
                              col->col_type == MDB_REPID;
            if (!text && col->col_type != MDB_NUMERIC)
                continue;
            // A length of zero means null, so a text without any bytes arrives as null and not as
            // an empty text.
            if (len == 0) {
                row[i] = Variant();
            } else if (text) {
                row[i] = Variant(
                    TakeString(Jet().colToString(mdb_, mdb_->pg_buf, start, col->col_type, len)));
            } else {
                row[i] = Variant(
                    TakeString(Jet().numericToString(mdb_, start, col->col_scale, col->col_prec)));
            }
        }
        // OLE objects come last, when everything needed from the row's own page has been taken.
        // The first two passes leave no value for them that counts.
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            if (columns_[i]->col_type != MDB_OLE)
                continue;
            // lengths_ was filled by the binding during the fetch; a column without an object has
            // nothing to follow and becomes null.
            if (lengths_[i] <= 0) {
                row[i] = Variant();
                continue;
            }
            std::size_t size = 0;
            void* data = Jet().oleReadFull(mdb_, columns_[i], &size);
            if (!data)
                throw DbError("cannot read an OLE value of table " + std::string(table_->name));
            const auto* p = static_cast<const std::uint8_t*>(data);
            // The object is copied into the row before its buffer goes back through free, not
            // through freeText as the texts do.
            row[i] = Variant(Blob(p, p + size));
            free(data);
        }
    }

    MdbHandle* mdb_;
    Connection& dest_;
    std::unique_ptr<MdbTableDef, TableCloser> table_;
    std::vector<MdbColumn*> columns_;
    FieldDefs fields_;
    std::vector<std::vector<char>> buffers_;
    std::vector<int> lengths_;
    std::vector<std::string> indexes_;
};

} // namespace

namespace {

// The catalog is a table too: when its pages are lost, tables vanish
// without a word from libmdb.
void CheckCatalogWhole(MdbHandle* mdb) {
    // A writable array, because the library's function takes a plain char pointer.
    char name[] = "MSysObjects";
    std::unique_ptr<MdbTableDef, TableCloser> catalog(Jet().readTableByName(mdb, name, MDB_TABLE));
    if (!catalog)
        throw DbError("its table catalog cannot be read");
    Jet().readColumns(catalog.get());
    Jet().rewindTable(catalog.get());
    unsigned rows = 0;
    while (Jet().fetchRow(catalog.get()))
        ++rows;
    // The same test as in CopyRows: a catalog that declares 42 entries and yields 40 is refused.
    if (rows != catalog->num_rows)
        throw DbError("its table catalog holds " + std::to_string(catalog->num_rows) +
                      " entries, of which only " + std::to_string(rows) + " can be read");
}

JetImportStats ImportTables(const std::filesystem::path& jetFile, Connection& destination) {
    std::unique_ptr<MdbHandle, MdbCloser> mdb(Jet().open(jetFile.c_str(), MDB_NOFLAGS));
    if (!mdb)
        throw DbError("cannot open Access database " + jetFile.string());
    if (!Jet().readCatalog(mdb.get(), MDB_TABLE))
        throw DbError("cannot read the catalog of " + jetFile.string());

    JetImportStats stats;
    // One transaction spans all tables, so an exception from any of them leaves before Commit is
    // reached.
    Transaction t(destination);
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        // The catalog also lists the system's own tables, which are passed over and not counted in
        // the stats.
        if (entry->object_type != MDB_TABLE || !Jet().isUserTable(entry))
            continue;
        TableImport table(mdb.get(), entry, destination);
        table.CreateSchema();
        stats.rows += table.CopyRows();
        table.CreateIndexes();
        ++stats.tables;
    }
    // A table missing from the catalog never enters the loop above, so no row count in CopyRows
    // could reveal it. The check therefore has to pass before the commit.
    CheckCatalogWhole(mdb.get());
    t.Commit();
    return stats;
}

} // namespace

JetImportStats ImportJetDatabase(const std::filesystem::path& jetFile, Connection& destination) {
    // libmdb reports what it cannot read on standard error and goes on; its
    // reports go to the trace, and any report that a page lies beyond the
    // end of the file refuses the file.
    StderrCapture capture;
    std::string diagnostics;
    JetImportStats stats;
    try {
        stats = ImportTables(jetFile, destination);
    } catch (...) {
        // The capture is finished on this path as well, so the library's reports reach the trace
        // before the original exception goes on to the caller.
        diagnostics = capture.Finish();
        if (!diagnostics.empty())
            Trace("libmdb reading " + jetFile.string() + ": " + diagnostics);
        throw;
    }
    diagnostics = capture.Finish();
    if (diagnostics.empty())
        return stats;
    Trace("libmdb reading " + jetFile.string() + ": " + diagnostics);
    // Row counts may not show a lost page that held no rows of a table, which is why the reports
    // are searched too. Reports of other kinds are only traced, and the import stands.
    if (diagnostics.find("beyond EOF") != std::string::npos)
        throw DbError("pages it refers to lie beyond its end");
    return stats;
}

} // namespace slidebank::db
