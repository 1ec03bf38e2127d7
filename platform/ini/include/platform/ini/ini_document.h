// The text of an ini file as a list of lines: "[section]" headers,
// "key=value" entries, and everything else (comments, blank lines, lines the
// format does not know) kept as it was. Edits touch only the lines they
// change, so a rewrite keeps foreign sections, comments and line order.
//
// Section and key names compare case-insensitively (ASCII letters) and are
// trimmed of blanks; values are taken from just after the "=" with leading
// blanks dropped and trailing blanks kept ("Group " stays "Group "). Where a
// section appears more than once, lookups see the keys of all its parts in
// file order (the first wins) and new keys go to its first part.
//
// Sections and keys are indexed by their lower-case names, so reading,
// looking up and writing a document of n keys costs about n, not n squared
// (region and chart files hold tens of thousands of keys).
#pragma once

#include "platform/platform_export.h"

#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace TARVINE_PLATFORM_EXPORT platform {

// ASCII case-insensitive comparison, as ini names and registry keys use.
bool EqualsNoCase(std::string_view a, std::string_view b);
std::string_view TrimBlanks(std::string_view s);

enum class LineEnding { CrLf, Lf };

class IniDocument {
public:
    // An empty document whose lines will end in `ending`.
    explicit IniDocument(LineEnding ending = LineEnding::CrLf) : ending_(ending) {}
    // The index points into the lines, so a copy builds its own.
    IniDocument(const IniDocument& other);
    IniDocument& operator=(const IniDocument& other);
    IniDocument(IniDocument&&) noexcept = default;
    IniDocument& operator=(IniDocument&&) noexcept = default;

    // Splits the text into lines. The line ending is taken from the first
    // line break ("\r\n" or "\n"); a text without one keeps `fallback`.
    static IniDocument Parse(std::string_view text, LineEnding fallback = LineEnding::CrLf);
    // Every line followed by the document's line ending.
    std::string Serialize() const;

    LineEnding lineEnding() const { return ending_; }
    void setLineEnding(LineEnding ending) { ending_ = ending; }

    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    // Changes the value in place, or adds the key at the end of the
    // section's entries, or adds the section at the end of the document.
    // Throws std::invalid_argument for a line break anywhere, an empty key,
    // a key holding "=" or a section name holding "]".
    void SetValue(std::string_view section, std::string_view key, std::string_view value);
    // True when there was something to remove.
    bool DeleteKey(std::string_view section, std::string_view key);
    bool EraseSection(std::string_view section);

    bool HasSection(std::string_view section) const;
    // Section names in file order, each once, spelt as first met.
    std::vector<std::string> Sections() const;
    std::vector<std::string> Keys(std::string_view section) const;
    std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;

    bool empty() const { return lines_.empty(); }

private:
    struct Line {
        enum Kind { Other, Section, Entry } kind = Other;
        std::string text; // the line as read, or as built by an edit
        std::string name; // section or key name
        std::string value;
    };

    using LineIt = std::list<Line>::iterator;
    // One "[section]" header and the last entry under it before the next
    // header (the header itself while there is none): new keys go after it.
    struct Part {
        LineIt header;
        LineIt lastEntry;
    };
    // Names hashed and compared as the file compares them (ASCII letters in
    // either case). The index's names are views of its lines' own names,
    // which neither move (a list) nor change while the line is there.
    struct NoCaseHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const;
    };
    struct NoCaseEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return EqualsNoCase(a, b); }
    };
    template <class T>
    using NameMap = std::unordered_map<std::string_view, T, NoCaseHash, NoCaseEqual>;
    struct SectionIndex {
        std::vector<Part> parts;           // file order
        NameMap<std::vector<LineIt>> keys; // each key's entries in file order
    };

    void rebuildIndex();
    const SectionIndex* findSection(std::string_view section) const;
    const std::vector<LineIt>* findKey(std::string_view section, std::string_view key) const;
    template <class F> void forEachEntry(std::string_view section, F&& f) const;
    static std::string entryText(std::string_view key, std::string_view value);

    // A list, so that edits in the middle neither move the other lines nor
    // spoil the index's iterators.
    std::list<Line> lines_;
    NameMap<SectionIndex> sections_;
    LineEnding ending_;
};

} // namespace platform
