/*
 * Holds one error code and text for the whole process and copies them out on request; a newer
 * error replaces the older one.
 */
#include "last_error.h"

#include <algorithm>
#include <cstring>

#include "addinhost/addinhost.h"

namespace addinhost {

namespace {

std::int32_t lastErrorCode = 0;
// Big enough for every text the library sets.
char lastErrorText[256] = {};

} // namespace

void SetLastError(std::int32_t code, const std::string& text) {
    lastErrorCode = code;
    // One byte is kept for the terminator, so a text of 300 bytes is cut to 255.
    const std::size_t n = std::min(text.size(), sizeof lastErrorText - 1);
    std::memcpy(lastErrorText, text.data(), n);
    lastErrorText[n] = '\0';
}

} // namespace addinhost

bool Addinhost_GetLastErrorMessage(int* code, char* text, int size) {
    // Either pointer may be null when only the other part is wanted.
    if (code)
        *code = addinhost::lastErrorCode;
    if (text && size > 0)
        std::strncpy(text, addinhost::lastErrorText, static_cast<std::size_t>(size));
    return true;
}
