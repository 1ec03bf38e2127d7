#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/winreg.h"

namespace {

using platform::registry::Hive;
using platform::registry::Value;
namespace reg = platform::registry;

struct OpenKey {
    Hive hive;
    std::string path;
    REGSAM access;
    bool predefined = false;
};

class HandleTable {
public:
    bool lookup(HKEY key, OpenKey& out) {
        switch (key) {
        case HKEY_CLASSES_ROOT:
            out = {Hive::ClassesRoot, "", KEY_ALL_ACCESS, true};
            return true;
        case HKEY_CURRENT_USER:
            out = {Hive::CurrentUser, "", KEY_ALL_ACCESS, true};
            return true;
        case HKEY_LOCAL_MACHINE:
            out = {Hive::LocalMachine, "", KEY_ALL_ACCESS, true};
            return true;
        default:
            break;
        }
        std::lock_guard lock(mutex_);
        auto it = keys_.find(key);
        if (it == keys_.end())
            return false;
        out = it->second;
        return true;
    }
    HKEY add(OpenKey k) {
        std::lock_guard lock(mutex_);
        HKEY h = next_;
        next_ += 4;
        keys_.emplace(h, std::move(k));
        return h;
    }
    bool remove(HKEY key) {
        std::lock_guard lock(mutex_);
        return keys_.erase(key) != 0;
    }

private:
    std::mutex mutex_;
    std::unordered_map<HKEY, OpenKey> keys_;
    HKEY next_ = 0x00000100;
};

HandleTable& handles() {
    static HandleTable* t = new HandleTable;
    return *t;
}

std::string join(const std::string& base, const char* sub) {
    if (!sub || !*sub)
        return base;
    return base.empty() ? std::string(sub) : base + "\\" + sub;
}

// The open key, checked to still exist and to allow `needed`.
LONG resolve(HKEY key, REGSAM needed, OpenKey& k) {
    if (!handles().lookup(key, k))
        return ERROR_INVALID_HANDLE;
    if ((k.access & needed) != needed)
        return ERROR_ACCESS_DENIED;
    if (k.predefined)
        return ERROR_SUCCESS;
    LONG rc = reg::KeyExists(k.hive, k.path);
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_KEY_DELETED : rc;
}

bool isText(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ;
}

std::string wireBytes(const Value& v) {
    return isText(v.type) ? v.data + '\0' : v.data;
}

LONG copyName(const std::string& name, char* buffer, DWORD* size) {
    if (!buffer || !size)
        return ERROR_INVALID_PARAMETER;
    if (name.size() + 1 > *size)
        return ERROR_MORE_DATA;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = DWORD(name.size());
    return ERROR_SUCCESS;
}

LONG copyData(const Value& v, DWORD* type, BYTE* data, DWORD* dataSize) {
    if (type)
        *type = v.type;
    std::string bytes = wireBytes(v);
    if (!dataSize)
        return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    DWORD room = *dataSize;
    *dataSize = DWORD(bytes.size());
    if (!data)
        return ERROR_SUCCESS;
    if (bytes.size() > room)
        return ERROR_MORE_DATA;
    std::memcpy(data, bytes.data(), bytes.size());
    return ERROR_SUCCESS;
}

} // namespace

LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD, REGSAM access, HKEY* result) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = 0;
    OpenKey base;
    if (LONG rc = resolve(key, 0, base); rc != ERROR_SUCCESS)
        return rc;
    OpenKey k{base.hive, join(base.path, subKey), access};
    if (LONG rc = reg::KeyExists(k.hive, k.path); rc != ERROR_SUCCESS)
        return rc;
    *result = handles().add(std::move(k));
    return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD, char*, DWORD, REGSAM access, void*,
                    HKEY* result, DWORD* disposition) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = 0;
    OpenKey base;
    if (LONG rc = resolve(key, 0, base); rc != ERROR_SUCCESS)
        return rc;
    OpenKey k{base.hive, join(base.path, subKey), access};
    bool created = false;
    if (LONG rc = reg::CreateKey(k.hive, k.path, &created); rc != ERROR_SUCCESS)
        return rc;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = handles().add(std::move(k));
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE)
        return ERROR_SUCCESS;
    return handles().remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegDeleteKey(HKEY key, const char* subKey) {
    OpenKey k;
    if (LONG rc = resolve(key, 0, k); rc != ERROR_SUCCESS)
        return rc;
    if (!subKey || !*subKey)
        return ERROR_INVALID_PARAMETER;
    return reg::DeleteKey(k.hive, join(k.path, subKey), false);
}

