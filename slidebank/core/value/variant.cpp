/*
 * Makes a value's text by visiting its storage, with one conversion for each alternative it can
 * hold; null gives an empty string, and so does an empty text or blob.
 */
#include "core/value/variant.h"

#include <cstdio>

namespace slidebank {

std::string DateTimeToText(const DateTime& dt) {
    char buf[32];
    // The milliseconds are not written, so two date-times that differ only there give the same
    // text. A default DateTime gives "1899-12-30 00:00:00".
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", dt.year, dt.month, dt.day,
                  dt.hour, dt.minute, dt.second);
    return buf;
}

std::string VariantToText(const Variant& value, char decimalSeparator) {
    struct Visitor {
        char sep;
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return FloatToText(d, sep); }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const DateTime& dt) const { return DateTimeToText(dt); }
        // Bytes are copied one for one, zero bytes included.
        std::string operator()(const Blob& b) const { return std::string(b.begin(), b.end()); }
    };
    return std::visit(Visitor{decimalSeparator}, value.storage());
}

} // namespace slidebank
