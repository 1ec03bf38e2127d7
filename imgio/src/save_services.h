// Small services of the save roads: folders along an output path, the dated
// sub-folder of single-image and split saves, pixel type names and the
// use-last-options flag.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace imgio {

// Creates every missing folder along the folder part of the path ("/" and
// "\" both separate); failures are left to the writer's open to report.
void CreatePathFolders(std::string_view path);

// base_yyyymmdd_time/name for the path and the given local time; the time
// is the locale's long time form with every ":" removed.
std::string datedFolderPath(std::string_view path, const std::tm& when);
// Moves a 256-character path buffer into today's dated sub-folder; 0 and
// the path untouched when the new path would not fit.
int MakeDatedFolderPath(char* path);

// The display states of 12- and 16-bit images kept by the intensity maps.
struct BitStates {
    bool tenBit = false;
    bool elevenBit = false;
    bool fourteenBit = false;
};
const char* imageTypeText(int32_t type, BitStates states);

int32_t& useLastSaveOptions();

// Handles the window events waiting now, so long loops keep windows alive;
// 0.
int PumpMessages();

} // namespace imgio
