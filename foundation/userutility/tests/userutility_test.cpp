/*
 * Checks the user utility in two ways: against FakeServices, whose answers each test writes down
 * beforehand, and against the system's own services, compared with the password database, id and
 * getent. The UserUtilityTest fixture installs a new fake for each test, which also clears the
 * domain and server the unit has stored. The fake records the group and account queries it gets,
 * so tests can check what was asked as well as what came back. Where notices matter, a
 * MessageBoxScript collects the boxes.
 */
#include "userutility/account_services.h"
#include "userutility/userutility.h"

#include "platform/msgbox_script.h"
#include "testsupport/testsupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <pwd.h>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace UserUtility;
namespace fs = std::filesystem;

namespace userutility_test {

// Account services that answer what a test tells them to.
class FakeServices : public AccountServices {
public:
    // Empty unless a test sets it, which stands for a failed logon query.
    std::optional<LogonInfo> logon;
    NetAnswer<std::vector<std::string>> localGroups;
    // Keyed by group name; a group that is not entered answers kNetGroupNotFound.
    std::map<std::string, NetAnswer<std::vector<std::string>>> members;
    // Keyed by account, with "|direct" appended for queries that are not indirect, so a test can
    // give the first and the second attempt different answers. A missing key answers
    // kNetUserNotFound.
    std::map<std::string, NetAnswer<std::vector<std::string>>> groupsOf;
    // The account and the indirect flag of each GroupsOfAccount call, in order.
    std::vector<std::pair<std::string, bool>> groupQueries;
    // Domain name to controller name; a domain not entered has no controller.
    std::map<std::string, std::string> controllers;
    std::map<std::string, NetAnswer<AccountDetails>> details; // key "server|user"
    NetAnswer<std::vector<AccountEntry>> accounts;
    // The server of each Accounts call, in order, empty ones included.
    std::vector<std::string> accountServers;

    std::optional<LogonInfo> CurrentLogon() override { return logon; }
    NetAnswer<std::vector<std::string>> LocalGroups() override { return localGroups; }
    NetAnswer<std::vector<std::string>> GroupMembers(const std::string& group) override {
        auto it = members.find(group);
        return it == members.end() ? NetAnswer<std::vector<std::string>>{kNetGroupNotFound, {}}
                                   : it->second;
    }
    NetAnswer<std::vector<std::string>> GroupsOfAccount(const std::string& account,
                                                        bool indirect) override {
        groupQueries.emplace_back(account, indirect);
        auto it = groupsOf.find(account + (indirect ? "" : "|direct"));
        return it == groupsOf.end() ? NetAnswer<std::vector<std::string>>{kNetUserNotFound, {}}
                                    : it->second;
    }
    std::optional<std::string> DomainController(const std::string& domain) override {
        auto it = controllers.find(domain);
        if (it == controllers.end())
            return std::nullopt;
        return it->second;
    }
    NetAnswer<AccountDetails> AccountInfo(const std::string& server,
                                          const std::string& user) override {
        auto it = details.find(server + "|" + user);
        return it == details.end() ? NetAnswer<AccountDetails>{kNetUserNotFound, {}} : it->second;
    }
    NetAnswer<std::vector<AccountEntry>> Accounts(const std::string& server) override {
        accountServers.push_back(server);
        return accounts;
    }
};

// Finds the expected name from the effective user id through the password database, without the
// unit's help. The entry's texts lie in buf, so the name is copied into the returned string before
// buf goes.
std::string loginName() {
    passwd pw{};
    passwd* found = nullptr;
    std::vector<char> buf(16384);
    getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found);
    return found ? found->pw_name : "";
}

std::string hostName() {
    // Zeroed and filled to one byte less than its size, so the text is terminated even if the name
    // is cut.
    char buf[256] = {};
    gethostname(buf, sizeof buf - 1);
    std::string h = buf;
    // Keeps the part before the first dot: "ws01.lab" gives "ws01". Without a dot, find gives npos
    // and the whole name stays.
    return h.substr(0, h.find('.'));
}

// Each test gets its own fake, so answers and recorded queries do not carry over from one to the
// next.
class UserUtilityTest : public testing::Test {
protected:
    void SetUp() override { SetAccountServices(fake); }
    // A new system object follows the fake, so later tests find neither the fake's answers nor a
    // stored domain.
    void TearDown() override { SetAccountServices(SystemAccountServices()); }
    std::shared_ptr<FakeServices> fake = std::make_shared<FakeServices>();
};

