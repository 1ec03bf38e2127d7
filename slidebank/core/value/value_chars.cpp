#include "core/value/value_chars.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace slidebank {

namespace {

char* Copy(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

char* Zeros(char* out, int count) {
    for (int i = 0; i < count; ++i)
        *out++ = '0';
    return out;
}

char* TwoDigits(char* out, int v) {
    *out++ = char('0' + v / 10);
    *out++ = char('0' + v % 10);
    return out;
}

} // namespace

char* FloatToChars(char* first, double value, char decimalSeparator) {
    if (std::isnan(value))
        return Copy(first, "NAN");
    if (std::isinf(value))
        return Copy(first, value > 0 ? "INF" : "-INF");
    if (value == 0)
        return Copy(first, "0");
    // d.dddddddddddddde±X: rounded once to 15 significant digits, exactly
    // (the shortest-round-trip form would round differently).
    char sci[32];
    const auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, 14);
    const char* p = sci;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[15];
    digits[0] = p[0];
    std::memcpy(digits + 1, p + 2, 14);
    int count = 15;
    while (count > 1 && digits[count - 1] == '0')
        --count;
    const char* e = p + 16; // 'e'
    int exponent = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exponent);

    char* out = first;
    if (negative)
        *out++ = '-';
    if (exponent < -5 || exponent >= 15) {
        *out++ = digits[0];
        if (count > 1) {
            *out++ = decimalSeparator;
            out = Copy(out, std::string_view(digits + 1, std::size_t(count - 1)));
        }
        *out++ = 'E';
        return std::to_chars(out, out + 8, exponent).ptr;
    }
    if (exponent < 0) {
        *out++ = '0';
        *out++ = decimalSeparator;
        out = Zeros(out, -exponent - 1);
        return Copy(out, std::string_view(digits, std::size_t(count)));
    }
    if (exponent + 1 >= count) {
        out = Copy(out, std::string_view(digits, std::size_t(count)));
        return Zeros(out, exponent + 1 - count);
    }
    out = Copy(out, std::string_view(digits, std::size_t(exponent + 1)));
    *out++ = decimalSeparator;
    return Copy(out, std::string_view(digits + exponent + 1, std::size_t(count - exponent - 1)));
}

char* Int64ToChars(char* first, std::int64_t value) {
    return std::to_chars(first, first + 24, value).ptr;
}

char* DateTimeToChars(char* first, const DateTime& dt) {
    const auto inTwo = [](int v) { return v >= 0 && v <= 99; };
    if (dt.year < 0 || dt.year > 9999 || !inTwo(dt.month) || !inTwo(dt.day) || !inTwo(dt.hour) ||
        !inTwo(dt.minute) || !inTwo(dt.second)) {
        // Out-of-range parts widen the text, and cut it, as DateTimeToText
        // does with its 32-character buffer.
        constexpr int kTextBuffer = 32;
        const int n = std::snprintf(first, kTextBuffer, "%04d-%02d-%02d %02d:%02d:%02d", dt.year,
                                    dt.month, dt.day, dt.hour, dt.minute, dt.second);
        return first + std::clamp(n, 0, kTextBuffer - 1);
    }
    char* out = TwoDigits(first, dt.year / 100);
    out = TwoDigits(out, dt.year % 100);
    *out++ = '-';
    out = TwoDigits(out, dt.month);
    *out++ = '-';
    out = TwoDigits(out, dt.day);
    *out++ = ' ';
    out = TwoDigits(out, dt.hour);
    *out++ = ':';
    out = TwoDigits(out, dt.minute);
    *out++ = ':';
    return TwoDigits(out, dt.second);
}

std::string_view CellChars(const ValueCell& cell, char decimalSeparator,
                           char (&buffer)[kValueCharsMax]) {
    switch (cell.kind) {
    case ValueCell::Kind::Integer:
        return {buffer, std::size_t(Int64ToChars(buffer, cell.integer) - buffer)};
    case ValueCell::Kind::Float:
        return {buffer, std::size_t(FloatToChars(buffer, cell.real, decimalSeparator) - buffer)};
    case ValueCell::Kind::Text:
        break;
    }
    return cell.text;
}

ValueCell VariantCell(const Variant& value, char (&buffer)[kValueCharsMax]) {
    ValueCell cell;
    switch (value.storage().index()) {
    case 0:
        break;
    case 1:
        cell.text = value.get<bool>() ? "True" : "False";
        break;
    case 2:
        cell.kind = ValueCell::Kind::Integer;
        cell.integer = value.get<std::int64_t>();
        break;
    case 3:
        cell.kind = ValueCell::Kind::Float;
        cell.real = value.get<double>();
        break;
    case 4:
        cell.text = value.get<std::string>();
        break;
    case 5:
        cell.text = {buffer, std::size_t(DateTimeToChars(buffer, value.get<DateTime>()) - buffer)};
        break;
    default: {
        const Blob& b = value.get<Blob>();
        cell.text = {reinterpret_cast<const char*>(b.data()), b.size()};
        break;
    }
    }
    return cell;
}

} // namespace slidebank
