/*
 * Answers questions about accounts and folders by passing them to one AccountServices object or to
 * the platform layer, and turns result codes into true or false, filled lists and, for some
 * failures, a message box. The services object and the stored logon names live in one locked
 * State; services() hands out a shared pointer, so the services are asked with that lock released.
 * GetCurrentWindowsUser stores the logon domain, which later calls put before a bare user name, so
 * it has to run before GetAdminStateForUser or CheckIfLocalUser can ask about a domain account.
 */
#include "userutility/userutility.h"

#include "user_messages.h"
#include "userutility/account_services.h"

#include "platform/folders.h"

#include <exception>
#include <mutex>

namespace UserUtility {
namespace {

// One mutex guards all the fields. It is not recursive, so code that holds it must not call
// services(), storedDomain() or anything that uses them.
struct State {
    std::mutex mutex;
    // Tells "null was installed on purpose" from "nothing asked for yet": once set, a null pointer
    // stays null and means that there is no account service.
    bool replaced = false;
    std::shared_ptr<AccountServices> services;
    // Empty until GetCurrentWindowsUser stores a domain, and again after SetAccountServices.
    std::string logonDomain;
    // Kept with its two leading backslashes, as in "\\DC01".
    std::string logonServer;
};

State& state() {
    static State s;
    return s;
}

// Creates the system's services on the first call unless others were installed. The returned copy
// keeps the object alive for its caller even if SetAccountServices swaps it meanwhile on another
// thread.
std::shared_ptr<AccountServices> services() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.replaced && !s.services)
        s.services = SystemAccountServices();
    return s.services;
}

std::string storedDomain() {
    std::lock_guard lock(state().mutex);
    return state().logonDomain;
}

// The account as the account services name it: "domain\user" in a known
// domain, else the bare name.
std::string accountIn(const std::string& domain, const std::string& userName) {
    return domain.empty() ? userName : domain + "\\" + userName;
}

// The account in the logon domain stored by GetCurrentWindowsUser.
std::string qualified(const std::string& userName) {
    return accountIn(storedDomain(), userName);
}

// Who runs the program: the logon's user and domain, or without a logon
// answer the system's user name on this computer.
struct Runner {
    std::string userName;
    std::string domain;
};

Runner whoRuns(const std::optional<LogonInfo>& logon) {
    if (logon)
        return {logon->userName, logon->logonDomain};
    // The host name takes the place of the domain, so the account is still asked for in qualified
    // form.
    return {platform::UserName(), GetLocalComputerName()};
}

// The account's groups, looked up as a domain account first and directly
// when the domain is unknown.
NetAnswer<std::vector<std::string>> groupsOfAccount(AccountServices& svc,
                                                    const std::string& account) {
    auto answer = svc.GroupsOfAccount(account, true);
    // No other code leads to a second question: an unknown user, for instance, is reported after
    // one query.
    if (answer.code == kNetNoSuchDomain)
        answer = svc.GroupsOfAccount(account, false);
    return answer;
}

// A null list means that the caller wants just the yes or no.
void fill(StringList* list, const std::vector<std::string>& names) {
    if (list)
        *list = names;
}

std::string folder(const std::filesystem::path& p) {
    std::string s = p.string();
    // The size check keeps the root folder: "/data//" becomes "/data", but "/" stays "/".
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

} // namespace

// The stored domain and server came from the former services, so they go with them;
// GetCurrentWindowsUser has to run again to store new ones. The flag is set for null too, which
// keeps services() from falling back to the system's.
void SetAccountServices(std::shared_ptr<AccountServices> svc) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.replaced = true;
    s.services = std::move(svc);
    s.logonDomain.clear();
    s.logonServer.clear();
}

