#include "platform/ini/ini_document.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace platform {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// FNV-1a over the lower-case name, as the file compares names.
std::uint64_t noCaseHash(std::string_view name) {
    std::uint64_t h = 1469598103934665603ull;
    for (char c : name) {
        h ^= static_cast<unsigned char>(lowerAscii(c));
        h *= 1099511628211ull;
    }
    return h;
}

std::uint32_t checkedSize(std::size_t size) {
    if (size >= 0xFFFFFFFFu)
        throw std::length_error("ini line too long");
    return std::uint32_t(size);
}

} // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    // Names are mostly asked for as they are spelt: the plain comparison
    // settles those at once.
    if (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0)
        return true;
    return std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The id table: the slot's home is the top bits of a multiplicative mix of
// the hash, kept in the slot so that erasing can shift followers back
// without hashing any name again.

std::uint32_t IniDocument::IdTable::tagOf(std::uint64_t hash) {
    return std::uint32_t((hash * 0x9E3779B97F4A7C15ull) >> 32);
}

template <class Same>
std::size_t IniDocument::IdTable::find(std::uint64_t hash, Same&& same) const {
    if (used_ == 0)
        return kMissing;
    const std::uint32_t tag = tagOf(hash);
    for (std::size_t i = home(tag);; i = (i + 1) & mask()) {
        const Slot& slot = slots_[i];
        if (slot.id == kNone)
            return kMissing;
        if (slot.tag == tag && same(slot.id))
            return i;
    }
}

void IniDocument::IdTable::insert(std::uint64_t hash, std::uint32_t id) {
    reserve(used_ + 1);
    const std::uint32_t tag = tagOf(hash);
    std::size_t i = home(tag);
    while (slots_[i].id != kNone)
        i = (i + 1) & mask();
    slots_[i] = Slot{tag, id};
    ++used_;
}

void IniDocument::IdTable::prefetch(std::uint64_t hash) const {
    if (!slots_.empty())
        __builtin_prefetch(&slots_[home(tagOf(hash))]);
}

void IniDocument::IdTable::erase(std::size_t slot) {
    slots_[slot].id = kNone;
    --used_;
    // Moves back each follower that the gap would hide from its home.
    for (std::size_t j = (slot + 1) & mask(); slots_[j].id != kNone; j = (j + 1) & mask()) {
        const std::size_t want = home(slots_[j].tag);
        const bool reachable = slot <= j ? (want > slot && want <= j) : (want > slot || want <= j);
        if (reachable)
            continue;
        slots_[slot] = slots_[j];
        slots_[j].id = kNone;
        slot = j;
    }
}

void IniDocument::IdTable::reserve(std::size_t count) {
    // At most three quarters full, so that probes stay short.
    if (count * 4 <= slots_.size() * 3)
        return;
    std::size_t size = std::max<std::size_t>(slots_.size(), 16);
    while (count * 4 > size * 3)
        size *= 2;
    std::vector<Slot> old(size);
    old.swap(slots_);
    shift_ = 32;
    for (std::size_t s = size; s > 1; s /= 2)
        --shift_;
    for (const Slot& slot : old) {
        if (slot.id == kNone)
            continue;
        std::size_t i = home(slot.tag);
        while (slots_[i].id != kNone)
            i = (i + 1) & mask();
        slots_[i] = slot;
    }
}

void IniDocument::IdTable::clear() {
    slots_.clear();
    used_ = 0;
    shift_ = 32;
}

// Lines, parts and sections live in vectors and refer to each other by
// index; a removed one's slot is reused by the next one made.
template <class T>
std::uint32_t IniDocument::take(std::vector<T>& items, std::vector<std::uint32_t>& freed, T item) {
    if (!freed.empty()) {
        const std::uint32_t id = freed.back();
        freed.pop_back();
        items[id] = item;
        return id;
    }
    items.push_back(item);
    return checkedSize(items.size() - 1);
}

std::uint32_t IniDocument::newLine(Line line) {
    liveText_ += line.size;
    return take(lines_, freeLines_, line);
}

void IniDocument::linkAfter(std::uint32_t after, std::uint32_t id) {
    Line& line = lines_[id];
    if (after == kNone)
        after = last_;
    line.prev = after;
    line.next = after == kNone ? first_ : lines_[after].next;
    (line.prev == kNone ? first_ : lines_[line.prev].next) = id;
    (line.next == kNone ? last_ : lines_[line.next].prev) = id;
}

