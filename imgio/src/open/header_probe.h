// What a bitmap, Micro Voxel or TIFF file holds, read from its header only.
#pragma once

#include "imgio/imgio_open.h"

#include <cstdint>
#include <ctime>
#include <span>
#include <string>

namespace imgio {

struct TifHandle;

// The time text of a moment in local time: "Wed Jun 30 21:49:08 1993\n".
std::string fileTimeText(std::time_t when);

// The probes of the leading bytes of a bitmap (at least 54, the palette
// with them) and a Micro Voxel file (256) of fileBytes, and of an open TIFF
// handle; each 1 when it filled the record with what the format's reader
// makes of the file, 0 when the reader refuses it.
int32_t ProbeDIBBytes(std::span<const uint8_t> head, uint64_t fileBytes, FM_IMAGE_HEADER& header);
int32_t ProbeMVXBytes(std::span<const uint8_t> head, uint64_t fileBytes, FM_IMAGE_HEADER& header);
int32_t ProbeTIFHandle(TifHandle& tif, FM_IMAGE_HEADER& header);

int32_t ProbeDIBHeader(const char* path, FM_IMAGE_HEADER* header);
int32_t ProbeMVXHeader(const char* path, FM_IMAGE_HEADER* header);
int32_t ProbeTIFHeader(const char* path, FM_IMAGE_HEADER* header);

} // namespace imgio
