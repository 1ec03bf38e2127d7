// UTF-8 and UTF-16 conversions behind the BSTR exports.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace comlite {

// Converts UTF-8 into `out`, which has room for at least in.size() units
// (no UTF-8 sequence yields more UTF-16 units than it has bytes); returns the
// units written. Ill-formed input becomes U+FFFD: one for each longest start
// of a well-formed sequence that is cut short, and one for each byte that
// starts none (overlong forms, surrogates, values above U+10FFFF).
std::size_t Utf8ToUtf16(std::string_view in, char16_t* out);

// Converts UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view in);

} // namespace comlite
