/*
 * Renders a registry hive as text so that tests can compare its state. The walk goes depth first
 * from the root, printing a key, then its values, then its subkeys.
 */
#include "com_test_support.h"

#include <vector>

#include "platform/winreg.h"

namespace comtest {

namespace {

namespace reg = platform::registry;

void Dump(reg::Hive hive, const std::string& path, std::string& out) {
    out += "[" + path + "]\n";
    std::vector<std::pair<std::string, reg::Value>> values;
    if (reg::Values(hive, path, values) == ERROR_SUCCESS)
        for (const auto& [name, value] : values)
            out += "  " + name + " (" + std::to_string(value.type) + ") = " + value.data + "\n";
    std::vector<std::string> names;
    // The root's path is empty, so its subkeys are named without a leading backslash.
    if (reg::SubKeys(hive, path, names) == ERROR_SUCCESS)
        for (const auto& name : names)
            Dump(hive, path.empty() ? name : path + "\\" + name, out);
}

} // namespace

std::string DumpHive(reg::Hive hive) {
    std::string out;
    Dump(hive, "", out);
    return out;
}

} // namespace comtest