void IniDocument::unlink(std::uint32_t id) {
    Line& line = lines_[id];
    (line.prev == kNone ? first_ : lines_[line.prev].next) = line.next;
    (line.next == kNone ? last_ : lines_[line.next].prev) = line.prev;
    liveText_ -= line.size;
    line = Line{};
    freeLines_.push_back(id);
}

void IniDocument::storeText(Line& line, std::string_view text) {
    liveText_ -= line.size;
    line.at = text_.size();
    line.size = checkedSize(text.size());
    liveText_ += line.size;
    text_ += text;
}

// Edits append their text to the store; once most of it is text no line
// uses any more, the live lines are copied to a fresh store in file order.
void IniDocument::compactText() {
    if (text_.size() <= 2 * liveText_ + 4096)
        return;
    std::string store;
    store.reserve(liveText_);
    for (std::uint32_t id = first_; id != kNone; id = lines_[id].next) {
        Line& line = lines_[id];
        const std::size_t at = store.size();
        store += textOf(line);
        line.at = at;
    }
    text_ = std::move(store);
}

std::uint32_t IniDocument::appendEntry(std::string_view key, std::string_view value) {
    Line entry;
    entry.kind = Line::Entry;
    std::string text(TrimBlanks(key));
    entry.nameSize = checkedSize(text.size());
    entry.valueAt = entry.nameSize + 1;
    text += '=';
    text += value;
    storeText(entry, text);
    return newLine(entry);
}

IniDocument IniDocument::Parse(std::string_view text, LineEnding fallback) {
    return ParseText(std::string(text), fallback);
}

IniDocument IniDocument::ParseText(std::string text, LineEnding fallback) {
    IniDocument doc(fallback);
    auto firstBreak = text.find('\n');
    if (firstBreak != std::string_view::npos)
        doc.ending_ =
            firstBreak > 0 && text[firstBreak - 1] == '\r' ? LineEnding::CrLf : LineEnding::Lf;
    doc.lines_.reserve(std::size_t(std::count(text.begin(), text.end(), '\n')) + 1);
    doc.text_ = std::move(text);
    const std::string_view store = doc.text_;
    std::size_t at = 0;
    while (at < store.size()) {
        auto end = store.find('\n', at);
        std::string_view raw = store.substr(at, end == store.npos ? store.npos : end - at);
        // Carriage returns that end a line belong to its break: a line never
        // ends in one, so a document reads back as it was written.
        while (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);

        Line line;
        line.at = at;
        line.size = checkedSize(raw.size());
        const auto offset = [&](std::string_view part) {
            return std::uint32_t(part.data() - raw.data());
        };
        std::string_view body = TrimBlanks(raw);
        if (!body.empty() && body.front() == '[') {
            auto close = body.find(']');
            line.kind = Line::Section;
            std::string_view name =
                TrimBlanks(body.substr(1, close == body.npos ? body.npos : close - 1));
            line.nameAt = offset(name);
            line.nameSize = std::uint32_t(name.size());
        } else if (!body.empty() && body.front() != ';' && body.front() != '#') {
            auto eq = raw.find('=');
            if (eq != std::string_view::npos) {
                line.kind = Line::Entry;
                std::string_view name = TrimBlanks(raw.substr(0, eq));
                line.nameAt = offset(name);
                line.nameSize = std::uint32_t(name.size());
                std::string_view value = raw.substr(eq + 1);
                while (!value.empty() && isBlank(value.front()))
                    value.remove_prefix(1);
                line.valueAt = offset(value);
            }
        }
        doc.linkAfter(kNone, doc.newLine(line));
        at = end == store.npos ? store.size() : end + 1;
    }
    doc.rebuildIndex();
    return doc;
}

std::string_view IniDocument::sectionName(std::uint32_t section) const {
    return nameOf(lines_[sectionRecords_[section].header]);
}

// A key's hash builds on its section's name's, not on the section's place,
// so that a lookup can ask for the key's slot before it has found the
// section.
std::uint64_t IniDocument::keyHash(std::uint64_t sectionHash, std::string_view key) {
    return noCaseHash(key) + sectionHash * 0xC2B2AE3D27D4EB4Full;
}

std::uint32_t IniDocument::findSection(std::string_view section) const {
    return findSection(section, noCaseHash(section));
}

std::uint32_t IniDocument::findSection(std::string_view section, std::uint64_t hash) const {
    const std::size_t slot = sections_.find(
        hash, [&](std::uint32_t id) { return EqualsNoCase(sectionName(id), section); });
    return slot == IdTable::kMissing ? kNone : sections_.id(slot);
}

