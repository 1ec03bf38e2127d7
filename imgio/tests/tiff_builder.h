// Builds small TIFF files byte by byte for tests: a header, one directory
// per call of addDirectory, values placed out of line where they do not fit
// the entry, in either byte order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct TestEntry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    std::vector<uint32_t> values; // one per value (RATIONAL: two per value)
    std::string bytes;            // BYTE/ASCII/raw payloads instead of values
};

class TiffBuilder {
public:
    explicit TiffBuilder(bool bigEndian = false) : big_(bigEndian) {
        out_ = big_ ? std::string("MM") : std::string("II");
        put16(42);
        put32(0);
    }

    // Appends bytes (strip data) and returns their offset.
    uint32_t addData(const std::string& data) {
        align();
        const auto at = static_cast<uint32_t>(out_.size());
        out_ += data;
        return at;
    }

    // Appends a directory, links it from the header or the previous one.
    uint32_t addDirectory(std::vector<TestEntry> entries) {
        // Out-of-line values first, then the directory.
        std::vector<uint32_t> fields;
        for (TestEntry& e : entries) {
            const std::string v = valueBytes(e);
            if (v.size() <= 4) {
                std::string field = v;
                field.resize(4, '\0');
                uint32_t f;
                std::memcpy(&f, field.data(), 4);
                fields.push_back(f);
            } else {
                fields.push_back(swap32raw(addData(v)));
            }
        }
        align();
        const auto at = static_cast<uint32_t>(out_.size());
        patch32(linkAt_, at);
        put16(static_cast<uint16_t>(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i) {
            put16(entries[i].tag);
            put16(entries[i].type);
            put32(entries[i].count);
            out_.append(reinterpret_cast<const char*>(&fields[i]), 4);
        }
        linkAt_ = out_.size();
        put32(0);
        return at;
    }

    void patch32(size_t at, uint32_t v) {
        const uint32_t s = big_ ? __builtin_bswap32(v) : v;
        std::memcpy(out_.data() + at, &s, 4);
    }

    const std::string& bytes() const { return out_; }
    std::string& bytes() { return out_; }
    size_t lastLink() const { return linkAt_; }

private:
    // An offset in the value field, already in file order.
    uint32_t swap32raw(uint32_t v) const { return big_ ? __builtin_bswap32(v) : v; }

    std::string valueBytes(const TestEntry& e) const {
        if (!e.bytes.empty() || e.type == 1 || e.type == 2)
            return e.bytes;
        std::string v;
        for (uint32_t x : e.values) {
            if (e.type == 3) {
                const uint16_t s =
                    big_ ? __builtin_bswap16(static_cast<uint16_t>(x)) : static_cast<uint16_t>(x);
                v.append(reinterpret_cast<const char*>(&s), 2);
            } else {
                const uint32_t s = big_ ? __builtin_bswap32(x) : x;
                v.append(reinterpret_cast<const char*>(&s), 4);
            }
        }
        return v;
    }

    void align() {
        if (out_.size() % 2)
            out_ += '\0';
    }
    void put16(uint16_t v) {
        const uint16_t s = big_ ? __builtin_bswap16(v) : v;
        out_.append(reinterpret_cast<const char*>(&s), 2);
    }
    void put32(uint32_t v) {
        const uint32_t s = big_ ? __builtin_bswap32(v) : v;
        out_.append(reinterpret_cast<const char*>(&s), 4);
    }

    bool big_;
    std::string out_;
    size_t linkAt_ = 4;
};

// A one-strip 8-bit grey image of w x h with the given strip bytes and
// compression, plus extra entries (kept in tag order by the caller).
inline std::string greyTiff(uint32_t w, uint32_t h, const std::string& strip,
                            uint16_t compression = 1, std::vector<TestEntry> extra = {},
                            bool bigEndian = false, uint16_t bits = 8) {
    TiffBuilder b(bigEndian);
    const uint32_t at = b.addData(strip);
    std::vector<TestEntry> e = {
        {256, 3, 1, {w}, {}},
        {257, 3, 1, {h}, {}},
        {258, 3, 1, {bits}, {}},
        {259, 3, 1, {compression}, {}},
        {262, 3, 1, {1}, {}},
        {273, 4, 1, {at}, {}},
        {277, 3, 1, {1}, {}},
        {278, 3, 1, {h}, {}},
        {279, 4, 1, {static_cast<uint32_t>(strip.size())}, {}},
    };
    // An extra entry of type 0 removes the tag.
    for (TestEntry& x : extra) {
        if (x.type == 0) {
            std::erase_if(e, [&](const TestEntry& y) { return y.tag == x.tag; });
            continue;
        }
        bool replaced = false;
        for (TestEntry& y : e)
            if (y.tag == x.tag) {
                y = x;
                replaced = true;
            }
        if (!replaced)
            e.push_back(x);
    }
    std::sort(e.begin(), e.end(),
              [](const TestEntry& a, const TestEntry& b) { return a.tag < b.tag; });
    b.addDirectory(e);
    return b.bytes();
}