// Works in a fixed order: the logon, then the stored domain, then the groups, then the
// administrator state. The last two steps build the qualified account from the stored domain, so
// storing it later would make them ask about the wrong account.
bool GetCurrentWindowsUser(std::string& userName, StringList* groups, std::string* domain,
                           std::string* server) {
    auto svc = services();
    if (!svc) {
        userName = platform::UserName();
        if (domain)
            domain->clear();
        if (server)
            server->clear();
        return true;
    }
    const auto logon = svc->CurrentLogon();
    Runner runner = whoRuns(logon);
    userName = runner.userName;
    {
        // The block ends the lock before CheckIfLocalUser below, which takes the same mutex and
        // would otherwise block for good.
        std::lock_guard lock(state().mutex);
        state().logonDomain = std::move(runner.domain);
        if (logon)
            state().logonServer = "\\\\" + logon->logonServer;
    }
    // Without a logon answer the caller gets an empty domain, while the stored one is the
    // computer's name.
    if (domain)
        *domain = logon ? logon->logonDomain : std::string();
    if (server)
        *server = logon ? "\\\\" + logon->logonServer : std::string();
    // Fills the groups and serves as a gate: when they cannot be read, CheckIfLocalUser shows its
    // message and the administrators are not asked for.
    if (userName.empty() || !CheckIfLocalUser(userName, groups))
        return false;
    return GetAdminStateForUser(userName);
}

// Puts the group and administrator questions with the same arguments as GetCurrentWindowsUser and
// drops the answers; the gain lies in a services object that keeps them.
void LookUpCurrentUserAhead() {
    // This may be the start function of a thread, where an escaping exception would end the
    // program.
    try {
        auto svc = services();
        if (!svc)
            return;
        const Runner runner = whoRuns(svc->CurrentLogon());
        if (runner.userName.empty())
            return;
        // Calls the helper and not CheckIfLocalUser, which would read the stored domain, possibly
        // not set yet, and show a message on failure.
        groupsOfAccount(*svc, accountIn(runner.domain, runner.userName));
        svc->GroupMembers("Administrators");
    } catch (const std::exception&) {
        // GetCurrentWindowsUser asks again, and reports what fails.
    }
}

std::string GetDomainName() {
    return storedDomain();
}

std::string GetLogonServer() {
    std::lock_guard lock(state().mutex);
    return state().logonServer;
}

std::string GetLocalComputerName() {
    return platform::HostName();
}

bool GetLocalGroups(StringList* groups) {
    if (!groups) {
        ShowUserMessage("UserUtility::GetLocalGroups - error - groups = NULL");
        return false;
    }
    // Cleared before anything is asked, so a failure below leaves an empty list and not old names.
    groups->clear();
    auto svc = services();
    if (!svc) {
        ShowUserMessage("UserUtility::GetLocalGroups - error - no NetApi32.dll");
        return false;
    }
    auto answer = svc->LocalGroups();
    if (answer.code != kNetSuccess) {
        ShowUserMessage(
            "UserUtility::GetLocalGroups - NetLocalGroupEnum return not success - got " +
            std::to_string(answer.code));
        return false;
    }
    *groups = answer.value;
    return true;
}

// Administering accounts, groups and access lists needs rights this program
// does not take: these change nothing and report failure.
bool CreateLocalGroup(const std::string&, const std::string&) {
    return false;
}
bool CreateUser(const std::string&) {
    return false;
}
bool AddUserToGroup(const std::string&, const std::string&) {
    return false;
}
bool DeleteUser(const std::string&) {
    return false;
}
bool RemoveUserFromGroup(const std::string&, const std::string&) {
    return false;
}
bool SetPermissions(const std::string&, const std::string&, const std::string&, bool) {
    return false;
}

// Needs complete success: a partial answer, kNetMoreData, is refused here, whereas GetAllUsers
// accepts it.
bool GetGroupMembers(const std::string& groupName, StringList* members, bool fullNames) {
    if (members)
        members->clear();
    auto svc = services();
    if (!svc || !members)
        return false;
    auto answer = svc->GroupMembers(groupName);
    if (answer.code != kNetSuccess)
        return false;
    for (const auto& member : answer.value) {
        // "LAB\ann" has its backslash at 3, so the short form is "ann"; a member without one is
        // passed on whole.
        auto slash = member.find('\\');
        members->push_back(fullNames || slash == std::string::npos ? member
                                                                   : member.substr(slash + 1));
    }
    return true;
}

