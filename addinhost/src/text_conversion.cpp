/*
 * Converts between BSTRs and UTF-8, giving null a defined meaning in both directions.
 */
#include "text_conversion.h"

#include <cstring>
#include <new>

namespace addinhost {

std::string TextOf(BSTR text) {
    // The first call, without a buffer, only measures.
    std::string out(SysStringToUtf8(text, nullptr, 0), '\0');
    // The extra byte is the string's own terminator position, where a 0 may be written.
    SysStringToUtf8(text, out.data(), static_cast<UINT>(out.size() + 1));
    return out;
}

BSTR NewBstr(const char* text) {
    const char* from = text ? text : "";
    BSTR b = SysAllocStringFromUtf8(from, static_cast<UINT>(std::strlen(from)));
    if (!b)
        throw std::bad_alloc();
    return b;
}

} // namespace addinhost
