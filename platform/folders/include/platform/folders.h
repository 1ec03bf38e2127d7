// Where per-user and all-users data live, and who the user is.
//
// Folders (each created with its missing parents when asked for, like the
// desktop's "create if missing" folder queries; a folder that cannot be
// created is still returned, and the caller's file access then fails):
//   user application data      $XDG_DATA_HOME, else ~/.local/share
//   all-users application data $TARVINE_COMMON_APPDATA, else /var/lib/tarvine
//                              (made by the installer, writable by the users
//                              who share settings)
//   user desktop               $XDG_DESKTOP_DIR, else ~/Desktop
//   all-users desktop          $TARVINE_COMMON_DESKTOP, else
//                              <all-users application data>/Desktop
// ~ is $HOME, else the home folder of the account.
//
// Identity: the account of the effective user id; the host name stands in
// for the logon domain and the computer name.
#pragma once

#include "platform/platform_export.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace TARVINE_PLATFORM_EXPORT platform {

std::filesystem::path UserAppDataDir();
std::filesystem::path CommonAppDataDir();
std::filesystem::path UserDesktopDir();
std::filesystem::path CommonDesktopDir();
std::filesystem::path HomeDir();

// The folder holding the running program file (no trailing separator).
std::filesystem::path ProgramDir();

// Where the system's shared libraries live, as the Windows system folder
// does for its DLLs: $TARVINE_SYSTEM_DIR when set, else the folder of the C
// library (the multiarch library folder), no trailing separator.
std::filesystem::path SystemDir();

// The login name; empty when the account cannot be found.
std::string UserName();
// The host name up to its first dot.
std::string HostName();
std::string DomainName();

// Names of the groups the user belongs to (primary group first), or nothing
// when there is no such account.
std::optional<std::vector<std::string>> GroupsOfUser(std::string_view user);
// Every group known to the system.
std::vector<std::string> AllGroups();
// Login names of the group's members (listed members and those whose primary
// group it is), or nothing when there is no such group.
std::optional<std::vector<std::string>> GroupMembers(std::string_view group);

} // namespace platform
