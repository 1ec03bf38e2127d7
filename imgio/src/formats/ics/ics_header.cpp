/*
 * Turns the text header of an ICS pair into fields and fields back into text. On reading,
 * ParseIcsHeader hands each line to icsParseLine, which matches keywords by prefix and changes
 * only the fields the line has values for, so the others keep what the caller's struct held. On
 * writing, icsHeaderText lists sizes, origins, scales and units with the bits axis first, the
 * order the parser expects. icsObjectiveLines takes the sensor lines back out of the marked block
 * that parsing builds.
 */
#include "ics_header.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace imgio {
namespace {

// The rest of the line after a keyword and the blanks and TABs behind it.
const char* icsSkipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

bool icsStartsWith(const char* text, const char* word, size_t n) {
    return std::strncmp(text, word, n) == 0;
}

// Up to `count` numbers from the text; returns how many were read. A
// number out of range is held at the end of the range, so a size too
// large stays too large.
template <class T, class Read> int icsReadNumbers(const char* p, T* out, int count, Read read) {
    int n = 0;
    while (n < count) {
        char* end = nullptr;
        const T v = read(p, &end);
        // The reader moves the end pointer only when it finds a number, so an unmoved pointer
        // means the end of the text or a word, and the loop stops there.
        if (end == p)
            break;
        out[n++] = v;
        p = end;
    }
    return n;
}

int icsReadIntegers(const char* p, int64_t* out, int count) {
    return icsReadNumbers(p, out, count,
                          [](const char* s, char** e) { return int64_t{std::strtoll(s, e, 10)}; });
}

int icsReadDoubles(const char* p, double* out, int count) {
    return icsReadNumbers(p, out, count, [](const char* s, char** e) { return std::strtod(s, e); });
}

// Four TAB-separated words (the first is the bits axis), each cut to 63
// characters.
void icsReadUnits(const char* p, std::array<std::string, 3>& units) {
    std::string_view rest(p);
    for (int i = 0; i < 4; ++i) {
        const size_t tab = rest.find('\t');
        // On the last word tab is npos, and substr then takes all that is left. Words the line
        // does not have leave their units unchanged.
        std::string_view word = rest.substr(0, tab);
        while (!word.empty() && (word.back() == '\r' || word.back() == ' '))
            word.remove_suffix(1);
        if (i > 0)
            units[size_t(i - 1)] = std::string(word.substr(0, 63));
        if (tab == std::string_view::npos)
            break;
        rest.remove_prefix(tab + 1);
    }
}

void icsParseLine(const char* line, IcsHeader& h) {
    if (icsStartsWith(line, "layout", 6)) {
        const char* sub = icsSkipBlanks(line + 6);
        if (icsStartsWith(sub, "sizes", 5)) {
            int64_t v[5] = {};
            const int n = icsReadIntegers(sub + 5, v, 5);
            int64_t* fields[5] = {&h.bits, &h.sizeX, &h.sizeY, &h.sizeZ, &h.sizeCh};
            // A line with fewer than five numbers sets only the leading fields: "8 512 256" gives
            // bits 8, sizeX 512 and sizeY 256, and leaves sizeZ and sizeCh alone.
            for (int i = 0; i < n; ++i)
                *fields[i] = v[i];
        }
    } else if (icsStartsWith(line, "representation", 14)) {
        const char* sub = icsSkipBlanks(line + 14);
        if (icsStartsWith(sub, "byte_order", 10)) {
            int64_t first = 0;
            // The first number decides: "1 2" means the low byte comes first and needs no swap, "2
            // 1" means the high byte does. Without a number the flag stays as it was.
            if (icsReadIntegers(sub + 10, &first, 1) == 1)
                h.byteOrderSwap = first != 1;
        } else if (icsStartsWith(sub, "format", 6)) {
            h.isReal = icsStartsWith(icsSkipBlanks(sub + 6), "real", 4);
        }
    } else if (icsStartsWith(line, "parameter", 9)) {
        const char* sub = icsSkipBlanks(line + 9);
        double v[4] = {};
        // The first value belongs to the bits axis; x, y and z follow, as
        // many as the line gives.
        if (icsStartsWith(sub, "origin", 5)) {
            const int n = icsReadDoubles(sub + 6, v, 4);
            // From "0 1.5 2.5" three values are read: origin[0] becomes 1.5, origin[1] becomes 2.5
            // and origin[2] keeps its default of 1.0.
            for (int i = 1; i < n; ++i)
                h.origin[size_t(i - 1)] = v[i];
        } else if (icsStartsWith(sub, "scale", 5)) {
            const int n = icsReadDoubles(sub + 5, v, 4);
            for (int i = 1; i < n; ++i)
                h.scale[size_t(i - 1)] = v[i];
        } else if (icsStartsWith(sub, "units", 5)) {
            icsReadUnits(icsSkipBlanks(sub + 5), h.units);
        }
    } else if (icsStartsWith(line, "sensor", 6)) {
        h.objectiveText.Append(line);
        h.objectiveText.Append("\r\n");
    }
}

} // namespace

