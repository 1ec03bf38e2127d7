// One record's digest input, built in one reused buffer: each value's text
// written straight in (numbers formatted in place, texts copied) as the
// bytes the digest takes, Windows-1252. A table walk builds one per record;
// once the buffer has grown to a record's size nothing allocates.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/value_chars.h"

namespace slidebank {

// True when no byte of the text has its high bit set: ASCII reads the same
// in UTF-8 and Windows-1252.
bool IsAsciiText(std::string_view text);

class RecordText {
public:
    void Clear() { size_ = 0; }
    // The cell's text (CellChars with the separator), converted.
    void Append(const ValueCell& cell, char decimalSeparator) {
        switch (cell.kind) {
        case ValueCell::Kind::Integer: {
            char* out = Room(kValueCharsMax);
            size_ += std::size_t(Int64ToChars(out, cell.integer) - out);
            return;
        }
        case ValueCell::Kind::Float: {
            char* out = Room(kValueCharsMax);
            size_ += std::size_t(FloatToChars(out, cell.real, decimalSeparator) - out);
            return;
        }
        case ValueCell::Kind::Text:
            AppendText(cell.text);
            return;
        }
    }
    // A UTF-8 text as its Windows-1252 bytes.
    void AppendText(std::string_view utf8);
    std::string_view Bytes() const { return {buffer_.data(), size_}; }

private:
    char* Room(std::size_t n) {
        if (buffer_.size() - size_ < n)
            Grow(n);
        return buffer_.data() + size_;
    }
    void Grow(std::size_t n);

    std::vector<char> buffer_;
    std::size_t size_ = 0;
    // The last text that needed converting and its bytes: a table repeats
    // the same few such texts (units as "µm") record after record.
    std::string lastUtf8_;
    std::string lastBytes_;
};

} // namespace slidebank
