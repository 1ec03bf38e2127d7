// MetaMorph stacks: the private tags of the first directory (settings
// pairs, plane records, z steps), the planes' z positions and the reading
// of one plane from the strips that follow the first plane in the file.
// Qt-free and store-free, so a fuzzer drives the same code.
#pragma once

#include "tiff_engine.h"

#include <array>
#include <cstdint>
#include <vector>

namespace imgio {

constexpr uint16_t kStkSettingsTag = 33628;
constexpr uint16_t kStkPlaneRecordsTag = 33629;
constexpr int kStkSettingSlots = 47;

// Slots of the settings pairs the reader uses.
enum StkSlot : int {
    kStkMapMin = 1,
    kStkMapMax = 2,
    kStkXCalibration = 4,
    kStkYCalibration = 5,
    kStkReferencePlane = 18,
    kStkAbsoluteZ = 40,
};

struct StkRational {
    uint32_t numerator = 0;
    uint32_t denominator = 0;
    // numerator / denominator as unsigned values, 0 when the denominator is 0.
    double value() const {
        return denominator ? static_cast<double>(numerator) / denominator : 0.0;
    }
};

struct StkPlaneRecord {
    StkRational zDistance;
    uint32_t creationDate = 0;
    uint32_t creationTimeMs = 0;
    uint32_t modificationDate = 0;
    uint32_t modificationTime = 0;
};

struct StkTags {
    bool hasSettings = false;
    std::array<uint32_t, kStkSettingSlots> settings{};
    bool hasPlaneRecords = false;
    std::vector<StkPlaneRecord> planeRecords;
    bool hasZSteps = false;
    std::vector<StkRational> zSteps;
    // The rational at the offset of slot 40 (zero when absent).
    StkRational absoluteZ;
    // Every plane record's z distance is 0 and two neighbours differ in
    // creation time.
    bool timeBased = false;

    bool any() const { return hasSettings || hasPlaneRecords || hasZSteps; }
    // The plane records' count, else the z steps', else 1.
    uint32_t planeCount() const;
};

// The private tags of the handle's current directory. A tag whose values
// do not lie wholly inside the file counts as absent.
StkTags readStkTags(TifHandle& h);

// The stamp position along dimension 2 of each plane.
std::vector<double> stkPlanePositions(const StkTags& tags, uint32_t planes);

struct StkPlaneLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bytesPerPixel = 0;
    uint32_t rowsPerStrip = 0;
    uint32_t strips = 0;
    // File red, green, blue to the leaf's blue, green, red.
    bool reverseColour = false;
    // Bytes of one plane in the file: the sum of the strip byte counts.
    uint64_t fileBytesPerPlane = 0;
    uint64_t firstOffset = 0;
};

// The layout of the directory's planes for a leaf of bytesPerPixel bytes.
StkPlaneLayout stkPlaneLayout(const TifDirectory& dir, uint32_t bytesPerPixel, bool reverseColour);
// True when the file of fileSize bytes holds the first plane's first row.
bool stkDataFits(const StkPlaneLayout& layout, uint64_t fileSize);

// The planes whose strips begin inside the file, at most `count` and at
// least 1.
uint32_t stkPlanesInFile(const StkPlaneLayout& layout, uint32_t count, uint64_t fileSize);

// Reads one plane at the file position into a leaf of width x height x
// bytes per pixel and advances the position past its strips. Bytes the
// file does not hold stay zero.
void readStkPlane(TifHandle& h, const StkPlaneLayout& layout, uint64_t& position, uint8_t* leaf,
                  std::vector<uint8_t>& buffer);

} // namespace imgio
