// Series names: classes, index fields, base names, membership and the
// numbers of an import.
#include "series_names.h"

#include <cstring>
#include <limits>

namespace imgio {
namespace {

// Indexed by SeriesField, like the dimension names below, so the three orders must change
// together. "_t" cannot match inside "_tt0001", because a digit must follow the tag at once.
constexpr std::array<std::string_view, kSeriesFieldCount> kSeriesTags = {"_f", "_t", "_w", "_z",
                                                                         "_e", "_p", "_m", "_tt"};
constexpr std::array<std::string_view, kSeriesFieldCount> kSeriesDimNames = {
    "XY", "Time", "Wavelength", "Z", "Well", "Plate", "Montage", "Time1"};

// The orders in which the base name and the membership test visit the tags.
constexpr std::array<std::string_view, kSeriesFieldCount> kSeriesBaseTagOrder = {
    "_z", "_w", "_t", "_f", "_e", "_p", "_m", "_tt"};
// Both users of these orders take the smallest position, so the order decides which tag is tried
// first and not the result.
constexpr std::array<std::string_view, kSeriesFieldCount> kSeriesMemberTagOrder = {
    "_e", "_z", "_w", "_t", "_f", "_p", "_m", "_tt"};

// Stands for "no field found". The callers recognise it by testing the position against the name's
// length, so it has to be larger than the length of a real name.
constexpr int32_t kSeriesNoPosition = 10000;

bool seriesIsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The limit is tested before multiplying, so the sum never overflows. With 214748364 so far, a 7
// gives 2147483647 exactly, while an 8 exceeds the bound and saturates. A saturated value stays
// saturated through further digits.
int32_t seriesAddDigit(int32_t value, char c) {
    const int32_t d = c - '0';
    if (value > (std::numeric_limits<int32_t>::max() - d) / 10)
        return std::numeric_limits<int32_t>::max();
    return value * 10 + d;
}

// Folds ASCII letters only and leaves other bytes alone, so the result does not depend on the
// locale and UTF-8 sequences stay intact.
char seriesFold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool seriesEqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (seriesFold(a[i]) != seriesFold(b[i]))
            return false;
    return true;
}

// The smallest position among the tags found in the name, kSeriesNoPosition
// when none is.
int32_t seriesEarliestField(std::string_view name) {
    int32_t p = kSeriesNoPosition;
    for (const std::string_view tag : kSeriesBaseTagOrder) {
        const IndexFieldHit hit = FindIndexField(name, tag, 4);
        if (hit.position >= 0 && hit.position < p)
            p = hit.position;
    }
    return p;
}

} // namespace

// at() throws std::out_of_range for a field outside 0..7; a negative one becomes a huge index and
// throws too.
std::string_view seriesFieldTag(int field) {
    return kSeriesTags.at(static_cast<size_t>(field));
}

std::string_view seriesFieldDimName(int field) {
    return kSeriesDimNames.at(static_cast<size_t>(field));
}

std::string seriesLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = seriesFold(c);
    return out;
}

size_t seriesNameStart(std::string_view path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string_view::npos ? 0 : slash + 1;
}

int ClassifySeriesName(std::string_view path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return 0;
    if (dot == 0 || !seriesIsDigit(path[dot - 1]))
        return 1;
    size_t start = dot;
    while (start > 0 && seriesIsDigit(path[start - 1]))
        --start;
    // An index field has exactly four digits with something before them: "a_w001.tif" and
    // "0001.tif" are both class 2, "a_w0001.tif" goes on to the tag tests.
    if (dot - start != 4 || start == 0)
        return 2;
    const char tag = path[start - 1];
    // strchr also finds the terminating null of its string, so a null byte in the path has to be
    // excluded separately.
    const bool oneLetter = std::strchr("ftwezpm", tag) != nullptr && tag != '\0';
    if (oneLetter && start >= 2 && path[start - 2] == '_')
        return 3;
    // "_tt0001" fails the test above because a "t", not "_", precedes the last letter; it needs
    // this look two characters back.
    if (tag == 't' && start >= 3 && path[start - 2] == 't' && path[start - 3] == '_')
        return 3;
    return 2;
}

IndexFieldHit FindIndexField(std::string_view name, std::string_view tag, int digits) {
    IndexFieldHit hit;
    const size_t need = tag.size() + static_cast<size_t>(digits);
    if (tag.empty() || digits <= 0 || name.size() < need)
        return hit;
    // The scan does not stop at a hit, so a later one overwrites it: "_w" in "a_w0001_w0002.tif"
    // gives position 7 and value 2. Digits after the requested count are not looked at, so
    // "_w00012" read with four digits gives 1.
    for (size_t i = 0; i + need <= name.size(); ++i) {
        if (name.substr(i, tag.size()) != tag)
            continue;
        int32_t value = 0;
        bool all = true;
        for (size_t k = i + tag.size(); k < i + need; ++k) {
            if (!seriesIsDigit(name[k])) {
                all = false;
                break;
            }
            value = seriesAddDigit(value, name[k]);
        }
        if (all) {
            hit.position = static_cast<int32_t>(i);
            hit.value = value;
        }
    }
    return hit;
}

