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
// Sections and keys are indexed case-blind, so reading, looking up and
// writing a document of n keys costs about n, not n squared (region and
// chart files hold tens of thousands of keys). The lines are small records
// over one text store, in file order as read, so that a file of many keys
// stays compact and is walked in memory order: node-per-line storage grew
// slower per key as files outgrew the processor's caches.
#pragma once

#include "platform/platform_export.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

    // Splits the text into lines. The line ending is taken from the first
    // line break ("\r\n" or "\n"); a text without one keeps `fallback`.
    static IniDocument Parse(std::string_view text, LineEnding fallback = LineEnding::CrLf);
    // The same, keeping the text given instead of a copy of it.
    static IniDocument ParseText(std::string text, LineEnding fallback = LineEnding::CrLf);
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
    // Whether Keys would list any, without listing them.
    bool HasKeys(std::string_view section) const;
    std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;

    bool empty() const { return first_ == kNone; }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    // A line's text is a run of the text store; its name and value are runs
    // of that text: a name trimmed of blanks, the value from just after the
    // "=" (leading blanks dropped) to the end of the line.
    struct Line {
        std::size_t at = 0; // where the text starts in the store
        std::uint32_t size = 0;
        std::uint32_t nameAt = 0; // from the start of the text
        std::uint32_t nameSize = 0;
        std::uint32_t valueAt = 0;
        std::uint32_t prev = kNone; // neighbours in file order
        std::uint32_t next = kNone;
        std::uint32_t section = kNone;  // of a header, or of an entry under one
        std::uint32_t nextSame = kNone; // the next entry of its key, in lookup order
        std::uint32_t lastSame = kNone; // on the entry lookups find: the last of its key
        enum Kind : std::uint8_t { Other, Section, Entry } kind = Other;
        bool shadowed = false; // an entry of a key that an earlier one answers
    };
    // One "[section]" header and the last entry under it before the next
    // header (the header itself while there is none): new keys go after it.
    struct Part {
        std::uint32_t header = kNone;
        std::uint32_t lastEntry = kNone;
        std::uint32_t next = kNone; // the section's next part in file order
    };
    // A section is named by its first part's header.
    struct SectionRecord {
        std::uint32_t firstPart = kNone;
        std::uint32_t lastPart = kNone;
        std::uint32_t header = kNone; // the first part's
        std::uint64_t hash = 0;       // of its name, which its keys' hashes build on
    };
    // Ids by hash: open addressing with linear probing, each slot holding an
    // id and the hash bits that place it, so nothing is allocated per name.
    class IdTable {
    public:
        static constexpr std::size_t kMissing = ~std::size_t(0);
        // The slot of the id with this hash that `same` accepts.
        template <class Same> std::size_t find(std::uint64_t hash, Same&& same) const;
        std::uint32_t id(std::size_t slot) const { return slots_[slot].id; }
        void setId(std::size_t slot, std::uint32_t id) { slots_[slot].id = id; }
        void insert(std::uint64_t hash, std::uint32_t id);
        // Asks the processor for the hash's slot ahead of its use.
        void prefetch(std::uint64_t hash) const;
        void erase(std::size_t slot);
        void reserve(std::size_t count);
        void clear();

    private:
        struct Slot {
            std::uint32_t tag = 0;
            std::uint32_t id = kNone;
        };
        static std::uint32_t tagOf(std::uint64_t hash);
        std::size_t home(std::uint32_t tag) const { return std::size_t(tag) >> shift_; }
        std::size_t mask() const { return slots_.size() - 1; }

        std::vector<Slot> slots_;
        std::size_t used_ = 0;
        unsigned shift_ = 32;
    };

    std::string_view textOf(const Line& line) const { return {text_.data() + line.at, line.size}; }
    std::string_view nameOf(const Line& line) const {
        return textOf(line).substr(line.nameAt, line.nameSize);
    }
    std::string_view valueOf(const Line& line) const { return textOf(line).substr(line.valueAt); }
    std::string_view sectionName(std::uint32_t section) const;
    static std::uint64_t keyHash(std::uint64_t sectionHash, std::string_view key);

    std::uint32_t newLine(Line line);
    void linkAfter(std::uint32_t after, std::uint32_t id); // kNone: at the end
    void unlink(std::uint32_t id);
    std::uint32_t appendEntry(std::string_view key, std::string_view value);
    void storeText(Line& line, std::string_view text);
    void compactText();

    void rebuildIndex();
    template <class F> void forEachShown(std::uint32_t section, F&& f) const;
    std::uint32_t findSection(std::string_view section) const;
    std::uint32_t findSection(std::string_view section, std::uint64_t hash) const;
    std::size_t findKey(std::uint32_t section, std::string_view key) const;
    std::size_t findKey(std::uint32_t section, std::string_view key, std::uint64_t hash) const;
    std::uint32_t findNearHint(std::string_view section, std::string_view key) const;
    bool answers(const Line& line, std::string_view section, std::string_view key) const;
    std::uint32_t addSection(std::uint32_t header);
    std::uint32_t addSection(std::uint32_t header, std::uint64_t hash);
    void addPart(std::uint32_t section, std::uint32_t header, std::uint32_t lastEntry);
    void indexEntryLast(std::uint32_t section, std::uint32_t entry, std::uint64_t hash);
    void indexEntryFirst(std::uint32_t section, std::uint32_t entry);
    template <class T>
    static std::uint32_t take(std::vector<T>& items, std::vector<std::uint32_t>& freed, T item);

    std::string text_;
    std::size_t liveText_ = 0; // bytes of the store that live lines use
    std::vector<Line> lines_;
    std::vector<Part> parts_;
    std::vector<SectionRecord> sectionRecords_;
    std::vector<std::uint32_t> freeLines_, freeParts_, freeSections_;
    std::uint32_t first_ = kNone;
    std::uint32_t last_ = kNone;
    IdTable sections_;
    IdTable keys_; // by section and key name
    // The entry the last lookup found. Readers mostly ask for a section's
    // keys in about file order, so the next answer is usually a few lines
    // from it: walking there touches memory that is already cached, where
    // the key's slot in a table of many keys is a miss. Only a hint: every
    // line it leads to is checked as a lookup would check it, so edits need
    // not keep it up to date. Atomic because lookups are const and may run
    // side by side.
    struct Hint {
        std::atomic<std::uint32_t> line{kNone};
        Hint() = default;
        Hint(const Hint& other) : line(other.line.load(std::memory_order_relaxed)) {}
        Hint& operator=(const Hint& other) {
            line.store(other.line.load(std::memory_order_relaxed), std::memory_order_relaxed);
            return *this;
        }
    };
    mutable Hint hint_;
    LineEnding ending_;
};

} // namespace platform