LONG RegDeleteTree(HKEY key, const char* subKey) {
    OpenKey k;
    if (LONG rc = resolve(key, 0, k); rc != ERROR_SUCCESS)
        return rc;
    if (subKey && *subKey)
        return reg::DeleteKey(k.hive, join(k.path, subKey), true);
    std::vector<std::string> children;
    if (LONG rc = reg::SubKeys(k.hive, k.path, children); rc != ERROR_SUCCESS)
        return rc;
    for (const auto& child : children) {
        if (LONG rc = reg::DeleteKey(k.hive, join(k.path, child.c_str()), true);
            rc != ERROR_SUCCESS)
            return rc;
    }
    std::vector<std::pair<std::string, Value>> values;
    if (LONG rc = reg::Values(k.hive, k.path, values); rc != ERROR_SUCCESS)
        return rc;
    for (const auto& [name, v] : values) {
        if (LONG rc = reg::DeleteValue(k.hive, k.path, name); rc != ERROR_SUCCESS)
            return rc;
    }
    return ERROR_SUCCESS;
}

LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, char*, DWORD*,
                  void*) {
    OpenKey k;
    if (LONG rc = resolve(key, KEY_ENUMERATE_SUB_KEYS, k); rc != ERROR_SUCCESS)
        return rc;
    std::vector<std::string> names;
    if (LONG rc = reg::SubKeys(k.hive, k.path, names); rc != ERROR_SUCCESS)
        return rc;
    if (index >= names.size())
        return ERROR_NO_MORE_ITEMS;
    return copyName(names[index], name, nameSize);
}

LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, DWORD* type,
                  BYTE* data, DWORD* dataSize) {
    OpenKey k;
    if (LONG rc = resolve(key, KEY_QUERY_VALUE, k); rc != ERROR_SUCCESS)
        return rc;
    std::vector<std::pair<std::string, Value>> values;
    if (LONG rc = reg::Values(k.hive, k.path, values); rc != ERROR_SUCCESS)
        return rc;
    if (index >= values.size())
        return ERROR_NO_MORE_ITEMS;
    if (LONG rc = copyName(values[index].first, name, nameSize); rc != ERROR_SUCCESS)
        return rc;
    return copyData(values[index].second, type, data, dataSize);
}

LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD*, DWORD* type, BYTE* data,
                     DWORD* dataSize) {
    OpenKey k;
    if (LONG rc = resolve(key, KEY_QUERY_VALUE, k); rc != ERROR_SUCCESS)
        return rc;
    Value v;
    if (LONG rc = reg::GetValue(k.hive, k.path, valueName ? valueName : "", v); rc != ERROR_SUCCESS)
        return rc;
    return copyData(v, type, data, dataSize);
}

LONG RegSetValueEx(HKEY key, const char* valueName, DWORD, DWORD type, const BYTE* data,
                   DWORD dataSize) {
    OpenKey k;
    if (LONG rc = resolve(key, KEY_SET_VALUE, k); rc != ERROR_SUCCESS)
        return rc;
    if (!data && dataSize != 0)
        return ERROR_INVALID_PARAMETER;
    std::string bytes(reinterpret_cast<const char*>(data), data ? dataSize : 0);
    if (isText(type))
        bytes = bytes.substr(0, bytes.find('\0'));
    else if (type == REG_DWORD && bytes.size() != 4)
        return ERROR_INVALID_PARAMETER;
    return reg::SetValue(k.hive, k.path, valueName ? valueName : "", Value{type, bytes});
}

LONG RegDeleteValue(HKEY key, const char* valueName) {
    OpenKey k;
    if (LONG rc = resolve(key, KEY_SET_VALUE, k); rc != ERROR_SUCCESS)
        return rc;
    return reg::DeleteValue(k.hive, k.path, valueName ? valueName : "");
}
