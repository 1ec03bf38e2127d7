/*
 * Answers questions about users, groups and the host from the system's account database. Single
 * entries come from reentrant calls through one retrying helper, whose caller owns the buffer that
 * the entry's strings point into. Full listings walk the process-wide cursors under a mutex and
 * copy each name at once, because the next step may overwrite it.
 */
#include "platform/folders.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace platform {
namespace {

// Calls a reentrant lookup (getpwuid_r, getgrgid_r, ...) with a buffer that
// grows while the entry does not fit.
template <class Entry, class Lookup> std::optional<Entry> lookup(Lookup&& f, std::string& buf) {
    buf.resize(4096);
    for (;;) {
        Entry entry{};
        Entry* result = nullptr;
        int rc = f(&entry, buf.data(), buf.size(), &result);
        // The buffer doubles from 4096 bytes up to 16 MiB (4096 times 2 to the 12th). ERANGE at
        // that size falls through and counts as not found, which bounds the loop.
        if (rc == ERANGE && buf.size() < (1u << 24)) {
            buf.resize(buf.size() * 2);
            continue;
        }
        // No such entry shows as rc 0 with a null result, so callers cannot tell it from a failed
        // lookup.
        if (rc != 0 || !result)
            return std::nullopt;
        return entry;
    }
}

// The strings in the returned entry live in buf, which must stay alive and unchanged while they
// are used.
std::optional<passwd> userByName(const std::string& name, std::string& buf) {
    return lookup<passwd>([&](passwd* e, char* b, std::size_t n,
                              passwd** r) { return ::getpwnam_r(name.c_str(), e, b, n, r); },
                          buf);
}

std::optional<std::string> groupName(gid_t gid) {
    std::string buf;
    auto g = lookup<group>(
        [&](group* e, char* b, std::size_t n, group** r) { return ::getgrgid_r(gid, e, b, n, r); },
        buf);
    if (!g)
        return std::nullopt;
    // The name is copied out because buf ends with this function.
    return std::string(g->gr_name);
}

void addOnce(std::vector<std::string>& list, std::string name) {
    if (std::find(list.begin(), list.end(), name) == list.end())
        list.push_back(std::move(name));
}

// getgrent walks one process-wide cursor.
std::mutex groupScan;

} // namespace

std::string UserName() {
    std::string buf;
    auto pw = lookup<passwd>([&](passwd* e, char* b, std::size_t n,
                                 passwd** r) { return ::getpwuid_r(::geteuid(), e, b, n, r); },
                             buf);
    return pw ? std::string(pw->pw_name) : std::string();
}

std::string HostName() {
    char buf[256] = {};
    // Passing one byte less than the zeroed buffer keeps a final zero even if the name is cut
    // short.
    if (::gethostname(buf, sizeof buf - 1) != 0)
        return {};
    std::string name(buf);
    // "pc.example.org" gives "pc"; without a dot, find returns npos and the whole name is kept.
    return name.substr(0, name.find('.'));
}

std::string DomainName() {
    return HostName();
}

std::optional<std::vector<std::string>> GroupsOfUser(std::string_view user) {
    std::string buf;
    auto pw = userByName(std::string(user), buf);
    if (!pw)
        return std::nullopt;
    std::vector<gid_t> gids(64);
    int count = int(gids.size());
    while (::getgrouplist(pw->pw_name, pw->pw_gid, gids.data(), &count) < 0) {
        // On a negative return count normally holds the number needed. If it did not grow, the
        // size doubles, so each round offers more room.
        gids.resize(std::size_t(count) > gids.size() ? std::size_t(count) : gids.size() * 2);
        count = int(gids.size());
    }
    gids.resize(std::size_t(count));
    std::vector<std::string> names;
    // The primary group goes in first; the list from getgrouplist holds it again, and addOnce
    // drops the repeat. Group ids without a name are left out.
    if (auto primary = groupName(pw->pw_gid))
        names.push_back(*primary);
    for (gid_t gid : gids) {
        if (auto name = groupName(gid))
            addOnce(names, *name);
    }
    return names;
}

std::vector<std::string> AllGroups() {
    std::lock_guard lock(groupScan);
    std::vector<std::string> names;
    ::setgrent();
    while (group* g = ::getgrent())
        addOnce(names, g->gr_name);
    ::endgrent();
    return names;
}

std::optional<std::vector<std::string>> GroupMembers(std::string_view groupNameText) {
    std::string name(groupNameText);
    std::string buf;
    auto g = lookup<group>([&](group* e, char* b, std::size_t n,
                               group** r) { return ::getgrnam_r(name.c_str(), e, b, n, r); },
                           buf);
    if (!g)
        return std::nullopt;
    std::vector<std::string> members;
    for (char** m = g->gr_mem; m && *m; ++m)
        addOnce(members, *m);
    gid_t gid = g->gr_gid;
    // getpwent has a process-wide cursor as well, and the same mutex serves for it.
    std::lock_guard lock(groupScan);
    ::setpwent();
    while (passwd* pw = ::getpwent()) {
        // The group entry often does not list users who have it as their primary group, so they
        // are found through their own gid.
        if (pw->pw_gid == gid)
            addOnce(members, pw->pw_name);
    }
    ::endpwent();
    return members;
}

} // namespace platform
