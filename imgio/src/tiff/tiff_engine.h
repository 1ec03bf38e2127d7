// The library's own TIFF engine: the handle and directory records, the
// field table, opening, directory reading and writing, tags, rows and
// strips. The readers and writers of the library drive it; it reports
// through results (1/0/-1), and only TIFOpen records the last error.
#pragma once

#include "tiff_io.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace imgio {

enum TifType : uint16_t {
    kTifByte = 1,
    kTifAscii = 2,
    kTifShort = 3,
    kTifLong = 4,
    kTifRational = 5,
};
// Bytes per value of the TIFF types 0..12.
uint32_t tifTypeSize(uint16_t type);

// Presence bits of the directory's fields.
enum TifFieldBit : uint16_t {
    kFieldImageDimensions = 0,
    kFieldResolution = 2,
    kFieldPosition = 3,
    kFieldSubfileType = 4,
    kFieldBitsPerSample = 5,
    kFieldCompression = 6,
    kFieldPhotometric = 7,
    kFieldThreshholding = 8,
    kFieldFillOrder = 9,
    kFieldDocumentName = 10,
    kFieldImageDescription = 11,
    kFieldMake = 12,
    kFieldModel = 13,
    kFieldOrientation = 14,
    kFieldSamplesPerPixel = 15,
    kFieldRowsPerStrip = 16,
    kFieldMinSampleValue = 17,
    kFieldMaxSampleValue = 18,
    kFieldPlanarConfig = 19,
    kFieldPageName = 20,
    kFieldGrayResponseUnit = 21,
    kFieldGrayResponseCurve = 22,
    kFieldGroup3Options = 23,
    kFieldGroup4Options = 24,
    kFieldResolutionUnit = 25,
    kFieldPageNumber = 26,
    kFieldColorResponseUnit = 27,
    kFieldColorResponseCurve = 28,
    kFieldStripByteCounts = 29,
    kFieldStripOffsets = 31,
    kFieldColorMap = 32,
    kFieldPredictor = 33,
    kFieldArtist = 34,
    kFieldDateTime = 35,
    kFieldHostComputer = 36,
    kFieldSoftware = 37,
    kFieldMatteing = 38,
    kFieldBadFaxLines = 39,
    kFieldCleanFaxData = 40,
    kFieldConsecutiveBadFaxLines = 41,
    kFieldSampleFormat = 42,
    kFieldMMHeader = 43,
    kFieldMMStamp = 44,
    kFieldMMUserDefinedBlock = 45,
    kFieldMMExtra = 46,
    kFieldIgnored = 0xFFFF,
};

struct TifField {
    uint16_t tag;
    int16_t count; // -1: variable
    uint8_t type;
    uint16_t bit;
    uint16_t okToChange;
    const char* name;
};

// The 65 rows, sorted by tag; the first row of a tag gives the written type.
const std::array<TifField, 65>& TIF_FIELD_TABLE();
// First row with the tag and, when type is not 0, that type; null if none.
const TifField* TIFFindField(uint16_t tag, uint16_t type);

// One directory entry as it stands in the file (after swapping).
struct TifEntry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value;
};

// The entries of the directory at offset, byte-swapped when swap, and the
// next directory's offset (0 when its four bytes cannot be read).
enum class TifEntriesRead {
    Failed, // the count or the entries cannot be read
    NoNext, // the entries, without the next directory's offset
    Whole,
};
TifEntriesRead tifReadEntries(TifIo& io, uint32_t offset, bool swap, std::vector<TifEntry>& entries,
                              uint32_t& next);

constexpr size_t kMMHeaderSize = 1456;
constexpr size_t kMMHeaderWrittenSize = 1454;
constexpr size_t kMMStampSize = 64;
constexpr size_t kMMExtraRecordSize = 88;