void ParseIcsHeader(std::FILE* file, IcsHeader& h) {
    h.objectiveText.Append("[Objective Data]\r\n");
    char line[128];
    while (file && std::fgets(line, sizeof line, file)) {
        // The line feed is cut off so that it cannot end up in the last unit or in a sensor line,
        // which gets its own CR LF.
        const size_t n = std::strlen(line);
        if (n > 0 && line[n - 1] == '\n')
            line[n - 1] = '\0';
        icsParseLine(line, h);
    }
    h.objectiveText.Append("[End Objective Data]\r\n");
}

std::optional<IcsDataPath> MakeIcsDataPath(const std::string& headerPath) {
    if (headerPath.size() < 4)
        return std::nullopt;
    // Without a folder find_last_of gives npos, and adding 1 wraps it to 0, the start of the path.
    const size_t nameStart = headerPath.find_last_of("/\\") + 1;
    const size_t dot = headerPath.rfind('.');
    // A dot before the file name belongs to a folder and does not count: "run.1/cell" stays as it
    // is, and so does "cell.ic" with its two-character extension, while "cell.ics" becomes
    // "cell.ids".
    if (dot == std::string::npos || dot < nameStart || headerPath.size() - dot - 1 < 3)
        return IcsDataPath{headerPath, true};
    return IcsDataPath{headerPath.substr(0, dot) + ".ids", false};
}

// Keeps what stands before the first dot of the name: "data/cell.v2.ids" gives "cell".
std::string icsDataFileStem(const std::string& dataPath) {
    const size_t slash = dataPath.find_last_of("/\\");
    std::string name = slash == std::string::npos ? dataPath : dataPath.substr(slash + 1);
    return name.substr(0, name.find('.'));
}

std::string icsHeaderText(const IcsHeaderFields& f) {
    // The first line holds the two separators that the rest of the header uses: TAB between fields
    // and line feed after each line.
    std::string text = "\t\n";
    char line[512];
    auto add = [&](const char* format, auto... args) {
        // Only lines made of numbers pass through the fixed buffer. The stem and the units are
        // appended directly, so their length is not bound by it.
        std::snprintf(line, sizeof line, format, args...);
        text += line;
    };
    text += "ics_version\t1.0\n";
    text += "filename\t" + f.dataStem + "\n";
    text += "layout\tparameters\t5\n";
    text += "layout\torder\tbits\tx\ty\tz\tch\n";
    add("layout\tsizes\t%d\t%lld\t%lld\t%lld\t%lld\n", f.bits, static_cast<long long>(f.sizeX),
        static_cast<long long>(f.sizeY), static_cast<long long>(f.sizeZ),
        static_cast<long long>(f.sizeCh));
    text += "layout\tcoordinates\tvideo\n";
    add("layout\tsignificant_bits\t%d\n", f.bits);
    text += f.isReal ? "representation\tformat\treal\n" : "representation\tformat\tinteger\n";
    text += f.isReal ? "representation\tsign\tsigned\n" : "representation\tsign\tunsigned\n";
    text += "representation\tcompression\tuncompressed\n";
    text += "representation\tbyte_order";
    // Samples are declared low byte first: 16 bits give "1 2" and 32 bits "1 2 3 4", which
    // icsParseLine reads as unswapped.
    for (int i = 1; i <= f.bits / 8; ++i)
        add("\t%d", i);
    text += "\n";
    add("parameter\torigin\t%f\t%f\t%f\t%f\t%f\n", 0.0, f.origin[0], f.origin[1], f.origin[2], 0.0);
    add("parameter\tscale\t%f\t%f\t%f\t%f\t%f\n", 0.0, f.scale[0], f.scale[1], f.scale[2], 0.0);
    text += "parameter\tunits\tbits\t" + f.units[0] + "\t" + f.units[1] + "\t" + f.units[2] + "\n";
    return text;
}

// The marker lines themselves are left out, and empty lines inside the block are kept. A block
// without its end marker runs to the end of the comment.
std::string icsObjectiveLines(const std::string& comment) {
    std::string out;
    bool inside = false;
    size_t at = 0;
    while (at < comment.size()) {
        const size_t end = comment.find_first_of("\r\n", at);
        const std::string_view line(comment.data() + at,
                                    (end == std::string::npos ? comment.size() : end) - at);
        if (line == "[Objective Data]")
            inside = true;
        else if (line == "[End Objective Data]")
            inside = false;
        else if (inside)
            out.append(line).append("\n");
        if (end == std::string::npos)
            break;
        at = end + 1;
        // CR LF counts as one line end; otherwise each such pair would add an empty line to the
        // output. A lone CR or LF ends a line too.
        if (comment[end] == '\r' && at < comment.size() && comment[at] == '\n')
            ++at;
    }
    return out;
}

} // namespace imgio
