// The container's writer: header, source table, properties, then each
// source's frames.
#include "vqffileio/vqf_writer.h"

#include "vqf_container.h"

#include <cstring>
#include <fstream>

namespace vqffileio {
namespace {

// Copies the value's bytes in the host's own order.
void vqfPutU32(std::string& out, uint32_t v) {
    char b[4];
    std::memcpy(b, &v, 4);
    out.append(b, 4);
}

void vqfPutU64(std::string& out, uint64_t v) {
    char b[8];
    std::memcpy(b, &v, 8);
    out.append(b, 8);
}

} // namespace

// Writes the recipe as it stands, without checking it, so tests can also encode duplicate sources
// or counts that do not match the pixels.
std::string encodeVqf(const VqfFileSpec& recipe) {
    std::string out(reinterpret_cast<const char*>(kVqfMagic), sizeof kVqfMagic);
    vqfPutU32(out, kVqfVersion);
    vqfPutU32(out, static_cast<uint32_t>(recipe.sources.size()));
    vqfPutU32(out, static_cast<uint32_t>(recipe.properties.size()));
    vqfPutU32(out, 0);

    // The source records come before the properties but hold absolute offsets of frames stored
    // after them, so the property size must be known first.
    uint64_t propertyBytes = 0;
    for (const VqfPropertySpec& p : recipe.properties)
        propertyBytes += kVqfPropertyHeadBytes + p.name.size() + p.value.size();
    // For example, three sources and 64 property bytes give 24 + 3 * 56 + 64 = 256.
    uint64_t dataOffset =
        kVqfHeaderBytes + recipe.sources.size() * kVqfSourceRecordBytes + propertyBytes;
    for (const VqfSourceSpec& s : recipe.sources) {
        // The order is the record's layout. Twelve words put the 64-bit offset at byte 48.
        for (uint32_t v :
             {s.code, uint32_t{s.present}, s.frames, s.subImages, s.firstColumn, s.firstRow,
              s.lastColumn, s.lastRow, s.binHorizontal, s.binVertical, s.framePixels, 0u})
            vqfPutU32(out, v);
        vqfPutU64(out, s.pixels.empty() ? 0 : dataOffset);
        dataOffset += s.pixels.size() * sizeof(float);
    }
    for (const VqfPropertySpec& p : recipe.properties) {
        vqfPutU32(out, p.source);
        vqfPutU32(out, static_cast<uint32_t>(p.type));
        vqfPutU32(out, static_cast<uint32_t>(p.name.size()));
        vqfPutU32(out, static_cast<uint32_t>(p.value.size()));
        out += p.name;
        out += p.value;
    }
    // Must keep the order in which the offsets were handed out above.
    for (const VqfSourceSpec& s : recipe.sources)
        out.append(reinterpret_cast<const char*>(s.pixels.data()), s.pixels.size() * sizeof(float));
    return out;
}

// Closing before the check lets a failed flush count as well as a failed open or write.
bool writeVqfFile(const std::string& path, const VqfFileSpec& recipe) {
    const std::string bytes = encodeVqf(recipe);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    return !file.fail();
}

// Width and height count binned pixels: width 2 with binning 3 ends at column 5.
VqfSourceSpec vqfCountingSource(uint32_t code, uint32_t width, uint32_t height, uint32_t frames,
                                uint32_t binning) {
    VqfSourceSpec s;
    s.code = code;
    s.lastColumn = width * binning - 1;
    s.lastRow = height * binning - 1;
    s.binHorizontal = binning;
    s.binVertical = binning;
    s.frames = frames;
    s.framePixels = width * height;
    s.pixels.resize(std::size_t{frames} * width * height);
    // Pixel 7 of frame 2 is 2007, so a mixed-up frame or pixel shows.
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t i = 0; i < width * height; ++i)
            s.pixels[std::size_t{f} * width * height + i] = static_cast<float>(f * 1000 + i);
    return s;
}

} // namespace vqffileio
