// GB200 headers, kinds and companion records.
#include "gb200_layout.h"

#include <cstdio>
#include <cstring>

namespace imgio {
namespace {

// Decodes a GB200 header into an image layout and a companion record into description, date and
// time. gb200Parse checks the kind, counts the channels, derives the sizes and picks axis names,
// units and resolutions by kind. A failure is returned inside the layout, so a caller must look at
// refusal before using the rest. sizes() then turns an accepted layout into the store's size
// vector.
int16_t gb200Word(const uint8_t* p, size_t at) {
    return static_cast<int16_t>(p[at] | p[at + 1] << 8);
}

double gb200Real(const uint8_t* p, size_t at) {
    float v;
    // Copied bytewise because offsets such as 58 are not multiples of 4; the value is taken in the
    // host's byte order.
    std::memcpy(&v, p + at, sizeof v);
    return v;
}

std::string gb200Triple(int a, int b, int c) {
    // Three ints of up to 11 characters, two colons and the NUL need 36 bytes at most.
    char text[40];
    std::snprintf(text, sizeof text, "%d:%d:%d", a, b, c);
    return text;
}

} // namespace

MM_VECTOR Gb200Layout::sizes() const {
    // Unused dimensions must be 1, not 0. Ten planes with two channels give 10 and 2 in positions
    // 2 and 3; without a plane axis the channels move up to position 2.
    MM_VECTOR s{};
    for (auto& v : s.Position)
        v = 1;
    s.Position[0] = width;
    s.Position[1] = height;
    if (fourD) {
        s.Position[2] = planes;
        s.Position[3] = channels;
    } else {
        s.Position[2] = channels;
    }
    return s;
}

// The header must hold at least 70 bytes, as the last field read is the float at 66. fileBytes
// does not bound these reads.
Gb200Layout gb200Parse(const uint8_t* h, uint64_t fileBytes) {
    Gb200Layout l;
    l.kind = gb200Word(h, 0);
    if (l.kind < 0 || l.kind > 5) {
        l.refusal = Gb200Refusal::NotGb200;
        return l;
    }
    for (const size_t at : {28, 30, 32})
        if (gb200Word(h, at) != 0)
            ++l.channels;
    if (l.channels == 0) {
        l.refusal = Gb200Refusal::NotGb200;
        return l;
    }
    // Both bounds are inclusive, so 0 to 511 gives 512. Widening to int32 first keeps extreme
    // bounds from overflowing.
    const int32_t height = int32_t{gb200Word(h, 4)} - gb200Word(h, 2) + 1;
    const int32_t width = int32_t{gb200Word(h, 8)} - gb200Word(h, 6) + 1;
    const double r58 = gb200Real(h, 58), r62 = gb200Real(h, 62), r66 = gb200Real(h, 66);
    int32_t planes = 1;
    switch (l.kind) {
    case 0:
        l.names = {"x", "y", "Channel", nullptr};
        l.units = {"um", "um", "", nullptr};
        l.resolution = {r58, r62, 0};
        break;
    case 1:
        l.names = {"x", "y", "z", "Channel"};
        l.units = {"um", "um", "um", ""};
        l.resolution = {r58, r62, r66};
        planes = gb200Word(h, 54);
        break;
    case 2:
        l.names = {"x", "z", "Channel", nullptr};
        l.units = {"um", "um", "", nullptr};
        l.resolution = {r58, r66, 0};
        break;
    case 3:
        l.names = {"x", "z", "y", "Channel"};
        l.units = {"um", "um", "um", ""};
        // Resolutions follow the axis order: z comes second here, so the value at 66 goes before
        // the one at 62.
        l.resolution = {r58, r66, r62};
        planes = gb200Word(h, 54);
        break;
    case 4:
        l.names = {"x", "t", "Channel", nullptr};
        l.units = {"um", "sec", "", nullptr};
        l.resolution = {r58, double(gb200Word(h, 20)), 0};
        break;
    // Only kind 5 gets here, since the range check above has refused everything outside 0 to 5.
    default:
        l.names = {"x", "y", "t", "Channel"};
        l.units = {"um", "um", "sec", ""};
        l.resolution = {r58, r62, double(gb200Word(h, 24))};
        planes = gb200Word(h, 26);
        break;
    }
    l.fourD = l.kind == 1 || l.kind == 3 || l.kind == 5;
    if (width < 1 || height < 1 || planes < 1) {
        l.refusal = Gb200Refusal::BadSizes;
        return l;
    }
    l.width = static_cast<uint32_t>(width);
    l.height = static_cast<uint32_t>(height);
    l.planes = static_cast<uint32_t>(planes);
    if (l.planeOffset(l.planes, 0) > fileBytes)
        l.refusal = Gb200Refusal::ShortHeader;
    return l;
}

Gb200Companion gb200ParseCompanion(const uint8_t* r) {
    Gb200Companion c;
    const char* text = reinterpret_cast<const char*>(r + 60);
    // The field is 32 bytes and may lack a NUL, so the length is bounded; an empty field still
    // yields the newline.
    c.description = std::string(text, strnlen(text, 92 - 60)) + "\n";
    // The word at 92 is stored first but goes last in the text. Numbers are not padded, so 9, 5
    // and 7 give 9:5:7.
    c.date = gb200Triple(gb200Word(r, 94), gb200Word(r, 96), gb200Word(r, 92));
    c.time = gb200Triple(gb200Word(r, 98), gb200Word(r, 100), gb200Word(r, 102));
    return c;
}

std::string gb200CompanionPath(const std::string& path) {
    const size_t folder = path.find_last_of("/\\");
    const size_t nameStart = folder == std::string::npos ? 0 : folder + 1;
    const size_t dot = path.find_last_of('.');
    // A dot in a folder name is no extension: /data.v2/scan becomes /data.v2/scan.com, while
    // scan.img becomes scan.com.
    if (dot == std::string::npos || dot < nameStart)
        return path + ".com";
    return path.substr(0, dot) + ".com";
}

} // namespace imgio
