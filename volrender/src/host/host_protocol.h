// What viewers share with their host besides window messages: the host's
// SharedPosition record (one pointer for every viewer of the process, as the
// host gives it to any frame) and the library's settings in "ZQ.INI".
#pragma once

#include <cstdint>
#include <filesystem>

#include "imagestore/imagestore.h"
#include "volrender/volrender.h"

namespace volrender {

// The pointer the last VRM_SET_HOST gave to any frame (null: none).
void SetSharedPosition(SharedPosition* shared);
SharedPosition* GetSharedPosition();

// Copies the record's ten indices into `position`; when any index is not
// below its dimension's size in the record's image, all ten become 0. False,
// with the position unchanged, when there is no record.
bool ReadSharedPosition(const SharedPosition* shared, MM_VECTOR& position);

// "ZQ.INI" in the common settings folder under the all-users data folder,
// which the library never creates.
std::filesystem::path SettingsFile();
// Key Perspective of section "Volrender": 1 perspective (the default when
// the file or key is missing), anything else parallel (0).
std::int32_t ReadPerspectiveSetting();
void WritePerspectiveSetting(std::int32_t perspective);

} // namespace volrender
