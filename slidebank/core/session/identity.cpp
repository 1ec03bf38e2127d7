/*
 * Holds the program-wide identity texts and fills user and domain from UserUtility; before
 * NoteUserIdentity has run, GetDomainUserName gives a lone backslash.
 */
#include "core/session/identity.h"

#include "userutility/userutility.h"

namespace slidebank {

std::string CurrentUserName;
std::string CurrentDomainName;
std::string CurrentDataTable;
std::string CurrentSetupTable;

std::string GetDomainUserName() {
    return CurrentDomainName + "\\" + CurrentUserName;
}

void NoteUserIdentity() {
    std::string user;
    UserUtility::GetCurrentWindowsUser(user);
    CurrentUserName = user;
    CurrentDomainName = UserUtility::GetDomainName();
}

} // namespace slidebank
