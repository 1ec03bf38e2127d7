/*
 * Hands out message ids from a mutex-guarded map: a known name returns its stored id, a new one
 * takes the next id in the registered range.
 */
#include "platform/winmsg.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

namespace {

struct NoCaseLess {
    static char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
    bool operator()(const std::string& a, const std::string& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return lower(x) < lower(y); });
    }
};

} // namespace

UINT RegisterWindowMessage(const char* name) {
    if (!name || !*name)
        return 0;
    static std::mutex mutex;
    static std::map<std::string, UINT, NoCaseLess> ids;
    std::lock_guard lock(mutex);
    auto it = ids.find(name);
    if (it != ids.end())
        return it->second;
    // Entries are never erased, so the size is the next free offset: the third name gets 0xC002.
    UINT id = WM_REGISTERED_FIRST + UINT(ids.size());
    if (id > 0xFFFF)
        return 0;
    ids.emplace(name, id);
    return id;
}
