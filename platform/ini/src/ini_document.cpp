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

std::size_t IniDocument::NoCaseHash::operator()(std::string_view name) const {
    std::size_t h = 1469598103934665603ull;
    for (char c : name) {
        h ^= static_cast<unsigned char>(lowerAscii(c));
        h *= 1099511628211ull;
    }
    return h;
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
    doc.rebuildIndex();
    return doc;
}

IniDocument::IniDocument(const IniDocument& other) : lines_(other.lines_), ending_(other.ending_) {
    rebuildIndex();
}

IniDocument& IniDocument::operator=(const IniDocument& other) {
    if (this != &other) {
        lines_ = other.lines_;
        ending_ = other.ending_;
        rebuildIndex();
    }
    return *this;
}

void IniDocument::rebuildIndex() {
    sections_.clear();
    SectionIndex* current = nullptr;
    for (auto it = lines_.begin(); it != lines_.end(); ++it) {
        if (it->kind == Line::Section) {
            current = &sections_[it->name];
            current->parts.push_back(Part{it, it});
        } else if (it->kind == Line::Entry && current) {
            current->parts.back().lastEntry = it;
            current->keys[it->name].push_back(it);
        }
    }
}

const IniDocument::SectionIndex* IniDocument::findSection(std::string_view section) const {
    auto found = sections_.find(section);
    return found == sections_.end() ? nullptr : &found->second;
}

const std::vector<IniDocument::LineIt>* IniDocument::findKey(std::string_view section,
                                                             std::string_view key) const {
    const SectionIndex* index = findSection(section);
    if (!index)
        return nullptr;
    auto found = index->keys.find(key);
    return found == index->keys.end() || found->second.empty() ? nullptr : &found->second;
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

// Calls f with each entry of every part of the section, in file order,
// until f returns false.
template <class F> void IniDocument::forEachEntry(std::string_view section, F&& f) const {
    const SectionIndex* index = findSection(section);
    if (!index)
        return;
    for (const Part& part : index->parts) {
        for (auto it = std::next(part.header); it != lines_.end() && it->kind != Line::Section;
             ++it) {
            if (it->kind == Line::Entry && !f(*it))
                return;
        }
    }
}

std::optional<std::string> IniDocument::Value(std::string_view section,
                                              std::string_view key) const {
    const std::vector<LineIt>* entries = findKey(section, key);
    if (!entries)
        return std::nullopt;
    return entries->front()->value;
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
    if (const std::vector<LineIt>* existing = findKey(section, key)) {
        Line& line = *existing->front();
        line.value = std::string(value);
        line.text = entryText(line.name, value);
        return;
    }

    Line entry;
    entry.kind = Line::Entry;
    entry.name = std::string(TrimBlanks(key));
    entry.value = std::string(value);
    entry.text = entryText(entry.name, value);

    auto found = sections_.find(section);
    if (found == sections_.end()) {
        if (!lines_.empty() && !TrimBlanks(lines_.back().text).empty())
            lines_.emplace_back();
        Line head;
        head.kind = Line::Section;
        head.name = std::string(TrimBlanks(section));
        head.text = "[" + head.name + "]";
        auto header = lines_.insert(lines_.end(), std::move(head));
        auto added = lines_.insert(lines_.end(), std::move(entry));
        // The trimmed name may be a section the name asked for is not, and
        // then this is its next part, as a part of that name met later in a
        // file would be.
        SectionIndex& index = sections_[header->name];
        index.parts.push_back(Part{header, added});
        index.keys[added->name].push_back(added);
        return;
    }
    // After the last entry of the section's first part, so that blank lines
    // and comments before the next section stay where they were.
    SectionIndex& index = found->second;
    Part& first = index.parts.front();
    first.lastEntry = lines_.insert(std::next(first.lastEntry), std::move(entry));
    // Entries of later parts come after this one in the file.
    auto& same = index.keys[first.lastEntry->name];
    same.insert(same.begin(), first.lastEntry);
}

bool IniDocument::DeleteKey(std::string_view section, std::string_view key) {
    auto found = sections_.find(section);
    if (found == sections_.end())
        return false;
    SectionIndex& index = found->second;
    auto entries = index.keys.find(key);
    if (entries == index.keys.end())
        return false;
    // Out of the index first: its name is a view of one of these lines.
    const std::vector<LineIt> doomed = std::move(entries->second);
    index.keys.erase(entries);
    for (LineIt line : doomed) {
        for (Part& part : index.parts) {
            if (part.lastEntry != line)
                continue;
            auto before = std::prev(line);
            while (before != part.header && before->kind != Line::Entry)
                --before;
            part.lastEntry = before;
        }
        lines_.erase(line);
    }
    return !doomed.empty();
}

bool IniDocument::EraseSection(std::string_view section) {
    auto found = sections_.find(section);
    if (found == sections_.end())
        return false;
    // Out of the index first: its name is a view of the first header.
    const std::vector<Part> parts = std::move(found->second.parts);
    sections_.erase(found);
    for (const Part& part : parts) {
        auto end = std::next(part.header);
        while (end != lines_.end() && end->kind != Line::Section)
            ++end;
        lines_.erase(part.header, end);
    }
    return true;
}

bool IniDocument::HasSection(std::string_view section) const {
    return findSection(section) != nullptr;
}

std::vector<std::string> IniDocument::Sections() const {
    std::vector<std::string> names;
    for (const auto& line : lines_) {
        // Spelt as first met: the index's name is the first header's.
        if (line.kind == Line::Section &&
            sections_.find(line.name)->first.data() == line.name.data())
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
    const SectionIndex* index = findSection(section);
    forEachEntry(section, [&](const Line& line) {
        // Each key once, where it first stands.
        if (&*index->keys.find(line.name)->second.front() == &line)
            entries.emplace_back(line.name, line.value);
        return true;
    });
    return entries;
}

} // namespace platform
