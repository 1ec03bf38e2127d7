// Hive file text from outside: a hive that reads must write back to text
// that reads to the same keys and values.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../src/hive_tree.h"

namespace {

void Walk(const platform::registry::detail::Key& key) {
    for (const auto& [name, value] : key.values)
        if (key.value(name) == nullptr)
            std::abort();
    for (const auto& child : key.children) {
        if (key.child(child->name) == nullptr)
            std::abort();
        Walk(*child);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform::registry::detail;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Key root;
    if (!ParseHive(text, root))
        return 0;
    Walk(root);
    const std::string written = SerializeHive(root);
    Key reread;
    if (!ParseHive(written, reread) || SerializeHive(reread) != written)
        std::abort();
    Find(root, SplitPath("Software\\Tarvine"));
    return 0;
}
