#include "core/value/value_chars.h"

#include <algorithm>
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

// The eight decimal digits of x < 10^8 as the bytes of one word, first
// digit in the lowest byte, each byte a digit value 0-9: split into halves
// of four digits, pairs and single digits, all lanes at once, by
// multiply-shifts that are exact for these ranges.
std::uint64_t EightDigitLanes(std::uint32_t x) {
    const std::uint64_t halves = (x / 10000) | (std::uint64_t(x % 10000) << 32);
    const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007Full;
    const std::uint64_t pairs = hundreds | ((halves - hundreds * 100) << 16);
    const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Full;
    return tens | ((pairs - tens * 10) << 8);
}

constexpr std::uint64_t kDigitZeros = 0x3030303030303030ull;

// The 15 digits of 10^14 <= n < 10^15 as characters in the bytes of one
// 128-bit word, first digit lowest, byte 15 a '0'; `zeros` gets how many
// of them are trailing zeros. Kept in registers: the layouts below shift
// the word rather than reading back bytes just stored.
unsigned __int128 FifteenDigitChars(std::uint64_t n, int& zeros) {
    const std::uint64_t high = EightDigitLanes(std::uint32_t(n / 100000000));
    const std::uint64_t low = EightDigitLanes(std::uint32_t(n % 100000000));
    // The last digit sits in the highest byte; high's first byte is n's
    // leading zero, its second the first digit.
    zeros = low != 0 ? std::countl_zero(low) / 8 : 8 + std::countl_zero(high) / 8;
    const auto chars =
        (static_cast<unsigned __int128>(low + kDigitZeros) << 64) | (high + kDigitZeros);
    return (chars >> 8) | (static_cast<unsigned __int128>('0') << 120);
}

void StoreChars(char* out, unsigned __int128 chars) {
    std::memcpy(out, &chars, 16);
}

// 10^-5 to 10^15; those from 1 up are exact.
constexpr double kTenPowers[21] = {1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,  1e4, 1e5,
                                   1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// A magnitude from 1e-5 up to 1e15 (the fixed layouts) rounded once to 15
// significant digits by integer arithmetic: n (10^14 <= n < 10^15) and the
// decimal exponent of its first digit. The magnitude is m x 2^k with a
// 53-bit m and k < 0, so m x 10^(14 - e) fits 128 bits for every exponent e
// of the range and shifting it right by -k is exact, the bits shifted out
// deciding the rounding (halfway to even, as printf rounds). False outside
// the range; far quicker than the shortest digits.
bool FixedRangeFifteen(double magnitude, std::uint64_t& digits, int& exponent) {
    if (!(magnitude >= 1e-5 && magnitude < 1e15))
        return false;
    // magnitude = m x 2^(binaryExponent - 53), m of 53 bits (normal in the
    // range).
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const int binaryExponent = int(bits >> 52) - 1022;
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int shift = 53 - binaryExponent; // from 3 up to 69 in the range
    // floor(log10(magnitude)) is this or one more: floor((binaryExponent -
    // 1) x log10(2)), with log10(2) as 78913 / 2^18 (exact for these sizes);
    // the next power of ten decides which (a near miss below 1 is caught by
    // the digit count).
    exponent = ((binaryExponent - 1) * 78913) >> 18;
    if (magnitude >= kTenPowers[exponent + 6])
        ++exponent;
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
        digits = n;
        return true;
    }
    return false;
}

bool FixedRangeDigits(double value, FloatDigits& d) {
    std::uint64_t n = 0;
    if (!FixedRangeFifteen(std::fabs(value), n, d.exponent))
        return false;
    int zeros = 0;
    char chars[16];
    StoreChars(chars, FifteenDigitChars(n, zeros));
    d.negative = value < 0;
    std::memcpy(d.digits, chars, 15);
    d.count = 15 - zeros;
    return true;
}

// The text of a value of the fixed layouts (-5 <= exponent <= 14) from its
// 15 digits: whole stores of 16 bytes where the room of kValueCharsMax
// allows, the end placed after them.
char* FixedLayoutChars(char* out, bool negative, std::uint64_t n, int exponent,
                       char decimalSeparator) {
    int zeros = 0;
    const unsigned __int128 digits = FifteenDigitChars(n, zeros);
    const int count = 15 - zeros;
    if (negative)
        *out++ = '-';
    if (exponent < 0) {
        *out++ = '0';
        *out++ = decimalSeparator;
        std::memcpy(out, &kDigitZeros, 8);
        out += -exponent - 1;
        StoreChars(out, digits);
        return out + count;
    }
    // The whole part, with the digits' own zeros where it is longer than
    // the significant digits.
    StoreChars(out, digits);
    out += exponent + 1;
    if (count <= exponent + 1)
        return out;
    *out++ = decimalSeparator;
    StoreChars(out, digits >> (8 * (exponent + 1)));
    return out + (count - exponent - 1);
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
    const double magnitude = std::fabs(value);
    if (magnitude < 1e15 && value == double(std::int64_t(value)))
        return Int64ToChars(first, std::int64_t(value));
    std::uint64_t fifteen = 0;
    int fixedExponent = 0;
    if (FixedRangeFifteen(magnitude, fifteen, fixedExponent) && fixedExponent <= 14)
        return FixedLayoutChars(first, value < 0, fifteen, fixedExponent, decimalSeparator);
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
