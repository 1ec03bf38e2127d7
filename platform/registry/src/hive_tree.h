// The keys of one hive in memory, and their text form in a hive file:
//   tarvine-registry 1
//   key "Software\\Tarvine\\DU50"
//   value "DiskImage1" 1 "/data/store"
// one "key" line per key (parents before children), each followed by its
// values: name, type and data bytes, quoted with \\, \" and \xHH escapes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/registry.h"

// Exported for the hive reader's fuzz target, which drives it directly.
namespace platform::registry {
namespace TARVINE_PLATFORM_EXPORT detail {

struct Key {
    std::string name;
    std::vector<std::pair<std::string, Value>> values;
    std::vector<std::unique_ptr<Key>> children;

    Key* child(std::string_view childName) const;
    Key& addChild(std::string_view childName);
    bool removeChild(std::string_view childName);
    const Value* value(std::string_view valueName) const;
    void setValue(std::string_view valueName, const Value& v);
    bool removeValue(std::string_view valueName);
};

// The non-empty "\"-separated parts of a key path.
std::vector<std::string> SplitPath(std::string_view path);
const Key* Find(const Key& root, const std::vector<std::string>& parts);
Key* Find(Key& root, const std::vector<std::string>& parts);

std::string SerializeHive(const Key& root);
// False when the text is not a hive file.
bool ParseHive(std::string_view text, Key& root);

} // namespace detail
} // namespace platform::registry