std::size_t IniDocument::findKey(std::uint32_t section, std::string_view key) const {
    if (section == kNone)
        return IdTable::kMissing;
    return findKey(section, key, keyHash(sectionRecords_[section].hash, key));
}

std::size_t IniDocument::findKey(std::uint32_t section, std::string_view key,
                                 std::uint64_t hash) const {
    return keys_.find(hash, [&](std::uint32_t id) {
        const Line& line = lines_[id];
        return line.section == section && EqualsNoCase(nameOf(line), key);
    });
}

// Whether lookups of the key in the section find this line: an entry no
// earlier one shadows, of that key, under the section of that name. Section
// names are unique in the index, so the name settles which section it is
// as the table's lookup would. The key is compared first: it is short and
// differs on most lines looked at.
bool IniDocument::answers(const Line& line, std::string_view section, std::string_view key) const {
    return line.kind == Line::Entry && line.section != kNone && !line.shadowed &&
           EqualsNoCase(nameOf(line), key) && EqualsNoCase(sectionName(line.section), section);
}

// The entry that answers the key in the section if it stands near the last
// one found, else kNone. Far enough each way for an object's keys read in
// another order than written, short enough that a key not there costs
// little more. Reading a file's sections in order, the next section's keys
// are a few lines on, so a hit needs neither the section's nor the key's
// slot in the tables.
std::uint32_t IniDocument::findNearHint(std::string_view section, std::string_view key) const {
    constexpr int kReach = 12;
    const std::uint32_t from = hint_.line.load(std::memory_order_relaxed);
    if (from >= lines_.size())
        return kNone;
    if (answers(lines_[from], section, key))
        return from;
    std::uint32_t id = from;
    for (int i = 0; i < kReach && (id = lines_[id].next) != kNone; ++i)
        if (answers(lines_[id], section, key))
            return id;
    id = from;
    for (int i = 0; i < kReach && (id = lines_[id].prev) != kNone; ++i)
        if (answers(lines_[id], section, key))
            return id;
    return kNone;
}

std::uint32_t IniDocument::addSection(std::uint32_t header) {
    return addSection(header, noCaseHash(nameOf(lines_[header])));
}

std::uint32_t IniDocument::addSection(std::uint32_t header, std::uint64_t hash) {
    SectionRecord record;
    record.header = header;
    record.hash = hash;
    const std::uint32_t section = take(sectionRecords_, freeSections_, record);
    sections_.insert(record.hash, section);
    return section;
}

void IniDocument::addPart(std::uint32_t section, std::uint32_t header, std::uint32_t lastEntry) {
    const std::uint32_t part = take(parts_, freeParts_, Part{header, lastEntry, kNone});
    SectionRecord& record = sectionRecords_[section];
    (record.lastPart == kNone ? record.firstPart : parts_[record.lastPart].next) = part;
    record.lastPart = part;
    lines_[header].section = section;
}

// An entry of the section whose key may be there already: lookups keep
// finding the one before it.
void IniDocument::indexEntryLast(std::uint32_t section, std::uint32_t entry, std::uint64_t hash) {
    Line& line = lines_[entry];
    line.section = section;
    const std::size_t slot = findKey(section, nameOf(line), hash);
    if (slot == IdTable::kMissing) {
        line.lastSame = entry;
        keys_.insert(hash, entry);
        return;
    }
    Line& found = lines_[keys_.id(slot)];
    lines_[found.lastSame].nextSame = entry;
    found.lastSame = entry;
    line.shadowed = true;
}

// An entry that lookups of its key find from now on.
void IniDocument::indexEntryFirst(std::uint32_t section, std::uint32_t entry) {
    Line& line = lines_[entry];
    line.section = section;
    const std::size_t slot = findKey(section, nameOf(line));
    if (slot == IdTable::kMissing) {
        line.lastSame = entry;
        keys_.insert(keyHash(sectionRecords_[section].hash, nameOf(line)), entry);
        return;
    }
    Line& found = lines_[keys_.id(slot)];
    line.nextSame = keys_.id(slot);
    line.lastSame = found.lastSame;
    found.shadowed = true;
    keys_.setId(slot, entry);
}

