#include "core/integrity/record_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/codepage.h"

namespace slidebank {

// Eight bytes at a time: one high bit anywhere makes the text non-ASCII.
bool IsAsciiText(std::string_view text) {
    const char* p = text.data();
    const std::size_t n = text.size();
    std::uint64_t high = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        high |= word;
    }
    for (; i < n; ++i)
        high |= static_cast<unsigned char>(p[i]);
    return (high & 0x8080808080808080ull) == 0;
}

void RecordText::Grow(std::size_t n) {
    buffer_.resize(std::max(buffer_.size() * 2, size_ + n));
}

void RecordText::AppendText(std::string_view utf8) {
    std::string_view bytes = utf8;
    if (!IsAsciiText(utf8)) {
        if (utf8 != lastUtf8_) {
            lastUtf8_.clear(); // never a non-ASCII text: no stale match if converting throws
            lastBytes_ = platform::Utf8ToCp1252(utf8);
            lastUtf8_.assign(utf8);
        }
        bytes = lastBytes_;
    }
    if (bytes.empty())
        return;
    std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
    size_ += bytes.size();
}

} // namespace slidebank