bool GetAdminStateForUser(const std::string& userName) {
    StringList members;
    if (!GetGroupMembers("Administrators", &members, true))
        return false;
    // Compared with the full member names, so while "LAB" is stored, "alice" matches "LAB\alice"
    // but neither "alice" nor "LAB\Alice".
    const std::string wanted = qualified(userName);
    for (const auto& member : members)
        if (member == wanted)
            return true;
    return false;
}

bool CheckIfLocalUser(const std::string& userName, StringList* groups) {
    if (groups)
        groups->clear();
    auto svc = services();
    if (!svc)
        return false;
    // Expects a bare name: with "LAB" stored, "LAB\alice" would turn into "LAB\LAB\alice".
    const std::string account = qualified(userName);
    const auto answer = groupsOfAccount(*svc, account);
    if (answer.code != kNetSuccess) {
        ShowUserMessage("NetUserGetLocalGroups failed for user [" + account +
                        "] : error code = " + std::to_string(answer.code));
        return false;
    }
    fill(groups, answer.value);
    return true;
}

bool GetDomainGroupsForUser(const std::string& userName, StringList* groups) {
    return GetLocalGroupsForUser(userName, groups);
}

bool GetLocalGroupsForUser(const std::string& userName, StringList* groups) {
    if (groups)
        groups->clear();
    auto svc = services();
    if (!svc || !groups)
        return false;
    // The name is asked for just as given: no stored domain is added, no direct query follows, and
    // a failure shows no message. CheckIfLocalUser differs in all three.
    auto answer = svc->GroupsOfAccount(userName, true);
    if (answer.code != kNetSuccess)
        return false;
    *groups = answer.value;
    return true;
}

bool GetUserExtendedInfo(const std::string& accountName, std::string* fullName,
                         std::uint32_t* lastLogon, std::string* comment) {
    auto svc = services();
    if (!svc)
        return false;
    std::string domain;
    std::string user = accountName;
    if (auto slash = accountName.find('\\'); slash != std::string::npos) {
        domain = accountName.substr(0, slash);
        user = accountName.substr(slash + 1);
    }
    std::string server;
    // A bare name leaves the domain empty, which is not the computer's name, so it goes to the
    // domain controller question too. The server stays empty just for this computer's own
    // accounts.
    if (domain != GetLocalComputerName()) {
        auto controller = svc->DomainController(domain);
        if (!controller)
            return false;
        server = *controller;
    }
    // The caller's variables are written after success alone; a failure leaves them as they were.
    auto answer = svc->AccountInfo(server, user);
    if (answer.code != kNetSuccess)
        return false;
    if (fullName)
        *fullName = answer.value.fullName;
    if (lastLogon)
        *lastLogon = answer.value.lastLogon;
    if (comment)
        *comment = answer.value.comment;
    return true;
}

bool GetAllUsers(const std::string& domainName, StringList* users) {
    if (users)
        users->clear();
    auto svc = services();
    if (!svc || !users)
        return false;
    std::string server;
    // A domain without a controller is no failure here: the server stays empty and the accounts
    // are read from there. GetUserExtendedInfo answers false in that case.
    if (!domainName.empty())
        if (auto controller = svc->DomainController(domainName))
            server = *controller;
    auto answer = svc->Accounts(server);
    if (answer.code == kNetSuccess || answer.code == kNetMoreData) {
        // Tests one bit, so further flags do no harm: 0x201 passes, 0x1000 does not.
        for (const auto& entry : answer.value)
            if (entry.flags & kNormalAccount)
                users->push_back(entry.name);
        return true;
    }
    // Of the failures, a refused logon is the one the user is told about; the others just answer
    // false.
    if (answer.code == kNetLogonFailure)
        ShowUserMessage("Cannot connect to domain controller");
    return false;
}

std::string GetWindowsUserDir() {
    return folder(platform::UserAppDataDir());
}
std::string GetWindowsAllUsersDir() {
    return folder(platform::CommonAppDataDir());
}
std::string GetDesktopDir() {
    return folder(platform::UserDesktopDir());
}
std::string GetAllUserDesktopDir() {
    return folder(platform::CommonDesktopDir());
}

// Nothing is held open between calls: the account services are asked
// afresh each time.
void UnloadLibraries() {}

} // namespace UserUtility