void IniDocument::rebuildIndex() {
    sections_.clear();
    keys_.clear();
    parts_.clear();
    sectionRecords_.clear();
    freeParts_.clear();
    freeSections_.clear();
    // Every table and list sized once for the whole document: grown by
    // doubling, a large file would copy and rehash them again and again.
    std::size_t entries = 0, headers = 0;
    for (const Line& line : lines_) {
        entries += line.kind == Line::Entry;
        headers += line.kind == Line::Section;
    }
    keys_.reserve(entries);
    sections_.reserve(headers);
    sectionRecords_.reserve(headers);
    parts_.reserve(headers);
    // Entries are indexed a batch at a time, their slots asked for before
    // the first is looked at: in a file of many keys each slot is a miss in
    // the processor's caches, and the misses of a batch then overlap. A
    // batch runs on across section headers (entries keep their order, which
    // is all that decides which of a key's entries lookups find), so that
    // sections of a few keys each still fill it.
    struct Pending {
        std::uint32_t section;
        std::uint32_t entry;
        std::uint64_t hash;
    };
    constexpr std::size_t kBatch = 16;
    Pending pending[kBatch];
    std::size_t count = 0;
    const auto flush = [&] {
        for (std::size_t i = 0; i < count; ++i)
            indexEntryLast(pending[i].section, pending[i].entry, pending[i].hash);
        count = 0;
    };
    // Headers are hashed and their slots asked for some headers ahead of
    // their turn, by a scout running ahead over the lines, for the same
    // reason.
    constexpr std::size_t kAhead = 8;
    std::uint64_t ahead[kAhead];
    std::size_t scouted = 0, taken = 0;
    std::uint32_t scout = first_;
    const auto nextHeaderHash = [&] {
        while (scouted - taken < kAhead && scout != kNone) {
            const Line& line = lines_[scout];
            if (line.kind == Line::Section) {
                const std::uint64_t hash = noCaseHash(nameOf(line));
                sections_.prefetch(hash);
                ahead[scouted++ % kAhead] = hash;
            }
            scout = line.next;
        }
        return ahead[taken++ % kAhead];
    };
    std::uint32_t current = kNone;
    for (std::uint32_t id = first_; id != kNone; id = lines_[id].next) {
        Line& line = lines_[id];
        if (line.kind == Line::Section) {
            const std::uint64_t hash = nextHeaderHash();
            current = findSection(nameOf(line), hash);
            if (current == kNone)
                current = addSection(id, hash);
            addPart(current, id, id);
        } else if (line.kind == Line::Entry && current != kNone) {
            parts_[sectionRecords_[current].lastPart].lastEntry = id;
            const std::uint64_t hash = keyHash(sectionRecords_[current].hash, nameOf(line));
            keys_.prefetch(hash);
            pending[count++] = Pending{current, id, hash};
            if (count == kBatch)
                flush();
        }
    }
    flush();
}

std::string IniDocument::Serialize() const {
    const std::string_view eol = ending_ == LineEnding::CrLf ? "\r\n" : "\n";
    std::string out;
    out.reserve(liveText_ + 2 * lines_.size());
    for (std::uint32_t id = first_; id != kNone; id = lines_[id].next) {
        out += textOf(lines_[id]);
        out += eol;
    }
    return out;
}

std::optional<std::string> IniDocument::Value(std::string_view section,
                                              std::string_view key) const {
    std::uint32_t entry = findNearHint(section, key);
    if (entry == kNone) {
        const std::uint32_t found = findSection(section);
        if (found == kNone)
            return std::nullopt;
        const std::size_t slot = findKey(found, key);
        if (slot == IdTable::kMissing)
            return std::nullopt;
        entry = keys_.id(slot);
    }
    hint_.line.store(entry, std::memory_order_relaxed);
    return std::string(valueOf(lines_[entry]));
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
    const std::uint32_t found = findSection(section);
    if (const std::size_t slot = findKey(found, key); slot != IdTable::kMissing) {
        // The key keeps the spelling it has in the file.
        Line& line = lines_[keys_.id(slot)];
        std::string text(nameOf(line));
        text += '=';
        text += value;
        line.nameAt = 0;
        line.valueAt = line.nameSize + 1;
        storeText(line, text);
        compactText();
        return;
    }

    const std::uint32_t entry = appendEntry(key, value);
    if (found == kNone) {
        if (last_ != kNone && !TrimBlanks(textOf(lines_[last_])).empty())
            linkAfter(kNone, newLine(Line{}));
        Line head;
        head.kind = Line::Section;
        const std::string name(TrimBlanks(section));
        head.nameAt = 1;
        head.nameSize = checkedSize(name.size());
        storeText(head, "[" + name + "]");
        const std::uint32_t header = newLine(head);
        linkAfter(kNone, header);
        linkAfter(kNone, entry);
        // The trimmed name may be a section the name asked for is not, and
        // then this is its next part, as a part of that name met later in a
        // file would be.
        std::uint32_t target = findSection(name);
        if (target == kNone)
            target = addSection(header);
        addPart(target, header, entry);
        indexEntryLast(target, entry, keyHash(sectionRecords_[target].hash, nameOf(lines_[entry])));
        compactText();
        return;
    }
    // After the last entry of the section's first part, so that blank lines
    // and comments before the next section stay where they were.
    Part& first = parts_[sectionRecords_[found].firstPart];
    linkAfter(first.lastEntry, entry);
    first.lastEntry = entry;
    indexEntryFirst(found, entry);
    compactText();
}

