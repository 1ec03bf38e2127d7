/*
 * Orders names in two passes. The first walks both names together, comparing runs of digits as
 * numbers and other characters one by one in lower case; the second compares plain characters and
 * decides only when the first finds no difference. Sorting applies this order to a whole list in
 * place.
 */
#include "core/value/dose_order.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace slidebank {

namespace {

bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The number starting at text[at] (digits, then a point or comma and more
// digits); moves at past it.
double readNumber(std::string_view text, std::size_t& at) {
    std::string digits;
    while (at < text.size() && isDigit(text[at]))
        digits += text[at++];
    // The separator counts only when a digit follows, so "5." leaves its point to be compared as
    // text. A comma is stored as a point, giving strtod the same string for both spellings.
    if (at + 1 < text.size() && (text[at] == '.' || text[at] == ',') && isDigit(text[at + 1])) {
        digits += '.';
        ++at;
        while (at < text.size() && isDigit(text[at]))
            digits += text[at++];
    }
    return std::strtod(digits.c_str(), nullptr);
}

// -1, 0 or 1 as a orders before, with or after b by numbers and text.
int compareTokens(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool numberA = isDigit(a[i]), numberB = isDigit(b[j]);
        if (numberA && numberB) {
            const double x = readNumber(a, i), y = readNumber(b, j);
            if (x != y)
                return x < y ? -1 : 1;
            // Both positions already stand past their numbers, whose lengths may differ, as in
            // "10" and "10.0".
            continue;
        }
        // A digit orders before any other character, so "5 mg" comes before "EMS".
        if (numberA != numberB)
            return numberA ? -1 : 1;
        const char x = lower(a[i++]), y = lower(b[j++]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // The name that runs out first comes first: "EMS" before "EMS 5".
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return 0;
}

int compareWithoutCase(std::string_view a, std::string_view b) {
    const auto [x, y] = std::mismatch(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char p, char q) { return lower(p) == lower(q); });
    if (x == a.end())
        return y == b.end() ? 0 : -1;
    if (y == b.end())
        return 1;
    return lower(*x) < lower(*y) ? -1 : 1;
}

} // namespace

bool DoseLess(std::string_view a, std::string_view b) {
    const int byTokens = compareTokens(a, b);
    // "10 mg" and "10.0 mg" tie here; below, the space orders before the point, so "10 mg" comes
    // first.
    if (byTokens != 0)
        return byTokens < 0;
    return compareWithoutCase(a, b) < 0;
}

void SortDoses(std::vector<std::string>& names) {
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return DoseLess(a, b); });
}

} // namespace slidebank
