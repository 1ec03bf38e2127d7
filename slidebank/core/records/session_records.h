// The traces that every change of an assay database leaves in it: a
// session record (one SETUP row naming the action, the user and the
// moment) and a system audit record (one SYSTEM_AUDIT row saying who
// decoded the database and when). Both write to the database they are
// given, inside the caller's transaction when one runs.
#pragma once

#include "core/db/database_comp.h"
#include "core/value/variant.h"

#include <string>

namespace slidebank::records {

// "yyyy-mm-dd HH:NN:SS"
std::string SessionTimeText(const DateTime& when);

// Appends the session record; false (nothing written) when the database
// has no SETUP table or SETUP has neither key column. Engine errors reach
// the caller.
bool AddSessionRecord(db::DatabaseComp& database, const std::string& action,
                      const std::string& user, const DateTime& now);

// "Decoded by:\t<user>\r\nDate:\t<yyyy-mm-dd>\r\nTime:\t<HH:NN:SS>\r\n"
std::string DataAuditText(const std::string& user, const DateTime& when);

// Appends the system audit record; false when there is no SYSTEM_AUDIT.
bool AddSystemAuditRecord(db::DatabaseComp& database, const std::string& user,
                          const DateTime& when);

// The local time now, to the second.
DateTime LocalNow();

} // namespace slidebank::records
