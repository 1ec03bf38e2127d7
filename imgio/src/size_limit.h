// The single-file size limit of multi-image TIFF saves: a number of MiB in
// the common settings file ZQ.INI. The save that keeps under it is in
// save/size_limited_save.h.
#pragma once

#include <cstdint>
#include <filesystem>

namespace imgio {

inline constexpr int32_t kDefaultFileSizeLimitMiB = 2000;

// <all-users application data>/Tarvine Dodizov/Common/ZQ.INI
std::filesystem::path commonSettingsFile();

// The limit in bytes; 2000 MiB when the file or key is missing or the
// value lies outside 1..2000. 1.
int32_t ReadFileSizeLimit(uint32_t* bytes);
// Stores the value unchanged (the form checks its range); 1, 0 when the
// file cannot be written.
int32_t WriteFileSizeLimit(int32_t mebibytes);

} // namespace imgio