TEST_F(UserUtilityTest, IdentityFromTheLogonAnswer) {
    fake->logon = LogonInfo{"alice", "LAB", "DC01"};
    // The key holds the domain: had the unit asked for plain "alice", the fake would answer
    // kNetUserNotFound and the call would be false.
    fake->groupsOf["LAB\\alice"] = {kNetSuccess, {"Users", "Administrators"}};
    fake->members["Administrators"] = {kNetSuccess, {"LAB\\bob", "LAB\\alice"}};
    std::string user, domain, server;
    // The old entry shows that the list is replaced and not added to.
    StringList groups{"stale"};
    EXPECT_TRUE(GetCurrentWindowsUser(user, &groups, &domain, &server));
    EXPECT_EQ(user, "alice");
    EXPECT_EQ(domain, "LAB");
    // In the source each backslash is doubled; the text itself is \\DC01.
    EXPECT_EQ(server, "\\\\DC01");
    EXPECT_EQ(groups, (StringList{"Users", "Administrators"}));
    EXPECT_EQ(GetDomainName() + "\\" + user, "LAB\\alice");
    EXPECT_EQ(GetLogonServer(), "\\\\DC01");
}

TEST_F(UserUtilityTest, AdministratorMatchIsExactAndQualified) {
    struct Case {
        std::vector<std::string> administrators;
        bool admin;
    } cases[] = {
        {{"HOST\\alice"}, true},   {{"HOST\\Alice"}, false}, // letter case counts
        {{"alice"}, false}, // a bare name is not the qualified account
        {{"OTHER\\alice"}, false}, {{}, false},
    };
    fake->logon = LogonInfo{"alice", "HOST", "HOST"};
    // The groups must be readable in each round, or GetCurrentWindowsUser would answer false
    // before it looks at the administrators.
    fake->groupsOf["HOST\\alice"] = {kNetSuccess, {"Users"}};
    for (const auto& c : cases) {
        fake->members["Administrators"] = {kNetSuccess, c.administrators};
        std::string user;
        EXPECT_EQ(GetCurrentWindowsUser(user), c.admin) << testing::PrintToString(c.administrators);
    }
    // With the group gone the fake answers kNetGroupNotFound, and a list that cannot be read
    // counts as not being an administrator.
    fake->members.erase("Administrators");
    EXPECT_FALSE(GetAdminStateForUser("alice"));
}

TEST_F(UserUtilityTest, WithoutAccountServicesTheLoginNameAndNoDomain) {
    SetAccountServices(nullptr);
    // Filled beforehand, so that the clearing of both texts can be seen.
    std::string user, domain = "x", server = "y";
    // True here means that there is no account service to ask, not that an administrators list was
    // read.
    EXPECT_TRUE(GetCurrentWindowsUser(user, nullptr, &domain, &server));
    EXPECT_EQ(user, loginName());
    EXPECT_EQ(domain, "");
    EXPECT_EQ(server, "");
    // Installing null cleared the stored domain, and the lookup without services stores none.
    EXPECT_EQ(GetDomainName(), "");
    StringList list{"stale"};
    EXPECT_FALSE(CheckIfLocalUser(user, &list));
    // The call refused to answer but still emptied the list.
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(GetGroupMembers("Administrators", &list, true));
    EXPECT_FALSE(GetUserExtendedInfo(user));
    EXPECT_FALSE(GetAllUsers("", &list));
}

TEST_F(UserUtilityTest, FailedLogonQueryStoresTheComputerNameOnly) {
    fake->logon = std::nullopt;
    std::string host = hostName();
    fake->groupsOf[host + "\\" + loginName()] = {kNetSuccess, {"Users"}};
    std::string user, domain = "x", server = "y";
    // False because the fake has no "Administrators" group; the groups of the account itself were
    // readable.
    EXPECT_FALSE(GetCurrentWindowsUser(user, nullptr, &domain, &server));
    EXPECT_EQ(user, loginName());
    EXPECT_EQ(domain, "");
    EXPECT_EQ(server, "");
    // The caller's domain stayed empty above, while the stored one is the computer's name; later
    // questions are qualified with it.
    EXPECT_EQ(GetDomainName(), host);
    EXPECT_EQ(GetLocalComputerName(), host);
    // The membership question went out for the computer-qualified account.
    ASSERT_FALSE(fake->groupQueries.empty());
    // The check before this ends the test on an empty list, on which front() would be undefined.
    EXPECT_EQ(fake->groupQueries.front().first, host + "\\" + loginName());
}

