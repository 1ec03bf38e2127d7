// Comparing texts "without regard to case", as the decoding dialogs look
// names up in their lists. Texts are UTF-8; the letters folded are those a
// Windows-1252 text can hold (ASCII, the Latin-1 letters, and Š Œ Ž Ÿ), so
// "µG" and "µg" are one unit and "Ä1" and "ä1" one slide.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace slidebank::id_codes {

// The lower-case form used for every comparison below.
std::string FoldCase(std::string_view text);

bool SameText(std::string_view a, std::string_view b);

// A key that sorts texts as the desktop's case-blind list order does in
// ASCII: case folded, then punctuation before digits before letters
// ("A_1=" before "A_10="). Distinct folded texts keep distinct keys.
std::string SortKey(std::string_view text);

// The first entry equal to `text` without case, or -1.
int IndexOfText(const std::vector<std::string>& list, std::string_view text);

} // namespace slidebank::id_codes
