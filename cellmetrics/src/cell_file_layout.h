// The fixed 32-bit little-endian layout of the cell measures file: the cell
// record, its 256-byte name field and the measure records, packed to and
// unpacked from bytes field by field. Pointer fields carry no meaning in the
// file and are written as 0.
#pragma once

#include "cellmetrics/cellmetrics.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace cellmetrics {

inline constexpr std::size_t kFileCellBytes = 148;
inline constexpr std::size_t kFileNameBytes = 256;
inline constexpr std::size_t kFileMeasureBytes = 24;

using FileCellBytes = std::array<unsigned char, kFileCellBytes>;
using FileNameBytes = std::array<unsigned char, kFileNameBytes>;
using FileMeasureBytes = std::array<unsigned char, kFileMeasureBytes>;

void PutLe32(unsigned char* at, uint32_t value);
uint32_t GetLe32(const unsigned char* at);

FileCellBytes PackCell(const PSA_CELL& cell);
// Fills the image handle, the three positions and the number of `cell`.
void UnpackCell(const FileCellBytes& bytes, PSA_CELL& cell);

// The name cut to 255 characters, NUL-terminated and padded with zeros.
FileNameBytes PackName(const char* name);
// The text up to the first NUL, at most 255 characters.
std::string UnpackName(const FileNameBytes& bytes);

FileMeasureBytes PackMeasure(int32_t type, double value);
// The type and value as stored (the type is not checked here).
void UnpackMeasure(const FileMeasureBytes& bytes, int32_t& type, double& value);

} // namespace cellmetrics