TEST_F(UserUtilityTest, LocalGroupQueryRetriesDirectOnlyForAnUnknownDomain) {
    fake->logon = LogonInfo{"carol", "LAB", "DC01"};
    std::string user;
    // Run for the domain it stores: from here on "carol" is asked for as "LAB\carol". Its own
    // queries are then cleared away.
    GetCurrentWindowsUser(user);
    fake->groupQueries.clear();
    fake->groupsOf["LAB\\carol"] = {kNetNoSuchDomain, {}};
    fake->groupsOf["LAB\\carol|direct"] = {kNetSuccess, {"Readers"}};
    StringList groups;
    EXPECT_TRUE(CheckIfLocalUser("carol", &groups));
    EXPECT_EQ(groups, StringList{"Readers"});
    // The indirect question comes first; the direct one follows because the first answer was
    // kNetNoSuchDomain.
    EXPECT_EQ(fake->groupQueries, (std::vector<std::pair<std::string, bool>>{
                                      {"LAB\\carol", true}, {"LAB\\carol", false}}));
    // The "|direct" entry would still give "Readers", so a false result proves that an unknown
    // user is not asked for a second time.
    fake->groupsOf["LAB\\carol"] = {kNetUserNotFound, {}};
    EXPECT_FALSE(CheckIfLocalUser("carol", &groups));
    EXPECT_TRUE(groups.empty());
}

TEST_F(UserUtilityTest, GroupMembersWithAndWithoutDomain) {
    // Two domains and a name without any: the short form drops whatever stands before the
    // backslash and leaves "solo" alone.
    fake->members["Staff"] = {kNetSuccess, {"LAB\\ann", "HOST\\ben", "solo"}};
    StringList list;
    EXPECT_TRUE(GetGroupMembers("Staff", &list, true));
    EXPECT_EQ(list, (StringList{"LAB\\ann", "HOST\\ben", "solo"}));
    EXPECT_TRUE(GetGroupMembers("Staff", &list, false));
    EXPECT_EQ(list, (StringList{"ann", "ben", "solo"}));
    // kNetMoreData marks an incomplete list. It is refused, and the three names from the call
    // before are gone as well.
    fake->members["Big"] = {kNetMoreData, {"LAB\\x"}};
    EXPECT_FALSE(GetGroupMembers("Big", &list, true));
    EXPECT_TRUE(list.empty());
}

TEST_F(UserUtilityTest, ExtendedInfoReadsLocallyOrOnTheDomainController) {
    const std::string host = hostName();
    // The key is "server|user", so an empty server stands for this computer. The two records
    // differ in each field, which shows where an answer was read.
    fake->details["|dave"] = {kNetSuccess, {"Dave Local", 1234, "here"}};
    fake->details["DC9|dave"] = {kNetSuccess, {"Dave Domain", 99, "there"}};
    fake->controllers["CORP"] = "DC9";
    std::string full, comment;
    std::uint32_t last = 0;
    EXPECT_TRUE(GetUserExtendedInfo(host + "\\dave", &full, &last, &comment));
    EXPECT_EQ(full, "Dave Local");
    EXPECT_EQ(last, 1234u);
    EXPECT_EQ(comment, "here");
    // The other outputs are left out here, which is allowed.
    EXPECT_TRUE(GetUserExtendedInfo("CORP\\dave", &full));
    EXPECT_EQ(full, "Dave Domain");
    // A bare name asks for the controller of an empty domain name; none here.
    EXPECT_FALSE(GetUserExtendedInfo("dave", &full));
    // A domain without a controller fails before any account is looked up.
    EXPECT_FALSE(GetUserExtendedInfo("NOWHERE\\dave", &full));
}