TrailingDigits TrailingNumber(std::string_view name) {
    TrailingDigits t;
    size_t end = name.size();
    // Skips whatever follows the last digit: "img12.tif" gives start 3, count 2 and value 12. The
    // extension is not removed first, so a digit in it would be the one found.
    while (end > 0 && !seriesIsDigit(name[end - 1]))
        --end;
    if (end == 0)
        return t;
    size_t start = end;
    while (start > 0 && seriesIsDigit(name[start - 1]))
        --start;
    t.count = static_cast<int32_t>(end - start);
    t.start = static_cast<int32_t>(start);
    t.value = 0;
    for (size_t i = start; i < end; ++i)
        t.value = seriesAddDigit(t.value, name[i]);
    return t;
}

std::optional<std::string> SeriesBaseName(std::string_view name) {
    const int32_t p = seriesEarliestField(name);
    // The base ends at the earliest field: "cell_w0001_t0002.tif" gives "cell". A field at
    // position 0 would leave nothing in front of it, so such a name goes on to the digits.
    if (p > 0 && static_cast<size_t>(p) < name.size())
        return std::string(name.substr(0, static_cast<size_t>(p)));
    const TrailingDigits t = TrailingNumber(name);
    if (t.start < 0)
        return std::nullopt;
    // "img0012.tif" gives "img". A name that begins with its last digit run, such as "0001.tif",
    // has an empty base, which is still a base and differs from none.
    return std::string(name.substr(0, static_cast<size_t>(t.start)));
}

bool SameSeries(std::string_view a, std::string_view b) {
    // Members must be equally long, so "img9.tif" and "img10.tif" are not one series; numbers need
    // leading zeros.
    if (a.size() != b.size())
        return false;
    int32_t p = kSeriesNoPosition;
    for (const std::string_view tag : kSeriesMemberTagOrder) {
        // Each tag must stand at the same place in both names or be absent from both. The values
        // are not compared, since they are what varies within a series.
        const int32_t pa = FindIndexField(a, tag, 4).position;
        if (pa != FindIndexField(b, tag, 4).position)
            return false;
        if (pa >= 0 && pa < p)
            p = pa;
    }
    // Only the text before the first field is compared here; what follows the fields, the
    // extension included, may differ.
    if (p > 0 && static_cast<size_t>(p) < a.size())
        return seriesEqualNoCase(a.substr(0, static_cast<size_t>(p)),
                                 b.substr(0, static_cast<size_t>(p)));
    const auto baseA = SeriesBaseName(a);
    const auto baseB = SeriesBaseName(b);
    // Two names without a field or digits have no base and are not a series, even when they are
    // identical.
    return baseA && baseB && seriesEqualNoCase(*baseA, *baseB);
}

SERIES_FIELDS ParseIndexFields(std::string_view name) {
    SERIES_FIELDS f{};
    for (int i = 0; i < kSeriesFieldCount; ++i)
        f.Value[static_cast<size_t>(i)] = FindIndexField(name, seriesFieldTag(i), 4).value;
    return f;
}

int32_t NumberAfterTag(std::string_view tag, std::string_view name) {
    // A tag given with a number, such as "_w1", searches for "_w". One made of digits alone leaves
    // nothing to search for.
    while (!tag.empty() && seriesIsDigit(tag.back()))
        tag.remove_suffix(1);
    if (tag.empty())
        return -1;
    // Cuts the extension so that neither a tag nor a number is found in it.
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos)
        name = name.substr(0, dot);
    size_t last = std::string_view::npos;
    // Only the last occurrence counts, even when no digit follows it: "_w" in "a_w1_wx.tif" gives
    // -1, not 1.
    for (size_t at = name.find(tag); at != std::string_view::npos;
         at = name.find(tag, at + tag.size()))
        last = at;
    if (last == std::string_view::npos)
        return -1;
    size_t i = last + tag.size();
    if (i >= name.size() || !seriesIsDigit(name[i]))
        return -1;
    int32_t value = 0;
    // Takes the whole run of digits, unlike FindIndexField with its fixed count, so "_w12" and
    // "_w0012" both give 12.
    for (; i < name.size() && seriesIsDigit(name[i]); ++i)
        value = seriesAddDigit(value, name[i]);
    return value;
}

int32_t FindWavelengthIndex(std::string_view name, const char (&names)[8][32]) {
    for (int32_t k = 0; k < 8; ++k) {
        // strnlen stops at the end of the array, so a text may fill all 32 bytes without a
        // terminating null.
        const std::string_view text(names[k], strnlen(names[k], sizeof names[k]));
        // An empty text would be found in any name, so unused slots are skipped. The lowest index
        // wins when several texts occur.
        if (!text.empty() && name.find(text) != std::string_view::npos)
            return k;
    }
    return -1;
}

} // namespace imgio