struct TifDirectory {
    uint16_t subfileType = 0;
    uint32_t imageWidth = 0;
    uint32_t imageLength = 0;
    uint16_t bitsPerSample = 0;
    uint16_t compression = 0;
    uint16_t photometric = 0;
    uint16_t threshholding = 0;
    uint16_t fillOrder = 0;
    uint16_t orientation = 0;
    uint16_t samplesPerPixel = 0;
    uint16_t sampleFormat = 0;
    uint16_t predictor = 0;
    uint32_t rowsPerStrip = 0;
    uint32_t minSampleValue = 0;
    uint32_t maxSampleValue = 0;
    float xResolution = 0;
    float yResolution = 0;
    uint16_t resolutionUnit = 0;
    uint16_t planarConfig = 0;
    float xPosition = 0;
    float yPosition = 0;
    uint32_t group3Options = 0;
    uint32_t group4Options = 0;
    uint16_t pageNumber[2] = {0, 0};
    uint16_t grayResponseUnit = 0;
    uint16_t colorResponseUnit = 0;
    uint16_t matteing = 0;
    uint16_t cleanFaxData = 0;
    uint16_t consecutiveBadFaxLines = 0;
    uint32_t badFaxLines = 0;
    std::vector<uint16_t> grayResponseCurve;
    std::array<std::vector<uint16_t>, 3> colorResponseCurve;
    std::array<std::vector<uint16_t>, 3> colorMap;
    // Texts with their terminating zero; empty when absent.
    std::vector<char> documentName, artist, dateTime, hostComputer, imageDescription, make, model,
        software, pageName;
    uint32_t presence[3] = {0, 0, 0};
    uint32_t stripsPerImage = 0;
    uint32_t numberOfStrips = 0;
    std::vector<uint32_t> stripOffsets;
    std::vector<uint32_t> stripByteCounts;
    std::vector<uint8_t> mmHeader; // kMMHeaderSize bytes when held
    std::vector<uint8_t> mmStamp;  // kMMStampSize bytes when held
    std::vector<uint8_t> mmUserDefinedBlock;
    std::vector<uint8_t> mmExtra;
};

struct TifHandle;
struct TifCodecState {
    virtual ~TifCodecState() = default;
};

// Codec hooks; each may be null. Decode and seek give 1 or 0, encode 1, 0
// or -1 (a write failed).
struct TifHooks {
    int (*cleanup)(TifHandle&) = nullptr;
    int (*decodeRow)(TifHandle&, uint8_t*, uint32_t) = nullptr;
    int (*seekRows)(TifHandle&, uint32_t) = nullptr;
    int (*preDecode)(TifHandle&) = nullptr;
    int (*postEncode)(TifHandle&) = nullptr;
    int (*encodeRow)(TifHandle&, const uint8_t*, uint32_t) = nullptr;
    int (*preEncode)(TifHandle&) = nullptr;
    int (*beforeDirectoryWrite)(TifHandle&) = nullptr;
};

enum TifHandleFlag : uint16_t {
    kTifDirectoryChanged = 0x02,
    kTifBuffersReady = 0x04,
    kTifWritingStarted = 0x08,
    kTifSwapBytes = 0x10,
};

constexpr uint32_t kTifUnset = 0xFFFFFFFF;

struct TifHandle {
    std::string path;
    std::unique_ptr<TifIo> io;
    uint16_t mode = 0; // 0: opened for reading
    uint8_t naturalFillOrder = 1;
    uint16_t flags = 0;
    uint32_t currentDirectoryOffset = 0;
    uint32_t nextDirectoryOffset = 0;
    TifDirectory dir;
    uint16_t byteOrderMark = 0;
    uint16_t version = 0;
    uint32_t firstDirectoryOffset = 0;
    // Writing: where the next-directory field of the directory this handle
    // wrote last lies, so the next one links without walking the chain; 0
    // before the first.
    uint64_t lastNextField = 0;
    int32_t shift[6] = {};
    uint32_t mask[6] = {};
    uint32_t currentRow = kTifUnset;
    uint32_t currentStrip = kTifUnset;
    uint64_t currentOffset = 0;
    TifHooks hooks;
    std::unique_ptr<TifCodecState> codecState;
    int32_t rowSize = 0;
    std::vector<uint8_t> raw;
    int32_t rawPosition = 0;
    int32_t rawCount = 0;
    // Bytes of the strip held in the raw buffer (reading).
    int32_t loadedBytes = 0;
    // Reading: directories already read, so a chain that loops ends.
    std::set<uint32_t> visitedDirectories;
    bool directoryRead = false;
    // Writing: where the next out-of-line value of a directory goes.
    uint64_t outOfLinePosition = 0;
    std::vector<uint8_t> scratch;
};

