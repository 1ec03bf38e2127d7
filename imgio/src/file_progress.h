// The multi-file progress counters shared by every reader and writer, and
// the progress text they give the host.
#pragma once

#include <cstdint>
#include <string>

namespace imgio {

struct FileProgressCounters {
    int32_t FileCount = 0;
    int32_t FileIndex = 0;
    int32_t ImagesPerFile = 0;
    int32_t ImageIndex = 0;
    int32_t ProgressSuppressed = 0;
};

FileProgressCounters& fileProgress();

void BeginFileProgress();
void ClearFileProgress();
void NextFileProgress();
void NextImageProgress();
// Sends the counters' text and percentage when both callbacks are there.
int ShowFileProgress();

// The text and the percentage ShowFileProgress sends for these counters.
std::string fileProgressText(const FileProgressCounters& c);
int fileProgressPercent(const FileProgressCounters& c);

} // namespace imgio