TEST_F(UserUtilityTest, AllUsersListsOrdinaryAccountsOnly) {
    // Two entries carry the 0x200 bit, "bob" with a further flag (0x201). 0x1000 lacks it, so
    // "WS01$" is left out.
    fake->accounts = {kNetSuccess,
                      {{"alice", kNormalAccount}, {"WS01$", 0x1000}, {"bob", kNormalAccount | 1}}};
    fake->controllers["CORP"] = "DC9";
    StringList users{"stale"};
    EXPECT_TRUE(GetAllUsers("", &users));
    EXPECT_EQ(users, (StringList{"alice", "bob"}));
    EXPECT_TRUE(GetAllUsers("CORP", &users));
    EXPECT_TRUE(GetAllUsers("NOWHERE", &users));
    // "CORP" leads to its controller, while "NOWHERE" has none and falls back to the empty server,
    // like the call without a domain.
    EXPECT_EQ(fake->accountServers, (std::vector<std::string>{"", "DC9", ""}));
    // An incomplete list is accepted here, unlike in GetGroupMembers.
    fake->accounts = {kNetMoreData, {{"carl", kNormalAccount}}};
    EXPECT_TRUE(GetAllUsers("", &users));
    EXPECT_EQ(users, StringList{"carl"});
    // The refused answer still carries a name, to show that a failure passes nothing on.
    fake->accounts = {kNetAccessDenied, {{"x", kNormalAccount}}};
    EXPECT_FALSE(GetAllUsers("", &users));
    EXPECT_TRUE(users.empty());
}

TEST_F(UserUtilityTest, AdministrationChangesNothingAndFails) {
    testsupport::TempDir dir;
    auto file = dir / "f.txt";
    testsupport::writeFile(file, "x");
    // Taken from a real file, so that SetPermissions is judged by its effect as well as by its
    // answer.
    auto before = fs::status(file).permissions();
    EXPECT_FALSE(CreateLocalGroup("Analysts", "comment"));
    EXPECT_FALSE(CreateUser("newuser"));
    EXPECT_FALSE(AddUserToGroup("alice", "Analysts"));
    EXPECT_FALSE(RemoveUserFromGroup("alice", "Analysts"));
    EXPECT_FALSE(DeleteUser("alice"));
    EXPECT_FALSE(SetPermissions("alice", "", file.string(), true));
    EXPECT_FALSE(SetPermissions("alice", "", file.string(), false));
    EXPECT_EQ(fs::status(file).permissions(), before);
}

TEST(UserUtilityFolders, HonourTheOverridesAndAreCreated) {
    testsupport::TempDir dir;
    // The overrides must be in place before the first folder is asked for; each points to a
    // different sub-folder, so a mix-up between the four functions would show.
    testsupport::ScopedEnv data("XDG_DATA_HOME", (dir / "data").string());
    testsupport::ScopedEnv common("TARVINE_COMMON_APPDATA", (dir / "common").string());
    testsupport::ScopedEnv desktop("XDG_DESKTOP_DIR", (dir / "desk").string());
    testsupport::ScopedEnv commonDesktop("TARVINE_COMMON_DESKTOP", (dir / "cdesk").string());
    struct Case {
        std::string (*get)();
        fs::path expected;
    } cases[] = {
        {GetWindowsUserDir, dir / "data"},
        {GetWindowsAllUsersDir, dir / "common"},
        {GetDesktopDir, dir / "desk"},
        {GetAllUserDesktopDir, dir / "cdesk"},
    };
    for (const auto& c : cases) {
        std::string got = c.get();
        EXPECT_EQ(got, c.expected.string());
        // The test made none of these sub-folders, so their existence shows that the call did.
        EXPECT_TRUE(fs::is_directory(got)) << got;
        EXPECT_NE(got.back(), '/');
    }
    // Callers append their own sub-folders after a separator.
    EXPECT_EQ(fs::path(GetWindowsAllUsersDir() + "/Tarvine Dodizov/Common/ZQ.INI"),
              dir / "common" / "Tarvine Dodizov" / "Common" / "ZQ.INI");
}

TEST(UserUtilitySystem, IdentityOfThisProcess) {
    // This test is outside the fixture and installs the system's services itself, which also
    // clears any stored domain.
    SetAccountServices(SystemAccountServices());
    std::string user, domain, server;
    // The result is not checked, as it depends on whether the account running the tests is an
    // administrator.
    GetCurrentWindowsUser(user, nullptr, &domain, &server);
    EXPECT_EQ(user, loginName());
    EXPECT_EQ(domain, hostName());
    EXPECT_EQ(GetDomainName() + "\\" + user, hostName() + "\\" + loginName());
    EXPECT_EQ(server, "\\\\" + hostName());
    StringList groups;
    EXPECT_TRUE(GetLocalGroups(&groups));
    // Holds on any system, because the services add "Administrators" to the groups they find.
    EXPECT_FALSE(groups.empty());
    EXPECT_FALSE(GetLocalGroups(nullptr));
}

