// The byte layout of the library's VQF container (README.md gives it in
// full) and the checked reading of its tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vqffileio {

inline constexpr unsigned char kVqfMagic[8] = {'T', 'V', 'Q', 'F', 0x0D, 0x0A, 0x1A, 0x0A};
inline constexpr uint32_t kVqfVersion = 1;
inline constexpr std::size_t kVqfHeaderBytes = 24;
inline constexpr std::size_t kVqfSourceRecordBytes = 56;
inline constexpr std::size_t kVqfPropertyHeadBytes = 16;
inline constexpr uint32_t kVqfMaxSources = 5;
inline constexpr uint32_t kVqfMaxProperties = 256;
inline constexpr uint32_t kVqfMaxNameBytes = 255;
inline constexpr uint32_t kVqfMaxValueBytes = 1024;

struct VqfSourceRecord {
    uint32_t code = 0;
    uint32_t present = 0;
    uint32_t frames = 0;
    uint32_t subImages = 0;
    uint32_t firstColumn = 0;
    uint32_t firstRow = 0;
    uint32_t lastColumn = 0;
    uint32_t lastRow = 0;
    uint32_t binHorizontal = 0;
    uint32_t binVertical = 0;
    uint32_t framePixels = 0;
    uint64_t dataOffset = 0;
};

struct VqfProperty {
    uint32_t source = 0;
    int32_t type = 0;
    std::string name;
    std::string value;
};

struct VqfContainer {
    std::vector<VqfSourceRecord> sources;
    std::vector<VqfProperty> properties;

    const VqfSourceRecord* source(uint32_t code) const;
    const VqfProperty* property(uint32_t source, const char* name) const;
};

// Random access to a file's bytes.
class VqfBytes {
public:
    virtual ~VqfBytes() = default;
    virtual uint64_t size() const = 0;
    // Reads exactly n bytes at offset; false when they are not all there.
    virtual bool read(uint64_t offset, void* out, std::size_t n) const = 0;
};

class VqfSpanBytes final : public VqfBytes {
public:
    VqfSpanBytes(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    uint64_t size() const override { return size_; }
    bool read(uint64_t offset, void* out, std::size_t n) const override;

private:
    const uint8_t* data_;
    std::size_t size_;
};

bool isVqfSourceCode(uint32_t code);

// The container's tables, checked: a known magic and version, at most five
// sources each named once with a valid code, properties within their
// limits, and every present source's frames inside the file. Returns
// VQFIO_SUCCESS, VQFIO_FORMAT_ERROR or VQFIO_FILE_ACCESS_ERROR (a read that
// failed within the file's size).
int32_t parseVqfContainer(const VqfBytes& bytes, VqfContainer& out);

// Byte offset of a frame of a source that parseVqfContainer accepted.
uint64_t vqfFrameOffset(const VqfSourceRecord& source, uint32_t frame);

} // namespace vqffileio