// The MMHeader last set on any handle (the reader takes the whole-image map
// from it) and whether it is valid.
struct LastTiffHeaderRecord {
    std::array<uint8_t, kMMHeaderSize> header{};
    bool valid = false;
};
LastTiffHeaderRecord& LastTiffHeader();

// --- byte order (tiff_byte_order.cpp)
void TIFSetByteOrder(TifHandle& h, uint16_t byteOrderMark, bool hostIsBigEndian);
void TIFSwap16(uint16_t& v);
void TIFSwap32(uint32_t& v);
void TIFSwapArray16(uint16_t* v, size_t count);
void TIFSwapArray32(uint32_t* v, size_t count);
uint64_t TIFFileSize(TifHandle& h);
// An inline value of the entry's type, taken with the handle's shift and mask.
uint32_t TIFInlineValue(const TifHandle& h, const TifEntry& e);

// --- fetches (tiff_fetch.cpp)
uint32_t TIFFetchData(TifHandle& h, const TifEntry& e, void* buffer, size_t bufferSize);
int TIFFetchText(TifHandle& h, const TifEntry& e, std::vector<char>& out);
int TIFFetchMMHeader(TifHandle& h, const TifEntry& e, std::vector<uint8_t>& out);
int TIFFetchMMStamp(TifHandle& h, const TifEntry& e, std::vector<uint8_t>& out);
double TIFFetchRational(TifHandle& h, const TifEntry& e);
void TIFFetchShortPair(TifHandle& h, uint16_t out[2], const TifEntry& e);
int TIFFetchPerSampleShort(TifHandle& h, const TifEntry& e, uint32_t* out);
int TIFFetchStripArray(TifHandle& h, const TifEntry& e, uint32_t count, std::vector<uint32_t>& out);

// --- MMHeader forms (tiff_mm_header.cpp)
// 1430 or 1454 payload bytes to the 1456-byte header; false for another size.
bool convertOldMMHeader(const uint8_t* payload, size_t size, uint8_t* header1456);
// The 1456-byte header to the 1454-byte written form.
void packMMHeader(const uint8_t* header1456, uint8_t* out1454);

// --- presence and tags (tiff_tags.cpp)
bool TIFFieldIsSet(const TifHandle& h, uint16_t bit);
void TIFMarkFieldSet(TifHandle& h, uint16_t bit);
void TIFClearField(TifHandle& h, uint16_t bit);
// Values follow the tag as the field's setter takes them: one int for the
// 16-bit tags, one uint32 for 256, 257, 277, 278, 292, 293, 326, a double
// for the resolutions and positions, two ints for 297, a text pointer,
// pointers to 16-bit tables, or a pointer and a byte count for 34363/34386.
int TIFSetTag(TifHandle* h, uint32_t tag, ...);
// Destinations mirror TIFSetTag: uint16_t* or uint32_t* or float*, two
// uint16_t*, const char** for texts, const uint32_t** for strip arrays,
// uint16_t* tables, const uint8_t** (and uint32_t* length) for payloads.
int TIFGetTag(TifHandle* h, uint32_t tag, ...);

