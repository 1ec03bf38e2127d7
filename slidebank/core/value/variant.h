// One field value of an assay database record, and the one rule that turns
// such a value into text (record checksums, grids and exports depend on it).
#pragma once

#include "textfile/number_text.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace slidebank {

struct DateTime {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
    int millisecond = 0;
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

using Blob = std::vector<std::uint8_t>;

// Null, boolean, integer, floating point, text (UTF-8), date-time or binary.
class Variant {
public:
    using Storage =
        std::variant<std::monostate, bool, std::int64_t, double, std::string, DateTime, Blob>;

    Variant() = default;
    Variant(bool v) : v_(v) {}
    Variant(int v) : v_(std::int64_t(v)) {}
    Variant(std::int64_t v) : v_(v) {}
    Variant(double v) : v_(v) {}
    Variant(std::string v) : v_(std::move(v)) {}
    Variant(const char* v) : v_(std::string(v)) {}
    Variant(DateTime v) : v_(v) {}
    Variant(Blob v) : v_(std::move(v)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
    template <class T> bool is() const { return std::holds_alternative<T>(v_); }
    template <class T> const T& get() const { return std::get<T>(v_); }
    const Storage& storage() const { return v_; }

    friend bool operator==(const Variant&, const Variant&) = default;

private:
    Storage v_;
};

// Date-times "yyyy-mm-dd HH:NN:SS", null as "", booleans as "True"/"False",
// integers in decimal, floating-point values by FloatToText, texts unchanged,
// binary values as their bytes.
std::string VariantToText(const Variant& value, char decimalSeparator = '.');

using textfile::FloatToText;

std::string DateTimeToText(const DateTime& dt);

} // namespace slidebank
