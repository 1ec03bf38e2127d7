// The account services of this system: the logged-on account is the
// process's account, the host name stands for the logon domain and server,
// and the members of the administration groups make up "Administrators".
// There are no domain controllers. Each answer about the logon and the
// groups is looked up once per services object (once per run for the
// unit's own): every lookup goes through the system's name services, which
// open several files and directories each time.
#include "userutility/account_services.h"

#include "platform/folders.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <pwd.h>
#include <set>
#include <strings.h>
#include <unistd.h>

namespace UserUtility {
namespace {

constexpr const char* kAdministrators = "Administrators";
constexpr const char* kAdminGroups[] = {"sudo", "wheel", "admin"};

bool sameName(const std::string& a, const std::string& b) {
    return ::strcasecmp(a.c_str(), b.c_str()) == 0;
}

using Names = std::optional<std::vector<std::string>>;

// Answers kept under one lock, each looked up on its first question.
class Lookups {
public:
    std::optional<LogonInfo> Logon() {
        std::lock_guard lock(mutex_);
        if (!logon_) {
            std::string user = platform::UserName();
            logon_.emplace();
            if (!user.empty())
                logon_->emplace(LogonInfo{user, platform::DomainName(), platform::HostName()});
        }
        return *logon_;
    }

    Names MembersOf(const std::string& group) {
        std::lock_guard lock(mutex_);
        return membersLocked(group);
    }

    Names GroupsOf(const std::string& user) {
        std::lock_guard lock(mutex_);
        auto known = groupsOfUser_.find(user);
        if (known == groupsOfUser_.end())
            known = groupsOfUser_.emplace(user, platform::GroupsOfUser(user)).first;
        return known->second;
    }

    std::set<std::string> Administrators() {
        std::lock_guard lock(mutex_);
        std::set<std::string> names{"root"};
        for (const char* group : kAdminGroups)
            if (const Names& members = membersLocked(group))
                names.insert(members->begin(), members->end());
        return names;
    }

private:
    const Names& membersLocked(const std::string& group) {
        auto known = membersOfGroup_.find(group);
        if (known == membersOfGroup_.end())
            known = membersOfGroup_.emplace(group, platform::GroupMembers(group)).first;
        return known->second;
    }

    std::mutex mutex_;
    std::optional<std::optional<LogonInfo>> logon_;
    std::map<std::string, Names> membersOfGroup_;
    std::map<std::string, Names> groupsOfUser_;
};

class SystemServices : public AccountServices {
public:
    std::optional<LogonInfo> CurrentLogon() override { return lookups_.Logon(); }

    NetAnswer<std::vector<std::string>> LocalGroups() override {
        auto groups = platform::AllGroups();
        groups.push_back(kAdministrators);
        return {kNetSuccess, groups};
    }

    NetAnswer<std::vector<std::string>> GroupMembers(const std::string& group) override {
        std::vector<std::string> names;
        if (group == kAdministrators) {
            auto admins = lookups_.Administrators();
            names.assign(admins.begin(), admins.end());
        } else if (auto members = lookups_.MembersOf(group)) {
            names = *members;
        } else {
            return {kNetGroupNotFound, {}};
        }
        std::string host = platform::HostName();
        for (auto& name : names)
            name = host + "\\" + name;
        return {kNetSuccess, names};
    }

    NetAnswer<std::vector<std::string>> GroupsOfAccount(const std::string& account, bool) override {
        std::string user = account;
        if (auto slash = account.find('\\'); slash != std::string::npos) {
            if (!sameName(account.substr(0, slash), platform::HostName()))
                return {kNetNoSuchDomain, {}};
            user = account.substr(slash + 1);
        }
        auto groups = lookups_.GroupsOf(user);
        if (!groups)
            return {kNetUserNotFound, {}};
        if (lookups_.Administrators().count(user))
            groups->push_back(kAdministrators);
        return {kNetSuccess, *groups};
    }

    std::optional<std::string> DomainController(const std::string&) override {
        return std::nullopt;
    }

    NetAnswer<AccountDetails> AccountInfo(const std::string&, const std::string& user) override {
        passwd pw{};
        passwd* found = nullptr;
        std::vector<char> buf(16384);
        if (::getpwnam_r(user.c_str(), &pw, buf.data(), buf.size(), &found) != 0 || !found)
            return {kNetUserNotFound, {}};
        AccountDetails d;
        std::string gecos = pw.pw_gecos ? pw.pw_gecos : "";
        d.fullName = gecos.substr(0, gecos.find(','));
        return {kNetSuccess, d};
    }

    NetAnswer<std::vector<AccountEntry>> Accounts(const std::string&) override {
        static std::mutex passwdMutex;
        std::lock_guard lock(passwdMutex);
        std::vector<AccountEntry> entries;
        ::setpwent();
        while (passwd* pw = ::getpwent()) {
            // Service accounts below the first login uid and "nobody" are
            // not ordinary user accounts.
            bool normal = pw->pw_uid == 0 || (pw->pw_uid >= 1000 && pw->pw_uid != 65534);
            entries.push_back({pw->pw_name, normal ? kNormalAccount : 0u});
        }
        ::endpwent();
        return {kNetSuccess, entries};
    }

private:
    Lookups lookups_;
};

} // namespace

std::shared_ptr<AccountServices> SystemAccountServices() {
    return std::make_shared<SystemServices>();
}

} // namespace UserUtility
