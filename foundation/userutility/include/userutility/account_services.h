// The account services the user utility asks: who is logged on, which
// groups exist and who is in them. The system's own answers come from the
// platform layer; a replacement (or none at all, as on a system without the
// account services) can be installed to exercise every road.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace UserUtility {

// Result codes of the account services, as the callers test them.
inline constexpr int kNetSuccess = 0;
inline constexpr int kNetAccessDenied = 5;
inline constexpr int kNetMoreData = 234;
inline constexpr int kNetNoSuchDomain = 1355;
inline constexpr int kNetLogonFailure = 1326;
inline constexpr int kNetGroupNotFound = 2220;
inline constexpr int kNetUserNotFound = 2221;

// The account flag of an ordinary user account.
inline constexpr std::uint32_t kNormalAccount = 0x200;

struct LogonInfo {
    std::string userName;
    std::string logonDomain;
    std::string logonServer; // the bare server name
};

template <class T> struct NetAnswer {
    int code = kNetSuccess;
    T value{};
};

struct AccountEntry {
    std::string name;
    std::uint32_t flags = 0;
};

struct AccountDetails {
    std::string fullName;
    std::uint32_t lastLogon = 0; // seconds since 1970, 0 when unknown
    std::string comment;
};

class AccountServices {
public:
    virtual ~AccountServices() = default;

    // The logged-on user; nothing when the query fails.
    virtual std::optional<LogonInfo> CurrentLogon() = 0;
    virtual NetAnswer<std::vector<std::string>> LocalGroups() = 0;
    // Members as "domain\name".
    virtual NetAnswer<std::vector<std::string>> GroupMembers(const std::string& group) = 0;
    // `account` is "domain\name" or a bare name.
    virtual NetAnswer<std::vector<std::string>> GroupsOfAccount(const std::string& account,
                                                                bool indirect) = 0;
    // The domain controller's name, or nothing when there is none.
    virtual std::optional<std::string> DomainController(const std::string& domain) = 0;
    virtual NetAnswer<AccountDetails> AccountInfo(const std::string& server,
                                                  const std::string& user) = 0;
    virtual NetAnswer<std::vector<AccountEntry>> Accounts(const std::string& server) = 0;
};

// The services of this system, built on the platform's account layer.
std::shared_ptr<AccountServices> SystemAccountServices();

// Replaces the services the unit uses; null stands for a system without
// account services. The system's services are used until this is called.
void SetAccountServices(std::shared_ptr<AccountServices> services);

} // namespace UserUtility
