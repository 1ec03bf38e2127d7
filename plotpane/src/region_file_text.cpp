/*
 * Turns region values into stored text and back. The readers build on one another: a point list is
 * cut at semicolons, each piece is split at a comma, and each half must be a whole integer. A
 * refusal at the lowest step therefore travels up as an empty optional and rejects the entire
 * list. Nothing is shared between calls.
 */
#include "region_file_text.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "platform/ini/ini_file.h"

namespace plotpane {

// Each point is closed by ";", the last included: (1,2) and (3,4) give "1,2;3,4;".
// ParseRegionPoints relies on that closing mark.
std::string FormatRegionPoints(const std::vector<POINT>& points) {
    std::string text;
    for (const POINT& p : points)
        text += std::to_string(p.x) + "," + std::to_string(p.y) + ";";
    return text;
}

std::optional<int> ParseDecimal(std::string_view text) {
    // from_chars takes a minus sign but no plus, so the plus is removed first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses "12a", where reading stops early; a value beyond int sets the error.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

namespace {

std::optional<POINT> ParsePoint(std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    const auto x = ParseDecimal(text.substr(0, comma));
    const auto y = ParseDecimal(text.substr(comma + 1));
    if (!x || !y)
        return std::nullopt;
    return POINT{*x, *y};
}

} // namespace

std::optional<std::vector<POINT>> ParseRegionPoints(std::string_view text, std::size_t limit) {
    std::vector<POINT> points;
    // Without a semicolon this is npos, and the first point then takes the whole text.
    std::size_t semicolon = text.find(';');
    const auto first = ParsePoint(text.substr(0, semicolon));
    if (!first)
        return std::nullopt;
    points.push_back(*first);
    while (semicolon != std::string_view::npos && points.size() < limit) {
        text.remove_prefix(semicolon + 1);
        semicolon = text.find(';');
        // An unclosed tail is dropped unparsed: "1,2;3,4" yields only (1,2).
        if (semicolon == std::string_view::npos)
            break;
        const auto p = ParsePoint(text.substr(0, semicolon));
        if (!p)
            return std::nullopt;
        points.push_back(*p);
    }
    return points;
}

std::optional<double> ParseDecimalFloat(std::string_view text) {
    std::string dotted(text);
    for (char& c : dotted)
        if (c == ',')
            c = '.';
    return platform::initext::ParseFloat(dotted);
}

std::string FormatRegionFloat(double value) {
    return platform::initext::FormatFloat(value);
}

int HeightForSize(int size) {
    const std::int64_t scaled = std::int64_t(size) * 96;
    // Adding half the divisor rounds to nearest: size 10 gives (960 + 36) / 72 = 13, returned as
    // -13.
    return -int((scaled + (scaled < 0 ? -36 : 36)) / 72);
}

std::string FontStyleLetters(const OverlayFontRecord& font) {
    std::string letters;
    for (const bool on : {font.Bold, font.Italic, font.Underline, font.StrikeOut})
        letters += on ? 'Y' : 'N';
    return letters;
}

void ApplyFontStyle(std::string_view letters, OverlayFontRecord& font) {
    // Missing letters count as off, so "Y" sets bold and clears the other three.
    const auto at = [&](std::size_t i) { return i < letters.size() && letters[i] == 'Y'; };
    font.Bold = at(0);
    font.Italic = at(1);
    font.Underline = at(2);
    font.StrikeOut = at(3);
}

} // namespace plotpane
