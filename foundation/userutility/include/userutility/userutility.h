// Questions about the account the program runs under (user, logon domain,
// group membership, administrator state), and the per-user and all-users
// data and desktop folders. Compiled into every deliverable that needs it.
//
// Texts are UTF-8; every function that fills a list clears it first. The
// administration of accounts, groups and access lists is not possible here:
// those functions change nothing and answer false.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace UserUtility {

using StringList = std::vector<std::string>;

// The user name of the logged-on user; also stores the logon domain and
// server for the functions below. Answers the administrator state, or true
// when no account service exists (the user name is then the login name and
// the domain and server are empty).
bool GetCurrentWindowsUser(std::string& userName, StringList* groups = nullptr,
                           std::string* domain = nullptr, std::string* server = nullptr);

// Asks the account services, ahead and from any thread, what
// GetCurrentWindowsUser will ask them, so that the system's services keep
// the answers for it; stores nothing and shows no message.
void LookUpCurrentUserAhead();

// The logon domain stored by GetCurrentWindowsUser; empty before it ran.
std::string GetDomainName();
// The logon server stored by GetCurrentWindowsUser ("\\" and its name).
std::string GetLogonServer();
std::string GetLocalComputerName();

bool GetLocalGroups(StringList* groups);
bool CreateLocalGroup(const std::string& groupName, const std::string& comment);
// Members as "domain\name", or bare names when `fullNames` is false.
bool GetGroupMembers(const std::string& groupName, StringList* members, bool fullNames);
bool CreateUser(const std::string& userName);
bool AddUserToGroup(const std::string& userName, const std::string& groupName);
bool DeleteUser(const std::string& userName);
bool RemoveUserFromGroup(const std::string& userName, const std::string& groupName);
// True when "domain\user" (or the bare name while no domain is stored) is a
// member of "Administrators", compared exactly.
bool GetAdminStateForUser(const std::string& userName);
// True when the account's local groups can be read; fills `groups`.
bool CheckIfLocalUser(const std::string& userName, StringList* groups = nullptr);
bool GetDomainGroupsForUser(const std::string& userName, StringList* groups);
bool GetLocalGroupsForUser(const std::string& userName, StringList* groups);
// `accountName` is "domain\user" or a bare name; a domain other than this
// computer is read on its domain controller.
bool GetUserExtendedInfo(const std::string& accountName, std::string* fullName = nullptr,
                         std::uint32_t* lastLogon = nullptr, std::string* comment = nullptr);
// The ordinary user accounts of the domain (or of this computer).
bool GetAllUsers(const std::string& domainName, StringList* users);
bool SetPermissions(const std::string& userName, const std::string& unused, const std::string& path,
                    bool grant);

// Folders, created when missing, without a trailing separator.
std::string GetWindowsUserDir();
std::string GetWindowsAllUsersDir();
std::string GetDesktopDir();
std::string GetAllUserDesktopDir();

void UnloadLibraries();

} // namespace UserUtility
