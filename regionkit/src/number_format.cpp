#include "number_format.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace regionkit {

namespace {

// Widths and precisions beyond this cannot show in a 255-character result
// (beyond it they would only make the formatter work).
constexpr int kMaximumField = 999;

// Reads decimal digits at p; false when they pass kMaximumField.
bool ReadNumber(const char*& p, int& value) {
    value = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        value = value * 10 + (*p - '0');
        if (value > kMaximumField)
            return false;
        ++p;
    }
    return true;
}

} // namespace

std::optional<std::string> FormatNumber(double value, const char* pattern) {
    if (!pattern)
        return std::nullopt;
    std::string out;
    int conversions = 0;
    for (const char* p = pattern; *p;) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            p += 2;
            continue;
        }
        ++p;
        // The conversion is rebuilt from its checked parts, so only a
        // pattern we made ever reaches the formatter.
        std::string spec = "%";
        while (*p && std::strchr("-+ #0", *p))
            spec += *p++;
        int width = 0;
        if (!ReadNumber(p, width))
            return std::nullopt;
        if (width > 0)
            spec += std::to_string(width);
        if (*p == '.') {
            ++p;
            int precision = 0;
            if (!ReadNumber(p, precision))
                return std::nullopt;
            spec += '.';
            spec += std::to_string(precision);
        }
        if (*p == 'l')
            ++p;
        if (*p == '\0' || !std::strchr("efgEFG", *p) || ++conversions > 1)
            return std::nullopt;
        spec += *p++;
        const int n = std::snprintf(nullptr, 0, spec.c_str(), value);
        if (n < 0)
            return std::nullopt;
        std::vector<char> text(static_cast<std::size_t>(n) + 1);
        std::snprintf(text.data(), text.size(), spec.c_str(), value);
        out.append(text.data(), static_cast<std::size_t>(n));
    }
    if (conversions != 1)
        return std::nullopt;
    if (out.size() > kMaximumFormatted)
        out.resize(kMaximumFormatted);
    return out;
}

} // namespace regionkit
