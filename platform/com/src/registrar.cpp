// Applying registration scripts to the registry: registering writes the
// script's keys and values, unregistering takes away what registering added
// while keeping the keys marked NoRemove.
#include <string>
#include <vector>

#include "classes_tree.h"
#include "comlite/object.h"
#include "platform/registry.h"
#include "platform/winreg.h"
#include "registrar_script.h"

namespace {

namespace reg = platform::registry;
using comlite::ScriptKey;
using comlite::ScriptRoot;

// A position in the registry, passed down the recursion as the parent of the next key.
struct Place {
    reg::Hive hive;
    std::string path; // "" at a root, else ending without a backslash
};

std::string Join(const std::string& parent, const std::string& name) {
    // A root path is empty and must add no leading backslash: "" and "Software" give "Software".
    return parent.empty() ? name : parent + "\\" + name;
}

Place RootPlace(ScriptRoot::Tree tree) {
    switch (tree) {
    case ScriptRoot::Tree::CurrentUser:
        return {reg::Hive::CurrentUser, ""};
    case ScriptRoot::Tree::LocalMachine:
        return {reg::Hive::LocalMachine, ""};
    default: {
        // The classes tree follows the per-user switch, so the same script lands in the user's or
        // the machine's hive.
        auto target = comlite::WriteTarget();
        std::string prefix = target.prefix;
        // Join puts in its own separator, so the prefix's trailing backslash has to go.
        if (!prefix.empty() && prefix.back() == '\\')
            prefix.pop_back();
        return {target.hive, prefix};
    }
    }
}

// Thrown by Check to leave the recursion at the first registry error; the entry point turns it
// into an HRESULT.
struct RegistryFailure {
    LONG error;
};

void Check(LONG error) {
    if (error != ERROR_SUCCESS)
        throw RegistryFailure{error};
}

void DeleteTree(reg::Hive hive, const std::string& path) {
    LONG error = reg::DeleteKey(hive, path, true);
    // A key that is already absent counts as deleted.
    if (error != ERROR_FILE_NOT_FOUND)
        Check(error);
}

void Register(const Place& parent, const ScriptKey& key) {
    std::string path = Join(parent.path, key.name);
    if (key.mode == ScriptKey::Mode::Delete) {
        // Nothing below a Delete key is applied: its value and children in the script are ignored.
        DeleteTree(parent.hive, path);
        return;
    }
    // Removing the old tree first keeps subkeys and values from an earlier registration from
    // surviving beside the new ones.
    if (key.mode == ScriptKey::Mode::ForceRemove)
        DeleteTree(parent.hive, path);
    Check(reg::CreateKey(parent.hive, path));
    if (key.value)
        Check(reg::SetValue(parent.hive, path, "", *key.value));
    for (const auto& [name, value] : key.values)
        Check(reg::SetValue(parent.hive, path, name, value));
    for (const ScriptKey& child : key.keys)
        Register({parent.hive, path}, child);
}

void Unregister(const Place& parent, const ScriptKey& key) {
    std::string path = Join(parent.path, key.name);
    // Registration only removed this key, so there is nothing to take back.
    if (key.mode == ScriptKey::Mode::Delete)
        return;
    if (reg::KeyExists(parent.hive, path) != ERROR_SUCCESS)
        return;
    if (key.mode == ScriptKey::Mode::ForceRemove) {
        DeleteTree(parent.hive, path);
        return;
    }
    // Children go first, so that a plain key whose subkeys all came from the script is empty when
    // it is looked at below.
    for (const ScriptKey& child : key.keys)
        Unregister({parent.hive, path}, child);
    std::vector<std::string> left;
    Check(reg::SubKeys(parent.hive, path, left));
    // Subkeys that remain, for example those of another component, keep a plain key alive.
    if (key.mode == ScriptKey::Mode::Plain && left.empty()) {
        Check(reg::DeleteKey(parent.hive, path));
        return;
    }
    // Reached for NoRemove keys and for plain keys that still have subkeys. Named values from the
    // script go, and one already missing is no error.
    for (const auto& [name, value] : key.values) {
        LONG error = reg::DeleteValue(parent.hive, path, name);
        if (error != ERROR_FILE_NOT_FOUND)
            Check(error);
    }
}

} // namespace

extern "C" COMLITE_API HRESULT ComLiteRunRegistrationScript(const char* script,
                                                            const char* modulePath,
                                                            BOOL registering) {
    if (!script)
        return E_INVALIDARG;
    return comlite::Guard([&]() -> HRESULT {
        std::map<std::string, std::string> variables;
        // Without a module path the variable is undefined, so a script that uses %MODULE% fails
        // with E_INVALIDARG.
        if (modulePath)
            variables["MODULE"] = modulePath;
        std::vector<ScriptRoot> roots;
        try {
            // The whole script is parsed before the registry is touched, so a malformed one
            // changes nothing.
            roots = comlite::ParseScript(script, variables);
        } catch (const comlite::ScriptError&) {
            return E_INVALIDARG;
        }
        try {
            // Keys are applied in script order, and the first registry error ends the run with the
            // earlier changes left in place.
            for (const ScriptRoot& root : roots) {
                Place place = RootPlace(root.tree);
                for (const ScriptKey& key : root.keys) {
                    if (registering)
                        Register(place, key);
                    else
                        Unregister(place, key);
                }
            }
        } catch (const RegistryFailure& failure) {
            return comlite::RegistryResult(failure.error);
        }
        return S_OK;
    });
}
