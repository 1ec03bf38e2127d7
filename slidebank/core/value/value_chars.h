// The texts of VariantToText written into a caller's buffer, without
// allocating: the record checksums turn millions of values into text on
// the way into the digest, and the texts must stay byte for byte those of
// VariantToText.
#pragma once

#include "core/value/variant.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace slidebank {

// Room for any text of FloatToChars, Int64ToChars or DateTimeToChars.
inline constexpr std::size_t kValueCharsMax = 48;

// FloatToText's general format (15 significant digits, fixed notation for
// 1e-5 <= |x| < 1e15, otherwise "1.5E20"; "0" for both zeros; "NAN",
// "INF", "-INF"). Writes at most kValueCharsMax characters at `first` and
// returns the end.
char* FloatToChars(char* first, double value, char decimalSeparator = '.');
char* Int64ToChars(char* first, std::int64_t value);
// "yyyy-mm-dd HH:NN:SS", as DateTimeToText.
char* DateTimeToChars(char* first, const DateTime& dt);

// One value as a database walk reads it, before its text is made: a number
// still to be written (by FloatToChars or Int64ToChars) or its text as it
// stands. Null is the empty text. Making number texts is most of the cost
// of turning records into text, so a walk can hand cells to other threads
// and let them write the texts.
struct ValueCell {
    enum class Kind : std::uint8_t { Text, Integer, Float };
    Kind kind = Kind::Text;
    std::int64_t integer = 0;
    double real = 0;
    std::string_view text;
};

// The cell's text, the same bytes as VariantToText of the value it was read
// as; a number is written into `buffer`, a text is returned in place.
std::string_view CellChars(const ValueCell& cell, char decimalSeparator,
                           char (&buffer)[kValueCharsMax]);
// The cell of a value; a date-time is written into `buffer` first.
ValueCell VariantCell(const Variant& value, char (&buffer)[kValueCharsMax]);

// Hands `sink` the text of the value as one or more pieces, in order
// (nothing for null): the same bytes as VariantToText. `sink` takes a
// std::string_view; texts and blobs are handed over in place.
template <class Sink> void VariantChars(const Variant& value, char decimalSeparator, Sink&& sink) {
    char buf[kValueCharsMax];
    switch (value.storage().index()) {
    case 0:
        return;
    case 1:
        sink(std::string_view(value.get<bool>() ? "True" : "False"));
        return;
    case 2:
        sink(
            std::string_view(buf, std::size_t(Int64ToChars(buf, value.get<std::int64_t>()) - buf)));
        return;
    case 3:
        sink(std::string_view(
            buf, std::size_t(FloatToChars(buf, value.get<double>(), decimalSeparator) - buf)));
        return;
    case 4:
        sink(std::string_view(value.get<std::string>()));
        return;
    case 5:
        sink(std::string_view(buf, std::size_t(DateTimeToChars(buf, value.get<DateTime>()) - buf)));
        return;
    default: {
        const Blob& b = value.get<Blob>();
        sink(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
        return;
    }
    }
}

} // namespace slidebank