// Splits at white space, the form in which "id -Gn" prints its group names.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// The members of a group as getent lists them (its last field).
std::vector<std::string> getentMembers(const std::string& group) {
    const auto result = testsupport::run({"getent", "group", group});
    std::string line = result.out.substr(0, result.out.find('\n'));
    std::vector<std::string> names;
    // A group the system does not have makes getent fail; it then simply adds no names.
    if (result.exitCode != 0 || line.empty())
        return names;
    // From "staff:x:50:ann,bob" the part after the last colon is "ann,bob", which gives two names.
    // An empty last field gives none.
    std::istringstream in(line.substr(line.rfind(':') + 1));
    for (std::string name; std::getline(in, name, ',');)
        if (!name.empty())
            names.push_back(name);
    return names;
}

// The system's answers, asked twice of one services object (the second
// time from what it kept), are those of id and getent.
TEST(UserUtilitySystem, GroupsAndAdministratorsAsTheSystemToolsSayTwice) {
    if (!testsupport::haveTool("id") || !testsupport::haveTool("getent"))
        GTEST_SKIP() << "id or getent missing";
    const std::string user = loginName();
    std::vector<std::string> groups = words(testsupport::run({"id", "-Gn"}).out);
    // Built by the same rule as the services' own list: root, then the members of three groups.
    // The set drops a name that occurs in more than one.
    std::set<std::string> admins{"root"};
    for (const char* group : {"sudo", "wheel", "admin"})
        for (const auto& name : getentMembers(group))
            admins.insert(name);
    // The system does not know this group; the services add it for administrators, so the expected
    // list must too.
    if (admins.count(user))
        groups.push_back("Administrators");
    // The tools and the services may list names in different orders, so both sides are sorted
    // before they are compared.
    std::sort(groups.begin(), groups.end());
    std::vector<std::string> adminMembers;
    // The services return members with the host name in front.
    for (const auto& name : admins)
        adminMembers.push_back(hostName() + "\\" + name);
    std::sort(adminMembers.begin(), adminMembers.end());

    const auto services = SystemAccountServices();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const auto logon = services->CurrentLogon();
        ASSERT_TRUE(logon);
        EXPECT_EQ(logon->userName, user);
        // The part before the backslash must name this host; any other domain is answered with
        // kNetNoSuchDomain.
        auto ofUser = services->GroupsOfAccount(hostName() + "\\" + user, false);
        ASSERT_EQ(ofUser.code, kNetSuccess);
        std::sort(ofUser.value.begin(), ofUser.value.end());
        EXPECT_EQ(ofUser.value, groups);
        auto members = services->GroupMembers("Administrators");
        ASSERT_EQ(members.code, kNetSuccess);
        std::sort(members.value.begin(), members.value.end());
        EXPECT_EQ(members.value, adminMembers);
        // Asked in both rounds as well, so the second one checks that a "not found" is kept and
        // repeated correctly.
        EXPECT_EQ(services->GroupsOfAccount("no-such-user-here", false).code, kNetUserNotFound);
    }
}

