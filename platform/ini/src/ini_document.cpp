#include "platform/ini/ini_document.h"

#include <algorithm>
#include <stdexcept>

namespace platform {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

IniDocument IniDocument::Parse(std::string_view text, LineEnding fallback) {
    IniDocument doc(fallback);
    auto firstBreak = text.find('\n');
    if (firstBreak != std::string_view::npos)
        doc.ending_ =
            firstBreak > 0 && text[firstBreak - 1] == '\r' ? LineEnding::CrLf : LineEnding::Lf;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Carriage returns that end a line belong to its break: a line never
        // ends in one, so a document reads back as it was written.
        while (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);

        Line line;
        line.text = std::string(raw);
        std::string_view body = TrimBlanks(raw);
        if (!body.empty() && body.front() == '[') {
            auto close = body.find(']');
            line.kind = Line::Section;
            line.name =
                std::string(TrimBlanks(body.substr(1, close == body.npos ? body.npos : close - 1)));
        } else if (!body.empty() && body.front() != ';' && body.front() != '#') {
            auto eq = raw.find('=');
            if (eq != std::string_view::npos) {
                line.kind = Line::Entry;
                line.name = std::string(TrimBlanks(raw.substr(0, eq)));
                std::string_view value = raw.substr(eq + 1);
                while (!value.empty() && isBlank(value.front()))
                    value.remove_prefix(1);
                line.value = std::string(value);
            }
        }
        doc.lines_.push_back(std::move(line));
    }
    return doc;
}

std::string IniDocument::Serialize() const {
    const char* eol = ending_ == LineEnding::CrLf ? "\r\n" : "\n";
    std::string out;
    for (const auto& line : lines_) {
        out += line.text;
        out += eol;
    }
    return out;
}

std::string IniDocument::entryText(std::string_view key, std::string_view value) {
    std::string text(key);
    text += '=';
    text += value;
    return text;
}

template <class F> void IniDocument::forEachEntry(std::string_view section, F&& f) const {
    bool inSection = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.kind == Line::Section)
            inSection = EqualsNoCase(line.name, section);
        else if (inSection && line.kind == Line::Entry && !f(i))
            return;
    }
}

std::optional<std::string> IniDocument::Value(std::string_view section,
                                              std::string_view key) const {
    std::optional<std::string> found;
    forEachEntry(section, [&](std::size_t i) {
        if (!EqualsNoCase(lines_[i].name, key))
            return true;
        found = lines_[i].value;
        return false;
    });
    return found;
}

void IniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    // A line break would end the line early and let the rest of the text
    // pose as further keys or sections.
    auto breaksLine = [](std::string_view s) { return s.find_first_of("\r\n") != s.npos; };
    if (breaksLine(section) || breaksLine(key) || breaksLine(value))
        throw std::invalid_argument("ini names and values cannot hold line breaks");
    if (TrimBlanks(key).empty() || key.find('=') != key.npos)
        throw std::invalid_argument("ini key names cannot be empty or hold '='");
    if (section.find(']') != section.npos)
        throw std::invalid_argument("ini section names cannot hold ']'");
    std::optional<std::size_t> existing;
    forEachEntry(section, [&](std::size_t i) {
        if (!EqualsNoCase(lines_[i].name, key))
            return true;
        existing = i;
        return false;
    });
    if (existing) {
        Line& line = lines_[*existing];
        line.value = std::string(value);
        line.text = entryText(line.name, value);
        return;
    }

    Line entry;
    entry.kind = Line::Entry;
    entry.name = std::string(TrimBlanks(key));
    entry.value = std::string(value);
    entry.text = entryText(entry.name, value);

    auto header = std::find_if(lines_.begin(), lines_.end(), [&](const Line& l) {
        return l.kind == Line::Section && EqualsNoCase(l.name, section);
    });
    if (header == lines_.end()) {
        if (!lines_.empty() && !TrimBlanks(lines_.back().text).empty())
            lines_.push_back(Line{});
        Line head;
        head.kind = Line::Section;
        head.name = std::string(TrimBlanks(section));
        head.text = "[" + head.name + "]";
        lines_.push_back(std::move(head));
        lines_.push_back(std::move(entry));
        return;
    }
    // After the last entry of this part of the section, so that blank lines
    // and comments before the next section stay where they were.
    auto insertAt = header + 1;
    for (auto it = header + 1; it != lines_.end() && it->kind != Line::Section; ++it) {
        if (it->kind == Line::Entry)
            insertAt = it + 1;
    }
    lines_.insert(insertAt, std::move(entry));
}

bool IniDocument::DeleteKey(std::string_view section, std::string_view key) {
    std::vector<std::size_t> doomed;
    forEachEntry(section, [&](std::size_t i) {
        if (EqualsNoCase(lines_[i].name, key))
            doomed.push_back(i);
        return true;
    });
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
        lines_.erase(lines_.begin() + std::ptrdiff_t(*it));
    return !doomed.empty();
}

bool IniDocument::EraseSection(std::string_view section) {
    bool erased = false;
    bool inSection = false;
    std::vector<Line> kept;
    kept.reserve(lines_.size());
    for (auto& line : lines_) {
        if (line.kind == Line::Section)
            inSection = EqualsNoCase(line.name, section);
        if (inSection)
            erased = true;
        else
            kept.push_back(std::move(line));
    }
    lines_ = std::move(kept);
    return erased;
}

bool IniDocument::HasSection(std::string_view section) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) {
        return l.kind == Line::Section && EqualsNoCase(l.name, section);
    });
}

std::vector<std::string> IniDocument::Sections() const {
    std::vector<std::string> names;
    for (const auto& line : lines_) {
        if (line.kind != Line::Section)
            continue;
        bool seen = std::any_of(names.begin(), names.end(),
                                [&](const std::string& n) { return EqualsNoCase(n, line.name); });
        if (!seen)
            names.push_back(line.name);
    }
    return names;
}

std::vector<std::string> IniDocument::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    for (auto& [key, value] : Entries(section))
        keys.push_back(key);
    return keys;
}

std::vector<std::pair<std::string, std::string>>
IniDocument::Entries(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> entries;
    forEachEntry(section, [&](std::size_t i) {
        const Line& line = lines_[i];
        bool seen = std::any_of(entries.begin(), entries.end(),
                                [&](const auto& e) { return EqualsNoCase(e.first, line.name); });
        if (!seen)
            entries.emplace_back(line.name, line.value);
        return true;
    });
    return entries;
}

} // namespace platform
