#include "core/value/value_chars.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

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

namespace {

// A value's significant digits (no trailing zeros) and decimal exponent:
// value = 0.d1d2... x 10^(exponent + 1), as %.15G would show it.
struct FloatDigits {
    bool negative = false;
    char digits[17];
    int count = 0;
    int exponent = 0;
};

// d.ddd...e±X text of to_chars into digits and exponent.
void ReadScientific(const char* p, const char* end, FloatDigits& out) {
    out.negative = *p == '-';
    if (out.negative)
        ++p;
    out.count = 0;
    out.digits[out.count++] = *p++;
    if (*p == '.')
        for (++p; *p != 'e'; ++p)
            out.digits[out.count++] = *p;
    while (out.count > 1 && out.digits[out.count - 1] == '0')
        --out.count;
    ++p; // 'e'
    std::from_chars(p + (*p == '+' ? 1 : 0), end, out.exponent);
}

// Rounds 16 or 17 significant digits to 15, carrying into the exponent.
// False when they lie exactly halfway between two 15-digit values.
bool RoundToFifteen(FloatDigits& d) {
    const char next = d.count > 15 ? d.digits[15] : '0';
    const bool rest = d.count > 16 && d.digits[16] != '0';
    if (next == '5' && !rest)
        return false;
    d.count = std::min(d.count, 15);
    if (next >= '5') {
        int i = d.count - 1;
        while (i >= 0 && d.digits[i] == '9')
            d.digits[i--] = '0';
        if (i < 0) {
            d.digits[0] = '1';
            ++d.exponent;
        } else {
            ++d.digits[i];
        }
    }
    while (d.count > 1 && d.digits[d.count - 1] == '0')
        --d.count;
    return true;
}

constexpr std::uint64_t kPowersOfTen[20] = {1ull,
                                            10ull,
                                            100ull,
                                            1000ull,
                                            10000ull,
                                            100000ull,
                                            1000000ull,
                                            10000000ull,
                                            100000000ull,
                                            1000000000ull,
                                            10000000000ull,
                                            100000000000ull,
                                            1000000000000ull,
                                            10000000000000ull,
                                            100000000000000ull,
                                            1000000000000000ull,
                                            10000000000000000ull,
                                            100000000000000000ull,
                                            1000000000000000000ull,
                                            10000000000000000000ull};

// "00" to "99", two characters each.
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[std::size_t(2 * i)] = char('0' + i / 10);
        pairs[std::size_t(2 * i + 1)] = char('0' + i % 10);
    }
    return pairs;
}();

// The 15 digits of 10^14 <= n < 10^15 at out: two halves in 32 bits, two
// digits at a time.
void FifteenDigitChars(std::uint64_t n, char* out) {
    auto high = std::uint32_t(n / 100000000); // 7 digits
    auto low = std::uint32_t(n % 100000000);  // 8 digits
    for (int at = 13; at >= 7; at -= 2, low /= 100)
        std::memcpy(out + at, kDigitPairs.data() + 2 * (low % 100), 2);
    for (int at = 5; at >= 1; at -= 2, high /= 100)
        std::memcpy(out + at, kDigitPairs.data() + 2 * (high % 100), 2);
    out[0] = char('0' + high);
}

// The digits of a value from 1e-5 up to 1e15 (the fixed layouts), rounded
// once to 15 significant digits by integer arithmetic: the value is m x 2^k
// with a 53-bit m and k < 0, so m x 10^(14 - e) fits 128 bits for every
// exponent e of the range and shifting it right by -k is exact, the bits
// shifted out deciding the rounding (halfway to even, as printf rounds).
// False outside the range; far quicker than the shortest digits.
bool FixedRangeDigits(double value, FloatDigits& d) {
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-5 && magnitude < 1e15))
        return false;
    // magnitude = m x 2^(binaryExponent - 53), m of 53 bits (normal in the
    // range).
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const int binaryExponent = int(bits >> 52) - 1022;
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int shift = 53 - binaryExponent; // from 3 up to 69 in the range
    // floor(log10(magnitude)) is this or one more: floor((binaryExponent -
    // 1) x log10(2)), with log10(2) as 78913 / 2^18 (exact for these sizes).
    int exponent = ((binaryExponent - 1) * 78913) >> 18;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int scale = 14 - exponent;
        if (scale > 19) {
            ++exponent; // the estimate below 1e-5 was one short
            continue;
        }
        if (scale < 0)
            return false;
        const unsigned __int128 x = static_cast<unsigned __int128>(m) * kPowersOfTen[scale];
        std::uint64_t n = std::uint64_t(x >> shift);
        const unsigned __int128 rest = x - (static_cast<unsigned __int128>(n) << shift);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
        if (rest > half || (rest == half && (n & 1) != 0))
            ++n;
        // Too many digits: the exponent was one short, or the rounding
        // carried into a sixteenth digit; too few: one too many.
        if (n >= kPowersOfTen[15]) {
            ++exponent;
            continue;
        }
        if (n < kPowersOfTen[14]) {
            --exponent;
            continue;
        }
        d.negative = value < 0;
        d.exponent = exponent;
        FifteenDigitChars(n, d.digits);
        d.count = 15;
        while (d.count > 1 && d.digits[d.count - 1] == '0')
            --d.count;
        return true;
    }
    return false;
}

// The digits of a finite, non-zero value rounded once to 15 significant
// digits, exactly. For a normal double the shortest digits that read back
// as the value round to the same 15 digits as the value itself, unless they
// lie exactly halfway: no 15-digit halfway point can lie between the value
// and them, or a digit string as short and nearer would read back too.
// They are much quicker to find than the exact rounding.
FloatDigits FifteenDigits(double value) {
    FloatDigits d;
    if (FixedRangeDigits(value, d))
        return d;
    char sci[32];
    if (std::fabs(value) >= std::numeric_limits<double>::min()) {
        const auto shortest =
            std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
        ReadScientific(sci, shortest.ptr, d);
        if (RoundToFifteen(d))
            return d;
    }
    const auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, 14);
    ReadScientific(sci, r.ptr, d);
    return d;
}

} // namespace

char* FloatToChars(char* first, double value, char decimalSeparator) {
    if (std::isnan(value))
        return Copy(first, "NAN");
    if (std::isinf(value))
        return Copy(first, value > 0 ? "INF" : "-INF");
    if (value == 0)
        return Copy(first, "0");
    // Whole numbers below 10^15 show all their digits and nothing more.
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return Int64ToChars(first, std::int64_t(value));
    // d.dddddddddddddde±X: rounded once to 15 significant digits, exactly
    // (the shortest-round-trip form alone would round differently).
    const FloatDigits d = FifteenDigits(value);
    const char* digits = d.digits;
    const int count = d.count;
    const int exponent = d.exponent;

    char* out = first;
    if (d.negative)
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
