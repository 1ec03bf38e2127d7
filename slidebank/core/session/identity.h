// The user identity written into every record and printout of one run.
#pragma once

#include <string>

namespace slidebank {

// Program-wide texts, empty until the main window fills them once.
extern std::string CurrentUserName;
extern std::string CurrentDomainName;
// The measurement and setup tables the analysis commands work on.
extern std::string CurrentDataTable;
extern std::string CurrentSetupTable;

// Domain, a backslash and the user name, joined as they stand.
std::string GetDomainUserName();

// Fills CurrentUserName, then CurrentDomainName (the domain is known only
// once the user has been asked for), from the account services.
void NoteUserIdentity();

} // namespace slidebank
