// Typed reads and writes of one parameter in each of the three places, built
// on the section primitives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "value_text.h"

namespace acqmeta {

struct OnImage {
    std::uint32_t image;
};
struct IntoText {
    char* text;
    std::uint32_t capacity;
};
struct FromText {
    const char* text;
    std::uint32_t textSize;
};
struct InFile {
    const char* path;
};

// The key of a parameter: its name, followed by the channel number for a
// per-channel parameter; empty for a keyless section.
std::string parameterKey(const char* name, std::optional<std::int32_t> channel);

std::int32_t putText(OnImage place, const char* section, const std::string& key, const char* value);
std::int32_t putText(IntoText place, const char* section, const std::string& key,
                     const char* value);
std::int32_t putText(InFile place, const char* section, const std::string& key, const char* value);

std::optional<std::string> valueText(OnImage place, const char* section, const std::string& key);
std::optional<std::string> valueText(FromText place, const char* section, const std::string& key);
std::optional<std::string> valueText(InFile place, const char* section, const std::string& key);

std::int32_t copyText(OnImage place, const char* section, const std::string& key, char* buffer,
                      std::uint32_t bufferSize);
std::int32_t copyText(FromText place, const char* section, const std::string& key, char* buffer,
                      std::uint32_t bufferSize);
std::int32_t copyText(InFile place, const char* section, const std::string& key, char* buffer,
                      std::uint32_t bufferSize);

// 1 when written.
template <class Place>
std::int32_t setParameter(Place place, const char* section, const std::string& key,
                          const char* value) {
    return putText(place, section, key, value) != 0 ? 1 : 0;
}
template <class Place>
std::int32_t setParameter(Place place, const char* section, const std::string& key,
                          std::int32_t value) {
    return setParameter(place, section, key, formatInt(value).c_str());
}
template <class Place>
std::int32_t setParameter(Place place, const char* section, const std::string& key, double value) {
    return setParameter(place, section, key, formatDouble(value).c_str());
}

// 1 with the number stored through `out` when the value reads as one;
// otherwise 0 and `out` untouched. The whole value is read, so a long value
// is never cut into another number.
template <class Place, class Number>
std::int32_t getParameter(Place place, const char* section, const std::string& key, Number* out) {
    if (out == nullptr)
        return 0;
    const auto text = valueText(place, section, key);
    if (!text)
        return 0;
    std::optional<Number> number;
    if constexpr (std::is_same_v<Number, double>)
        number = parseDouble(*text);
    else
        number = parseInt(*text);
    if (!number)
        return 0;
    *out = *number;
    return 1;
}

// 1 when at least one character was copied.
template <class Place>
std::int32_t getParameter(Place place, const char* section, const std::string& key, char* buffer,
                          std::uint32_t bufferSize) {
    return copyText(place, section, key, buffer, bufferSize) > 0 ? 1 : 0;
}

} // namespace acqmeta