bool IniDocument::DeleteKey(std::string_view section, std::string_view key) {
    const std::uint32_t found = findSection(section);
    const std::size_t slot = findKey(found, key);
    if (slot == IdTable::kMissing)
        return false;
    std::uint32_t doomed = keys_.id(slot);
    keys_.erase(slot);
    while (doomed != kNone) {
        const std::uint32_t following = lines_[doomed].nextSame;
        for (std::uint32_t p = sectionRecords_[found].firstPart; p != kNone; p = parts_[p].next) {
            Part& part = parts_[p];
            if (part.lastEntry != doomed)
                continue;
            std::uint32_t before = lines_[doomed].prev;
            while (before != part.header && lines_[before].kind != Line::Entry)
                before = lines_[before].prev;
            part.lastEntry = before;
        }
        unlink(doomed);
        doomed = following;
    }
    return true;
}

bool IniDocument::EraseSection(std::string_view section) {
    const std::uint32_t found = findSection(section);
    if (found == kNone)
        return false;
    sections_.erase(
        sections_.find(noCaseHash(section), [&](std::uint32_t id) { return id == found; }));
    for (std::uint32_t p = sectionRecords_[found].firstPart; p != kNone;) {
        std::uint32_t id = parts_[p].header;
        do {
            const Line& line = lines_[id];
            const std::uint32_t next = line.next;
            if (line.kind == Line::Entry && !line.shadowed)
                keys_.erase(findKey(found, nameOf(line)));
            unlink(id);
            id = next;
        } while (id != kNone && lines_[id].kind != Line::Section);
        const std::uint32_t next = parts_[p].next;
        freeParts_.push_back(p);
        p = next;
    }
    sectionRecords_[found] = SectionRecord{};
    freeSections_.push_back(found);
    return true;
}

bool IniDocument::HasSection(std::string_view section) const {
    return findSection(section) != kNone;
}

std::vector<std::string> IniDocument::Sections() const {
    std::vector<std::string> names;
    for (std::uint32_t id = first_; id != kNone; id = lines_[id].next) {
        // Spelt as first met: the section's name is its first header's.
        const Line& line = lines_[id];
        if (line.kind == Line::Section &&
            parts_[sectionRecords_[line.section].firstPart].header == id)
            names.emplace_back(nameOf(line));
    }
    return names;
}

std::vector<std::string> IniDocument::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    for (auto& [key, value] : Entries(section))
        keys.push_back(key);
    return keys;
}

bool IniDocument::HasKeys(std::string_view section) const {
    const std::uint32_t found = findSection(section);
    if (found == kNone)
        return false;
    bool any = false;
    forEachShown(found, [&](const Line&) { any = true; });
    return any;
}

std::vector<std::pair<std::string, std::string>>
IniDocument::Entries(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> entries;
    const std::uint32_t found = findSection(section);
    if (found == kNone)
        return entries;
    std::size_t count = 0;
    forEachShown(found, [&](const Line&) { ++count; });
    entries.reserve(count);
    forEachShown(found,
                 [&](const Line& line) { entries.emplace_back(nameOf(line), valueOf(line)); });
    return entries;
}

// Calls f with each entry of the section that lookups find, in file order.
template <class F> void IniDocument::forEachShown(std::uint32_t section, F&& f) const {
    // Each key once, where the entry lookups find stands.
    for (std::uint32_t p = sectionRecords_[section].firstPart; p != kNone; p = parts_[p].next) {
        for (std::uint32_t id = lines_[parts_[p].header].next;
             id != kNone && lines_[id].kind != Line::Section; id = lines_[id].next) {
            const Line& line = lines_[id];
            if (line.kind == Line::Entry && !line.shadowed)
                f(line);
        }
    }
}

} // namespace platform
