// Registration scripts: any text either parses into keys or is refused with
// ScriptError; nothing else escapes, and nesting is bounded.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "registrar_script.h"

namespace {

std::size_t CountKeys(const std::vector<comlite::ScriptKey>& keys, int depth) {
    if (depth > 64)
        std::abort();
    std::size_t n = keys.size();
    for (const auto& k : keys) {
        if (k.name.empty() || k.name.find('\\') != std::string::npos)
            std::abort();
        n += CountKeys(k.keys, depth + 1);
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static const std::map<std::string, std::string> variables{{"MODULE", "/usr/lib/x'y.so"}};
    try {
        for (const auto& root : comlite::ParseScript(text, variables))
            CountKeys(root.keys, 1);
    } catch (const comlite::ScriptError&) {
    }
    return 0;
}
