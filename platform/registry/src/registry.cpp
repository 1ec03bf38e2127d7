#include "platform/registry.h"

#include <algorithm>
#include <cstring>

#include "hive_store.h"
#include "platform/ini/ini_document.h"
#include "platform/winreg.h"

namespace platform::registry {

using detail::Find;
using detail::Key;
using detail::LoadHive;
using detail::ModifyHive;
using detail::SplitPath;

Value Value::String(std::string_view text) {
    return Value{REG_SZ, std::string(text)};
}

Value Value::Dword(DWORD v) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
    return Value{REG_DWORD, bytes};
}

namespace {

std::vector<std::string> classesPath(std::string_view path) {
    std::vector<std::string> parts{"Software", "Classes"};
    for (auto& p : SplitPath(path))
        parts.push_back(std::move(p));
    return parts;
}

// Both trees of the classes view, user first.
struct Classes {
    Key user, machine;
    const Key* userKey = nullptr;
    const Key* machineKey = nullptr;
};

LONG loadClasses(std::string_view path, Classes& c) {
    if (LONG rc = LoadHive(Hive::CurrentUser, c.user); rc != ERROR_SUCCESS)
        return rc;
    if (LONG rc = LoadHive(Hive::LocalMachine, c.machine); rc != ERROR_SUCCESS)
        return rc;
    auto parts = classesPath(path);
    c.userKey = Find(c.user, parts);
    c.machineKey = Find(c.machine, parts);
    return c.userKey || c.machineKey ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

// The hive that a change through the classes view goes to.
LONG classesTarget(std::string_view path, Hive& target) {
    Key user;
    if (LONG rc = LoadHive(Hive::CurrentUser, user); rc != ERROR_SUCCESS)
        return rc;
    target = Find(user, classesPath(path)) ? Hive::CurrentUser : Hive::LocalMachine;
    return ERROR_SUCCESS;
}

// Reads the key at the path: through the classes view the user's and then
// the machine's, whichever exist.
template <class Read> LONG readKeys(Hive hive, std::string_view path, Read read) {
    if (hive == Hive::ClassesRoot) {
        Classes c;
        if (LONG rc = loadClasses(path, c); rc != ERROR_SUCCESS)
            return rc;
        read(c.userKey);
        read(c.machineKey);
        return ERROR_SUCCESS;
    }
    Key root;
    if (LONG rc = LoadHive(hive, root); rc != ERROR_SUCCESS)
        return rc;
    const Key* k = Find(root, SplitPath(path));
    if (!k)
        return ERROR_FILE_NOT_FOUND;
    read(k);
    return ERROR_SUCCESS;
}

std::string classesPathText(std::string_view path) {
    return std::string("Software\\Classes\\") + std::string(path);
}

} // namespace

LONG KeyExists(Hive hive, std::string_view path) {
    if (hive == Hive::ClassesRoot) {
        Classes c;
        return loadClasses(path, c);
    }
    Key root;
    if (LONG rc = LoadHive(hive, root); rc != ERROR_SUCCESS)
        return rc;
    return Find(root, SplitPath(path)) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG CreateKey(Hive hive, std::string_view path, bool* created) {
    if (hive == Hive::ClassesRoot) {
        // Set only on success, which is the only road to its use; the
        // initial value keeps GCC's -Wmaybe-uninitialized from guessing.
        Hive target = Hive::CurrentUser;
        if (LONG rc = classesTarget(path, target); rc != ERROR_SUCCESS)
            return rc;
        return CreateKey(target, classesPathText(path), created);
    }
    return ModifyHive(hive, [&](Key& root, bool& changed) {
        Key* k = &root;
        for (const auto& part : SplitPath(path)) {
            Key* next = k->child(part);
            changed = !next;
            k = next ? next : &k->addChild(part);
        }
        if (created)
            *created = changed;
        return ERROR_SUCCESS;
    });
}

LONG DeleteKey(Hive hive, std::string_view path, bool recursive) {
    auto parts = SplitPath(path);
    if (parts.empty())
        return ERROR_ACCESS_DENIED;
    if (hive == Hive::ClassesRoot) {
        Classes c;
        if (LONG rc = loadClasses(path, c); rc != ERROR_SUCCESS)
            return rc;
        for (auto [h, k] : {std::pair{Hive::CurrentUser, c.userKey},
                            std::pair{Hive::LocalMachine, c.machineKey}}) {
            if (!k)
                continue;
            if (LONG rc = DeleteKey(h, classesPathText(path), recursive); rc != ERROR_SUCCESS)
                return rc;
        }
        return ERROR_SUCCESS;
    }
    return ModifyHive(hive, [&](Key& root, bool& changed) {
        auto parentParts = parts;
        parentParts.pop_back();
        Key* parent = Find(root, parentParts);
        Key* k = parent ? parent->child(parts.back()) : nullptr;
        if (!k)
            return ERROR_FILE_NOT_FOUND;
        if (!recursive && !k->children.empty())
            return ERROR_ACCESS_DENIED;
        parent->removeChild(parts.back());
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG SubKeys(Hive hive, std::string_view path, std::vector<std::string>& names) {
    names.clear();
    auto add = [&](const Key* k) {
        if (!k)
            return;
        for (const auto& child : k->children) {
            bool seen = std::any_of(names.begin(), names.end(),
                                    [&](const auto& n) { return EqualsNoCase(n, child->name); });
            if (!seen)
                names.push_back(child->name);
        }
    };
    if (LONG rc = readKeys(hive, path, add); rc != ERROR_SUCCESS)
        return rc;
    auto lower = [](std::string s) {
        for (char& ch : s)
            ch = (ch >= 'A' && ch <= 'Z') ? char(ch - 'A' + 'a') : ch;
        return s;
    };
    std::sort(names.begin(), names.end(),
              [&](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
    return ERROR_SUCCESS;
}

LONG Values(Hive hive, std::string_view path, std::vector<std::pair<std::string, Value>>& values) {
    values.clear();
    auto add = [&](const Key* k) {
        if (!k)
            return;
        for (const auto& entry : k->values) {
            bool seen = std::any_of(values.begin(), values.end(), [&](const auto& e) {
                return EqualsNoCase(e.first, entry.first);
            });
            if (!seen)
                values.push_back(entry);
        }
    };
    return readKeys(hive, path, add);
}

LONG GetValue(Hive hive, std::string_view path, std::string_view name, Value& value) {
    std::vector<std::pair<std::string, Value>> values;
    if (LONG rc = Values(hive, path, values); rc != ERROR_SUCCESS)
        return rc;
    for (auto& [n, v] : values) {
        if (EqualsNoCase(n, name)) {
            value = std::move(v);
            return ERROR_SUCCESS;
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

LONG SetValue(Hive hive, std::string_view path, std::string_view name, const Value& value) {
    if (hive == Hive::ClassesRoot) {
        Classes c;
        if (LONG rc = loadClasses(path, c); rc != ERROR_SUCCESS)
            return rc;
        return SetValue(c.userKey ? Hive::CurrentUser : Hive::LocalMachine, classesPathText(path),
                        name, value);
    }
    return ModifyHive(hive, [&](Key& root, bool& changed) {
        Key* k = Find(root, SplitPath(path));
        if (!k)
            return ERROR_FILE_NOT_FOUND;
        k->setValue(name, value);
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG DeleteValue(Hive hive, std::string_view path, std::string_view name) {
    if (hive == Hive::ClassesRoot) {
        Classes c;
        if (LONG rc = loadClasses(path, c); rc != ERROR_SUCCESS)
            return rc;
        LONG result = ERROR_FILE_NOT_FOUND;
        for (auto [h, k] : {std::pair{Hive::CurrentUser, c.userKey},
                            std::pair{Hive::LocalMachine, c.machineKey}}) {
            if (!k || !k->value(name))
                continue;
            if (LONG rc = DeleteValue(h, classesPathText(path), name); rc != ERROR_SUCCESS)
                return rc;
            result = ERROR_SUCCESS;
        }
        return result;
    }
    return ModifyHive(hive, [&](Key& root, bool& changed) {
        Key* k = Find(root, SplitPath(path));
        if (!k)
            return ERROR_FILE_NOT_FOUND;
        if (!k->removeValue(name))
            return ERROR_FILE_NOT_FOUND;
        changed = true;
        return ERROR_SUCCESS;
    });
}

std::optional<std::string> GetString(Hive hive, std::string_view path, std::string_view name) {
    Value v;
    if (GetValue(hive, path, name, v) != ERROR_SUCCESS ||
        (v.type != REG_SZ && v.type != REG_EXPAND_SZ))
        return std::nullopt;
    return v.data;
}

std::optional<DWORD> GetDword(Hive hive, std::string_view path, std::string_view name) {
    Value v;
    if (GetValue(hive, path, name, v) != ERROR_SUCCESS || v.type != REG_DWORD || v.data.size() != 4)
        return std::nullopt;
    DWORD d = 0;
    for (int i = 3; i >= 0; --i)
        d = (d << 8) | DWORD(static_cast<unsigned char>(v.data[std::size_t(i)]));
    return d;
}

} // namespace platform::registry
