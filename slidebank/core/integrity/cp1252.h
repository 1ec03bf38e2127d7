// UTF-8 text to the bytes of Windows code page 1252, as the platform's ANSI
// conversion makes them: characters the code page lacks become '?', and so
// does every byte of malformed UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace slidebank {

std::string Utf8ToCp1252(std::string_view utf8);

} // namespace slidebank
