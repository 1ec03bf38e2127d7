/*
 * Converts cells, names and measures to and from the byte records of the file. Every number passes
 * through PutLe32 and GetLe32, so neither the byte order nor the structure padding of the machine
 * affects the result. The pack and unpack functions of a record must use the same offsets.
 */
#include "cell_file_layout.h"

#include <bit>
#include <cstring>

namespace cellmetrics {

namespace {

// Ten 32-bit positions take 40 bytes, which is why the vectors of a cell start at 16, 56 and 96
// and its number at 136.
void PutVectorLe(unsigned char* at, const MM_VECTOR& vector) {
    for (int i = 0; i < 10; ++i)
        PutLe32(at + 4 * i, vector.Position[i]);
}

void GetVectorLe(const unsigned char* at, MM_VECTOR& vector) {
    for (int i = 0; i < 10; ++i)
        vector.Position[i] = GetLe32(at + 4 * i);
}

} // namespace

void PutLe32(unsigned char* at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint32_t GetLe32(const unsigned char* at) {
    // Each byte is widened to unsigned before the shift, since shifting a promoted int by 24 could
    // run into the sign bit.
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

FileCellBytes PackCell(const PSA_CELL& cell) {
    // Bytes not set below, 0 to 11 and 140 to 147, stay 0.
    FileCellBytes bytes{};
    PutLe32(&bytes[12], cell.CellImage);
    PutVectorLe(&bytes[16], cell.CellTopLeft);
    PutVectorLe(&bytes[56], cell.CellBottomRight);
    PutVectorLe(&bytes[96], cell.CellFirstPixel);
    PutLe32(&bytes[136], static_cast<uint32_t>(cell.CellNumber));
    return bytes;
}

void UnpackCell(const FileCellBytes& bytes, PSA_CELL& cell) {
    cell.CellImage = GetLe32(&bytes[12]);
    GetVectorLe(&bytes[16], cell.CellTopLeft);
    GetVectorLe(&bytes[56], cell.CellBottomRight);
    GetVectorLe(&bytes[96], cell.CellFirstPixel);
    cell.CellNumber = static_cast<int32_t>(GetLe32(&bytes[136]));
}

FileNameBytes PackName(const char* name) {
    FileNameBytes bytes{};
    // Copying at most 255 bytes leaves the final zero of the field in place.
    if (name != nullptr)
        std::memcpy(bytes.data(), name, strnlen(name, kFileNameBytes - 1));
    return bytes;
}

std::string UnpackName(const FileNameBytes& bytes) {
    const char* text = reinterpret_cast<const char*>(bytes.data());
    return std::string(text, strnlen(text, kFileNameBytes - 1));
}

FileMeasureBytes PackMeasure(int32_t type, double value) {
    FileMeasureBytes bytes{};
    PutLe32(&bytes[4], static_cast<uint32_t>(type));
    // The exact bit pattern is stored, low half first: 1.0 puts 0 at byte 8 and 0x3FF00000 at byte
    // 12.
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    PutLe32(&bytes[8], static_cast<uint32_t>(bits));
    PutLe32(&bytes[12], static_cast<uint32_t>(bits >> 32));
    return bytes;
}

void UnpackMeasure(const FileMeasureBytes& bytes, int32_t& type, double& value) {
    type = static_cast<int32_t>(GetLe32(&bytes[4]));
    const uint64_t bits = uint64_t(GetLe32(&bytes[8])) | uint64_t(GetLe32(&bytes[12])) << 32;
    value = std::bit_cast<double>(bits);
}

} // namespace cellmetrics
