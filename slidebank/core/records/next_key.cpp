/*
 * Answers the key questions of an append with single queries: the last row by rowid, the row
 * count, and whether a wanted key is taken. A caller derives its wanted key from one of the first
 * two and passes it to FreeKey. No key is reserved, so the row has to be written before anything
 * else can take it.
 */
#include "core/records/next_key.h"

#include "core/db/sql_text.h"

namespace slidebank::records {

namespace {

std::string Q(const std::string& name) {
    return db::QuoteIdentifier(name);
}

} // namespace

std::int64_t LastRowInteger(db::Connection& c, const std::string& table, const std::string& field) {
    // The last row is the one with the largest rowid, which need not hold the largest key.
    auto s = c.Prepare("SELECT " + Q(field) + " FROM " + Q(table) + " ORDER BY rowid DESC LIMIT 1");
    if (!s.Step() || s.ColumnIsNull(0))
        return 0;
    return s.ColumnInt(0);
}

std::string LastRowText(db::Connection& c, const std::string& table, const std::string& field) {
    auto s = c.Prepare("SELECT " + Q(field) + " FROM " + Q(table) + " ORDER BY rowid DESC LIMIT 1");
    if (!s.Step() || s.ColumnIsNull(0))
        return "";
    return s.ColumnText(0);
}

std::int64_t RowCount(db::Connection& c, const std::string& table) {
    auto s = c.Prepare("SELECT COUNT(*) FROM " + Q(table));
    s.Step();
    return s.ColumnInt(0);
}

std::int64_t FreeKey(db::Connection& c, const std::string& table, const std::string& field,
                     std::int64_t wanted) {
    // With keys 1, 2 and 7, a wanted 3 comes back as 3, but a wanted 2 gives 8.
    auto taken = c.Prepare("SELECT 1 FROM " + Q(table) + " WHERE " + Q(field) + " = ? LIMIT 1");
    taken.Bind(1, wanted);
    if (!taken.Step())
        return wanted;
    auto max = c.Prepare("SELECT MAX(" + Q(field) + ") FROM " + Q(table));
    max.Step();
    // MAX cannot be null here, because the first query has just found a row holding a key.
    return max.ColumnInt(0) + 1;
}

} // namespace slidebank::records
