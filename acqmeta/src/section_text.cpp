/*
 * Finds, edits and lists sections by plain substring search, without building a parsed form of the
 * text. locate gives the offsets of a section's header and end line, and findValue, planSet and
 * planDelete work from these. The two planners change nothing themselves: they return a TextEdit
 * whose offsets fit only the text they were given, and applyEdit builds the new text from that
 * same text. listSections walks the text on its own and takes no dialect.
 */
#include "section_text.h"

namespace acqmeta {

namespace {

constexpr auto npos = std::string_view::npos;

std::string headerLine(std::string_view section, Dialect dialect) {
    std::string line = "[";
    line += section;
    line += dialect == Dialect::ImageComment ? "]\r\n" : "]";
    return line;
}

std::string endLine(std::string_view section, Dialect dialect) {
    std::string line = "[";
    line += section;
    line += dialect == Dialect::ImageComment ? " End]\r\n" : " End]";
    return line;
}

// The '=' closes the key, so a search for "Offset Ch1" does not stop at "Offset Ch10=".
std::string keyNeedle(std::string_view key) {
    std::string needle(key);
    needle += '=';
    return needle;
}

// A new section as it is appended, whatever the dialect: header and end
// lines with CR LF around one body line.
std::string wholeSection(std::string_view section, std::string_view bodyLine) {
    std::string text = headerLine(section, Dialect::ImageComment);
    // The body line must bring its own CR LF, or the end line would not start on a new line.
    text += bodyLine;
    text += endLine(section, Dialect::ImageComment);
    return text;
}

// Just past the LF that ends the line holding `from`, or the end of the text.
std::size_t pastLineEnd(std::string_view text, std::size_t from) {
    const std::size_t lf = text.find('\n', from);
    return lf == npos ? text.size() : lf + 1;
}

// Header and end line of a section; `end` is npos when the end line is
// missing.
struct SectionPlace {
    std::size_t header = npos;
    std::size_t afterHeader = npos;
    std::size_t end = npos;
};

// Leaves three possible outcomes: no header, a header without an end, or both. The end is searched
// for only after the header, so an earlier end line is not taken. In the image dialect
// "[Title]\r\nabc\r\n[Title End]\r\n" gives header 0, afterHeader 9 and end 14; for a caller's
// text afterHeader is 7, as the CR LF is not part of the header there.
SectionPlace locate(std::string_view text, Dialect dialect, std::string_view section) {
    SectionPlace place;
    const std::string header = headerLine(section, dialect);
    place.header = text.find(header);
    if (place.header == npos)
        return place;
    place.afterHeader = place.header + header.size();
    place.end = text.find(endLine(section, dialect), place.afterHeader);
    return place;
}

} // namespace

// The result is a view into `text`, so it is valid only as long as that text lives unchanged.
std::optional<std::string_view> findValue(std::string_view text, Dialect dialect,
                                          std::string_view section, std::string_view key) {
    SectionPlace place = locate(text, dialect, section);
    if (place.header == npos)
        return std::nullopt;
    if (place.end == npos) {
        if (dialect == Dialect::CallerText)
            return std::nullopt;
        // Starting one past the header skips the header's own bracket.
        place.end = text.find('[', place.header + 1);
        if (place.end == npos)
            return std::nullopt;
    }
    // The body stops where the last line end before the section's end begins.
    const std::size_t lastLf = text.rfind('\n', place.end - 1);
    if (lastLf == npos)
        return std::nullopt;
    // In the Title example of locate the last LF is at 13 and the CR before it at 12, so the body
    // is bytes 9 to 11, "abc".
    std::size_t bodyEnd = lastLf;
    if (bodyEnd > 0 && text[bodyEnd - 1] == '\r')
        --bodyEnd;

    if (key.empty()) {
        const std::size_t bodyStart = dialect == Dialect::ImageComment
                                          ? place.afterHeader
                                          : pastLineEnd(text, place.afterHeader);
        // An empty body puts the start behind the end: "[Title]\r\n[Title End]\r\n" gives 9 and 7
        // in the image dialect. The subtraction below would wrap around, so an empty value is
        // returned, which still counts as found.
        if (bodyStart >= bodyEnd)
            return std::string_view{};
        return text.substr(bodyStart, bodyEnd - bodyStart);
    }

    const std::size_t match = text.find(keyNeedle(key), place.header);
    // The search runs to the end of the text, so a match in a later section has to be rejected
    // here.
    if (match == npos || match >= bodyEnd)
        return std::nullopt;
    const std::size_t valueStart = text.find('=', match) + 1;
    std::size_t valueEnd = text.find('\n', valueStart);
    if (valueEnd == npos)
        valueEnd = text.size();
    else if (valueEnd > valueStart && text[valueEnd - 1] == '\r')
        --valueEnd;
    return text.substr(valueStart, valueEnd - valueStart);
}

TextEdit planSet(std::string_view text, Dialect dialect, std::string_view section,
                 std::string_view key, std::string_view value) {
    TextEdit edit;
    std::string line;
    if (!key.empty())
        line = keyNeedle(key);
    line += value;
    line += "\r\n";

    const SectionPlace place = locate(text, dialect, section);
    // A section without its end line counts as missing, also in an image comment where findValue
    // would still read it.
    if (place.header == npos || place.end == npos) {
        edit.at = text.size();
        edit.appended = true;
        edit.inserted = wholeSection(section, line);
        return edit;
    }

    edit.inserted = std::move(line);
    if (key.empty()) {
        // An image comment's free-text section gets a new body; in a caller's
        // text the value becomes one more body line.
        if (dialect == Dialect::ImageComment) {
            edit.at = place.afterHeader;
            edit.removed = place.end - place.afterHeader;
        } else {
            edit.at = place.end;
        }
        return edit;
    }

    const std::size_t match = text.find(keyNeedle(key), place.header);
    if (match != npos && match < place.end) {
        edit.at = match;
        // The old line goes together with its line end because the new line brings its own.
        // Changing "Offset Ch1=5\r\n" to 12 removes 14 bytes and inserts 15.
        edit.removed = pastLineEnd(text, match) - match;
    } else {
        edit.at = place.end;
    }
    return edit;
}

std::optional<TextEdit> planDelete(std::string_view text, Dialect dialect, std::string_view section,
                                   std::string_view key) {
    const SectionPlace place = locate(text, dialect, section);
    if (place.header == npos || place.end == npos)
        return std::nullopt;
    TextEdit edit;
    if (key.empty()) {
        edit.at = place.header;
        // Runs past the line end of the end line, which a caller's text does not count as part of
        // the marker.
        edit.removed = pastLineEnd(text, place.end) - place.header;
        return edit;
    }
    const std::size_t match = text.find(keyNeedle(key), place.header);
    if (match == npos || match >= place.end)
        return std::nullopt;
    edit.at = match;
    edit.removed = pastLineEnd(text, match) - match;
    return edit;
}

std::string applyEdit(std::string_view text, const TextEdit& edit) {
    std::string result;
    // Relies on `at` plus `removed` staying within the text; otherwise the size would wrap, and
    // substr throws when its start is past the end.
    result.reserve(text.size() - edit.removed + edit.inserted.size());
    result.append(text.substr(0, edit.at));
    result.append(edit.inserted);
    result.append(text.substr(edit.at + edit.removed));
    return result;
}

bool listSections(std::string_view text, std::size_t bufferSize, std::string& names) {
    names.clear();
    bool listed = false;
    std::size_t from = 0;
    for (;;) {
        const std::size_t open = text.find('[', from);
        if (open == npos)
            break;
        const std::size_t close = text.find(']', open + 1);
        if (close == npos)
            break;
        const std::string_view name = text.substr(open + 1, close - open - 1);
        std::string end = "[";
        end += name;
        end += " End]\r\n";
        const std::size_t endAt = text.find(end, close + 1);
        // The first section without a matching end line stops the listing, even if complete ones
        // follow.
        if (endAt == npos)
            break;
        // The name, its LF and the buffer's NUL must fit.
        if (names.size() + name.size() + 2 > bufferSize)
            break;
        // "Title" needs 0 + 5 + 2 = 7 bytes and "Version" after it 6 + 7 + 2 = 15, so a buffer of
        // 14 lists only Title.
        names += name;
        names += '\n';
        listed = true;
        // Steps over the bracket of the end line, which would otherwise be read as the header of a
        // section named "Title End".
        from = endAt + 1;
    }
    return listed;
}

} // namespace acqmeta
