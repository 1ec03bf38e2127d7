// A growable text: the "Objective Data" block an ICS header's "sensor"
// lines are gathered into.
#pragma once

#include <cstdint>

namespace imgio {

class TextList {
public:
    TextList() = default;
    ~TextList() { Clear(); }
    TextList(const TextList&) = delete;
    TextList& operator=(const TextList&) = delete;

    // Frees the text; both fields zero.
    void Clear();
    // Adds the string behind the text, followed by two NUL characters; 0,
    // or 1 when the memory cannot be grown (the text stays as it was).
    int Append(const char* string);

    char* Text = nullptr; // null while empty
    int32_t Length = 0;   // characters in Text
};

} // namespace imgio
