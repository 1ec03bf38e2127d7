#include "core/session/identity.h"

namespace slidebank {

std::string CurrentUserName;
std::string CurrentDomainName;
std::string CurrentDataTable;
std::string CurrentSetupTable;

std::string GetDomainUserName() {
    return CurrentDomainName + "\\" + CurrentUserName;
}

} // namespace slidebank