// The questions asked ahead are those the identity lookup asks after it,
// whatever the answers; asking ahead stores no domain and shows nothing,
// and the lookup after it still shows its failure.
TEST_F(UserUtilityTest, LookUpAheadAsksWhatTheIdentityLookupAsksAndShowsNothing) {
    const std::string host = hostName();
    const std::string login = loginName();
    // The expected group queries are not written down: each case compares the two calls with each
    // other. Only the messages are listed.
    struct Case {
        const char* name;
        std::optional<LogonInfo> logon;
        std::map<std::string, NetAnswer<std::vector<std::string>>> groupsOf;
        std::vector<std::string> messages;
    } cases[] = {
        {"readable",
         LogonInfo{"alice", "LAB", "DC01"},
         {{"LAB\\alice", {kNetSuccess, {"Users"}}}},
         {}},
        {"unknown domain",
         LogonInfo{"carol", "LAB", "DC01"},
         {{"LAB\\carol", {kNetNoSuchDomain, {}}}, {"LAB\\carol|direct", {kNetSuccess, {"R"}}}},
         {}},
        {"unreadable",
         LogonInfo{"erin", "LAB", "DC01"},
         {},
         {"NetUserGetLocalGroups failed for user [LAB\\erin] : error code = 2221"}},
        {"no logon answer", std::nullopt, {{host + "\\" + login, {kNetSuccess, {"Users"}}}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new fake for empty query records, and installing it clears the domain
        // that the case before stored.
        fake = std::make_shared<FakeServices>();
        SetAccountServices(fake);
        fake->logon = c.logon;
        fake->groupsOf = c.groupsOf;
        fake->members["Administrators"] = {kNetSuccess, {"LAB\\alice"}};
        // In place before the first call, so that a box shown by the lookup ahead would be caught
        // too.
        platform::MessageBoxScript script;
        LookUpCurrentUserAhead();
        EXPECT_TRUE(script.Shown().empty());
        EXPECT_EQ(GetDomainName(), "");
        // Copied before the record is cleared, so it can be compared with what the identity lookup
        // asks next.
        const auto askedAhead = fake->groupQueries;
        fake->groupQueries.clear();
        std::string user;
        GetCurrentWindowsUser(user);
        // Covers accounts, flags and order of the group queries. The fake keeps no record of
        // GroupMembers calls, so that question is not compared.
        EXPECT_EQ(askedAhead, fake->groupQueries);
        std::vector<std::string> texts;
        for (const auto& box : script.Shown())
            texts.push_back(box.text);
        // In the "unreadable" case no groups are entered, so the fake answers kNetUserNotFound,
        // the 2221 in the text.
        EXPECT_EQ(texts, c.messages);
    }
    // Without services there is nothing to ask, and the call must simply return.
    SetAccountServices(nullptr);
    LookUpCurrentUserAhead();
}

// Asked ahead on another thread while the identity lookup runs, the system's
// answers are those a services object of its own gives.
TEST(UserUtilitySystem, LookUpAheadOnAnotherThreadGivesTheDirectAnswers) {
    SetAccountServices(SystemAccountServices());
    std::string directUser;
    StringList directGroups;
    // The reference answers, taken while no other thread is asking.
    const bool directAdmin = GetCurrentWindowsUser(directUser, &directGroups);
    EXPECT_EQ(directUser, loginName());

    // A new object has kept nothing yet, so both threads below may be the first to ask. Reusing
    // the first object would just read back its kept answers.
    SetAccountServices(SystemAccountServices());
    std::thread ahead(LookUpCurrentUserAhead);
    std::string user;
    StringList groups;
    const bool admin = GetCurrentWindowsUser(user, &groups);
    // Must come before the end of the test: destroying a thread that was not joined ends the
    // program.
    ahead.join();
    EXPECT_EQ(user, directUser);
    EXPECT_EQ(groups, directGroups);
    EXPECT_EQ(admin, directAdmin);
    EXPECT_EQ(GetDomainName(), hostName());
}

TEST_F(UserUtilityTest, FailuresShowTheirMessages) {
    platform::MessageBoxScript script;
    // No groups are entered for erin, so the lookup below fails with kNetUserNotFound.
    fake->logon = LogonInfo{"erin", "LAB", "DC01"};
    std::string user;
    GetCurrentWindowsUser(user); // erin's groups cannot be read
    EXPECT_FALSE(GetLocalGroups(nullptr));
    fake->localGroups = {kNetAccessDenied, {}};
    StringList groups;
    EXPECT_FALSE(GetLocalGroups(&groups));
    fake->accounts = {kNetLogonFailure, {}};
    EXPECT_FALSE(GetAllUsers("", &groups));
    // Comes last because it takes the fake away, which the calls above still need.
    SetAccountServices(nullptr);
    EXPECT_FALSE(GetLocalGroups(&groups));
    std::vector<std::string> texts;
    for (const auto& box : script.Shown()) {
        texts.push_back(box.text);
        EXPECT_EQ(box.flags, MB_OK);
    }
    // The order is that of the calls above. The numbers are the codes the fake gave: 2221 is
    // kNetUserNotFound and 5 is kNetAccessDenied.
    EXPECT_EQ(texts,
              (std::vector<std::string>{
                  "NetUserGetLocalGroups failed for user [LAB\\erin] : error code = 2221",
                  "UserUtility::GetLocalGroups - error - groups = NULL",
                  "UserUtility::GetLocalGroups - NetLocalGroupEnum return not success - got 5",
                  "Cannot connect to domain controller",
                  "UserUtility::GetLocalGroups - error - no NetApi32.dll"}));
}

} // namespace userutility_test