// --- codecs (tiff_codecs.cpp, tiff_lzw.cpp, tiff_packbits.cpp)
int TIFSetCompression(TifHandle& h, uint16_t scheme);
int TIFFlushStrip(TifHandle& h);
int TIFWriteRawBuffer(TifHandle& h);
int TIFAppendStrip(TifHandle& h, uint32_t strip, const uint8_t* data, uint32_t n);
int TIFFlushOnClose(TifHandle& h);

// --- reading (tiff_open.cpp, tiff_read_directory.cpp, tiff_read_row.cpp)
// Opens a file (or a byte span) and reads its first directory; null with
// the last error recorded on failure.
TifHandle* TIFOpen(const char* path);
TifHandle* TIFOpenMemory(const uint8_t* data, size_t size, const char* name);
void TIFClose(TifHandle* h);
int TIFReadDirectory(TifHandle& h);
int TIFReadNextPage(TifHandle& h);
void TIFFreeDirectory(TifHandle& h);
void TIFDefaultDirectory(TifHandle& h);
// Bytes of one row, or -1 when the product does not fit the engine's sizes.
int64_t TIFRowSize(const TifHandle& h);
int TIFReadRow(TifHandle& h, uint8_t* buffer, uint32_t row, uint32_t sample);
int TIFLoadStrip(TifHandle& h, uint32_t strip);
// True when rows are their strips' bytes as stored (no compression), so
// TIFReadPlainRows can read them.
bool TIFRowsStoredPlain(const TifHandle& h);
// Rows first.. of sample 0 straight from the file into `out` (count rows of
// rowSize bytes each, in host byte order), as TIFReadRow gives them one by
// one; the number of whole rows delivered, which stops short where a strip
// or the file holds no more.
uint32_t TIFReadPlainRows(TifHandle& h, uint8_t* out, uint32_t first, uint32_t count);
// Where rows 0..count-1 of sample 0 lie in the file as one run of bytes
// that are already the rows TIFReadPlainRows gives (stored plain, no bits
// to reverse, no bytes to swap), the whole run inside the file: its offset;
// -1 otherwise.
int64_t TIFPlainRowsRun(TifHandle& h, uint32_t count);
// The descriptor of the file the handle reads, for copies the system makes
// from it; -1 for bytes in memory.
int TIFFileDescriptor(const TifHandle& h);
int TIFStartStrip(TifHandle& h, uint32_t strip);

// --- writing (tiff_create.cpp, tiff_write_row.cpp, tiff_write_directory.cpp)
// Creates a file for writing: "II", 42, 0 written, default directory.
TifHandle* TIFCreate(const char* path, uint16_t mode);
// The same, saying which step failed; errno stays as the system left it
// after a failed open.
enum class TifCreateFailure { None, Open, Memory, Header };
TifHandle* TIFCreateReporting(const char* path, uint16_t mode, TifCreateFailure& failure);
int TIFWriteCheck(TifHandle& h);
int TIFWriteScanline(TifHandle& h, const uint8_t* row, uint32_t rowIndex, uint32_t sample);
// All rows of a plane of one sample, `count` rows of TIFRowSize bytes back
// to back, sent to the file as they stand in one write when the handle
// stores rows unchanged (no compression, no bits reversed, no bytes
// swapped, rows in order from the first): the file is the one
// TIFWriteScanline would make row by row. 1 written, 0 failed, -1 when
// the handle would change the rows or writing has begun: the caller then
// writes them row by row.
int TIFWritePlainPlane(TifHandle& h, const uint8_t* rows, uint32_t count);
// The same for rows the caller sends itself: `send` appends the plane's
// `total` bytes to the handle's data, true when all were written.
using TifPlaneSender = std::function<bool(TifIo& io, uint64_t total)>;
int TIFWritePlainPlane(TifHandle& h, uint32_t count, const TifPlaneSender& send);
int TIFWriteDirectory(TifHandle& h);
int TIFRewriteStripTables(TifHandle& h);
void TIFFreeWrittenFields(TifHandle& h);

// The LZW flag of the writers' directory set-up.
int32_t& tifLzwFlag();

} // namespace imgio
