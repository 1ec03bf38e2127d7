// Reading and checking the container's tables.
#include "vqf_container.h"

#include "vqffileio/vqffileio.h"

#include <bit>
#include <cstring>

namespace vqffileio {

// Turns the raw bytes of a container into a list of sources and a list of properties, and refuses
// the input at the first rule it breaks. The parse walks header, source records and property
// entries in that order with one running offset, and every fetch is bounds-checked against the
// input's size. Later lookups and frame offsets lean on what the parse established, so they do not
// check again. Fields are copied straight from the file's bytes, which gives the right numbers
// only on a little-endian host.
static_assert(std::endian::native == std::endian::little,
              "the container is little-endian and is read in place");

namespace {

// Copies instead of casting the pointer, because a field inside a byte array need not be aligned
// for its type.
uint32_t vqfU32At(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint64_t vqfU64At(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Reads n bytes at offset that must lie inside the file.
int32_t vqfReadChecked(const VqfBytes& bytes, uint64_t offset, void* out, std::size_t n) {
    // Subtracting only after the first test cannot wrap, whereas offset + n could. With 100 bytes,
    // offset 90 and n 16, 16 exceeds the 10 left, so a truncated file is a format error, not an
    // access error.
    if (offset > bytes.size() || n > bytes.size() - offset)
        return VQFIO_FORMAT_ERROR;
    return bytes.read(offset, out, n) ? VQFIO_SUCCESS : VQFIO_FILE_ACCESS_ERROR;
}

VqfSourceRecord vqfSourceFrom(const uint8_t* p) {
    VqfSourceRecord s;
    s.code = vqfU32At(p + 0);
    s.present = vqfU32At(p + 4);
    s.frames = vqfU32At(p + 8);
    s.subImages = vqfU32At(p + 12);
    s.firstColumn = vqfU32At(p + 16);
    s.firstRow = vqfU32At(p + 20);
    s.lastColumn = vqfU32At(p + 24);
    s.lastRow = vqfU32At(p + 28);
    s.binHorizontal = vqfU32At(p + 32);
    s.binVertical = vqfU32At(p + 36);
    s.framePixels = vqfU32At(p + 40);
    // Bytes 44 to 47 of the record are not read; this field fills 48 to 55, the record's end.
    s.dataOffset = vqfU64At(p + 48);
    return s;
}

// The frames of a present source lie inside the file: the product of two
// 32-bit counts fits 64 bits, and is compared in pixels so that the byte
// count cannot overflow.
bool vqfFramesInside(const VqfSourceRecord& s, uint64_t fileSize) {
    if (s.dataOffset > fileSize)
        return false;
    const uint64_t pixels = uint64_t{s.frames} * s.framePixels;
    // With 1000 bytes and data at 200, 800 / 4 leaves room for 200 pixels: two frames of 100 fit,
    // two of 101 do not.
    return pixels <= (fileSize - s.dataOffset) / sizeof(float);
}

} // namespace

bool VqfSpanBytes::read(uint64_t offset, void* out, std::size_t n) const {
    if (offset > size_ || n > size_ - offset)
        return false;
    std::memcpy(out, data_ + offset, n);
    return true;
}

// Works as a range test because the five source codes are consecutive.
bool isVqfSourceCode(uint32_t code) {
    return code >= VQFIO_SOURCE_SIGNAL && code <= VQFIO_SOURCE_SOURCE;
}

// The pointer leads into the vector, so it holds only until the sources change.
const VqfSourceRecord* VqfContainer::source(uint32_t code) const {
    for (const VqfSourceRecord& s : sources)
        if (s.code == code)
            return &s;
    return nullptr;
}

// The parse accepts repeated names; the first entry in file order wins.
const VqfProperty* VqfContainer::property(uint32_t sourceCode, const char* name) const {
    for (const VqfProperty& p : properties)
        if (p.source == sourceCode && p.name == name)
            return &p;
    return nullptr;
}

int32_t parseVqfContainer(const VqfBytes& bytes, VqfContainer& out) {
    // Starts empty because the duplicate check below searches out itself. After a failure out may
    // still hold the entries read so far.
    out = {};
    uint8_t head[kVqfHeaderBytes];
    if (int32_t r = vqfReadChecked(bytes, 0, head, sizeof head); r != VQFIO_SUCCESS)
        return r;
    if (std::memcmp(head, kVqfMagic, sizeof kVqfMagic) != 0 || vqfU32At(head + 8) != kVqfVersion)
        return VQFIO_FORMAT_ERROR;
    const uint32_t sourceCount = vqfU32At(head + 12);
    const uint32_t propertyCount = vqfU32At(head + 16);
    if (sourceCount > kVqfMaxSources || propertyCount > kVqfMaxProperties)
        return VQFIO_FORMAT_ERROR;

    // With two sources the properties start at 24 + 2 * 56 = 136.
    uint64_t at = kVqfHeaderBytes;
    for (uint32_t i = 0; i < sourceCount; ++i, at += kVqfSourceRecordBytes) {
        uint8_t record[kVqfSourceRecordBytes];
        if (int32_t r = vqfReadChecked(bytes, at, record, sizeof record); r != VQFIO_SUCCESS)
            return r;
        const VqfSourceRecord s = vqfSourceFrom(record);
        if (!isVqfSourceCode(s.code) || out.source(s.code) || s.present > 1)
            return VQFIO_FORMAT_ERROR;
        // An absent source's frame counts and offset go unchecked.
        if (s.present && !vqfFramesInside(s, bytes.size()))
            return VQFIO_FORMAT_ERROR;
        out.sources.push_back(s);
    }

    for (uint32_t i = 0; i < propertyCount; ++i) {
        uint8_t record[kVqfPropertyHeadBytes];
        if (int32_t r = vqfReadChecked(bytes, at, record, sizeof record); r != VQFIO_SUCCESS)
            return r;
        at += kVqfPropertyHeadBytes;
        VqfProperty p;
        p.source = vqfU32At(record);
        p.type = static_cast<int32_t>(vqfU32At(record + 4));
        const uint32_t nameBytes = vqfU32At(record + 8);
        const uint32_t valueBytes = vqfU32At(record + 12);
        // Limits are tested before the strings are sized, so a corrupt length cannot cause a huge
        // allocation. A value may be empty, a name may not.
        if (!isVqfSourceCode(p.source) || nameBytes == 0 || nameBytes > kVqfMaxNameBytes ||
            valueBytes > kVqfMaxValueBytes)
            return VQFIO_FORMAT_ERROR;
        p.name.resize(nameBytes);
        p.value.resize(valueBytes);
        if (int32_t r = vqfReadChecked(bytes, at, p.name.data(), nameBytes); r != VQFIO_SUCCESS)
            return r;
        at += nameBytes;
        if (int32_t r = vqfReadChecked(bytes, at, p.value.data(), valueBytes); r != VQFIO_SUCCESS)
            return r;
        at += valueBytes;
        // Names and values are texts: a NUL inside would cut them short for
        // the callers, who receive them NUL-terminated.
        if (p.name.find('\0') != std::string::npos || p.value.find('\0') != std::string::npos)
            return VQFIO_FORMAT_ERROR;
        out.properties.push_back(std::move(p));
    }
    return VQFIO_SUCCESS;
}

// The caller must keep frame below source.frames. Data at 200 with 100 pixels a frame puts frame 1
// at 200 + 400 = 600.
uint64_t vqfFrameOffset(const VqfSourceRecord& source, uint32_t frame) {
    return source.dataOffset + uint64_t{frame} * source.framePixels * sizeof(float);
}

} // namespace vqffileio
