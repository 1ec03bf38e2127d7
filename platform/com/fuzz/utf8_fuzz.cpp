// UTF-8 from outside becomes UTF-16 within its bound (one unit per byte at
// most); well-formed text survives the round trip, and the UTF-16 we make
// always converts back to well-formed UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "utf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::u16string wide(size, u'\0');
    std::size_t units = comlite::Utf8ToUtf16(text, wide.data());
    if (units > size)
        std::abort();
    wide.resize(units);
    std::string back = comlite::Utf16ToUtf8(wide);
    bool replaced = wide.find(u'\uFFFD') != std::u16string::npos;
    if (!replaced && back != text)
        std::abort();
    std::u16string again(back.size(), u'\0');
    again.resize(comlite::Utf8ToUtf16(back, again.data()));
    if (again != wide)
        std::abort();
    return 0;
}
