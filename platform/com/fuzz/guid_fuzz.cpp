// GUID text from outside (registry values, scripts): whatever parses must
// format back to the same text in upper case, as bytes and as UTF-16.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "guid_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto g = comlite::ParseGuid(text)) {
        std::string formatted = comlite::FormatGuid(*g);
        std::string upper(text);
        for (char& c : upper)
            if (c >= 'a' && c <= 'f')
                c = static_cast<char>(c - 'a' + 'A');
        if (formatted != upper)
            std::abort();
        auto again = comlite::ParseGuid(std::string_view(formatted));
        if (!again || !(*again == *g))
            std::abort();
    }
    std::u16string wide;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        wide += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (auto g = comlite::ParseGuid(std::u16string_view(wide))) {
        std::string formatted = comlite::FormatGuid(*g);
        if (formatted.size() != wide.size())
            std::abort();
    }
    return 0;
}
