/*
 * Builds the SETUP and SYSTEM_AUDIT rows that record a change, together with the date and time
 * texts they hold. Both append functions first check that their table and the engine connection
 * exist, then settle a free key, and last append and commit in a transaction. The texts of both
 * rows come from the same two formatting helpers, so their dates and times agree in form.
 */
#include "core/records/session_records.h"

#include "core/records/next_key.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace slidebank::records {

namespace {

// One spelling of SETUP's field names. A whole set is chosen at once, so names from the two
// spellings are not mixed in one row.
struct SetupColumns {
    const char* key;
    const char* user;
    const char* start;
    const char* action;
    const char* slideNames;
    const char* decodedDoses;
};

constexpr SetupColumns kUpper{"IDENTIFIER",     "USERNAME",   "START_DATETIME",
                              "SESSION_ACTION", "SLIDENAMES", "DECODED_DOSES"};
constexpr SetupColumns kMixed{"Session_ID",     "UserName",   "Start_DateTime",
                              "Session_Action", "Slidenames", "Decoded_Doses"};

std::string DateText(const DateTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
    return buf;
}

std::string TimeText(const DateTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buf;
}

} // namespace

std::string SessionTimeText(const DateTime& when) {
    return DateText(when) + " " + TimeText(when);
}

std::string DataAuditText(const std::string& user, const DateTime& when) {
    return "Decoded by:\t" + user + "\r\nDate:\t" + DateText(when) + "\r\nTime:\t" +
           TimeText(when) + "\r\n";
}

DateTime LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills the caller's own tm, unlike localtime, whose shared buffer another call
    // could overwrite.
    localtime_r(&now, &tm);
    DateTime t;
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    return t;
}

bool AddSessionRecord(db::DatabaseComp& database, const std::string& action,
                      const std::string& user, const DateTime& now) {
    db::Table* setup = database.FindTable("SETUP");
    db::Connection* c = database.EngineDatabase();
    if (!setup || !c)
        return false;
    // The key column alone decides the spelling, and the upper-case one wins if both key columns
    // are present.
    const SetupColumns* cols = setup->HasField(kUpper.key)   ? &kUpper
                               : setup->HasField(kMixed.key) ? &kMixed
                                                             : nullptr;
    if (!cols)
        return false;
    // These two actions carry the slide names forward from the last row; every other action
    // carries the decoded doses.
    const bool carriesSlides = action == "COPYING" || action == "MERGING DATABASES";
    const std::string carried = carriesSlides ? cols->slideNames : cols->decodedDoses;
    // Has to be read before the append, after which the new row would itself be the last one.
    const std::string carriedValue =
        setup->HasField(carried) ? LastRowText(*c, "SETUP", carried) : std::string();
    // A last key of 12 asks for 13, and an empty table asks for 1; if a row already holds the
    // wanted key, FreeKey goes past the largest.
    const std::int64_t key =
        FreeKey(*c, "SETUP", cols->key, LastRowInteger(*c, "SETUP", cols->key) + 1);
    db::Transaction tx(*c);
    database.AppendRecord("SETUP", {cols->key, cols->user, cols->start, cols->action, carried},
                          {std::to_string(key), user, SessionTimeText(now), action, carriedValue});
    tx.Commit();
    return true;
}

bool AddSystemAuditRecord(db::DatabaseComp& database, const std::string& user,
                          const DateTime& when) {
    db::Connection* c = database.EngineDatabase();
    if (!database.FindTable("SYSTEM_AUDIT") || !c)
        return false;
    // Counts rows instead of reading the last key: four rows ask for 5, unless 5 is already held.
    const std::int64_t id =
        FreeKey(*c, "SYSTEM_AUDIT", "System_ID", RowCount(*c, "SYSTEM_AUDIT") + 1);
    db::Transaction tx(*c);
    database.AppendRecord("SYSTEM_AUDIT", {"System_ID", "Data_Audit"},
                          {std::to_string(id), DataAuditText(user, when)});
    // Reached only when the append did not throw, so an engine error leaves this function without
    // a commit.
    tx.Commit();
    return true;
}

} // namespace slidebank::records
