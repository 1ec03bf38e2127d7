// BSTR helpers for the rest of the library.
#pragma once

#include <string>
#include <string_view>

#include "comlite/comlite.h"

namespace comlite {

// A new BSTR holding the text; throws std::bad_alloc when it cannot be made.
BSTR MakeBstr(std::u16string_view text);
BSTR MakeBstrFromUtf8(std::string_view utf8);
// The BSTR's text (null reads as empty).
std::u16string_view BstrView(BSTR bstr);
std::string BstrToUtf8(BSTR bstr);
// A null-terminated OLECHAR text (null reads as empty) as UTF-8.
std::string OleToUtf8(const OLECHAR* text);

} // namespace comlite
