/*
 * Keeps one realloc-grown buffer whose Length leaves out the two closing NULs, so the next append
 * overwrites them.
 */
#include "ics_text_list.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace imgio {

void TextList::Clear() {
    std::free(Text);
    Text = nullptr;
    Length = 0;
}

int TextList::Append(const char* string) {
    const size_t add = std::strlen(string);
    if (add > size_t(std::numeric_limits<int32_t>::max() - 2 - Length))
        return 1;
    // Length 3 plus 2 characters takes 7 bytes; `string` must not point into Text, which may move
    // here.
    char* grown = static_cast<char*>(std::realloc(Text, size_t(Length) + add + 2));
    if (!grown)
        return 1;
    std::memcpy(grown + Length, string, add);
    Length += static_cast<int32_t>(add);
    grown[Length] = '\0';
    grown[Length + 1] = '\0';
    Text = grown;
    return 0;
}

} // namespace imgio
