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

// A multi-file count of one file that a reader or writer starts when none
// runs, and clears again on every way out when it started it.
class OwnedFileCount {
public:
    OwnedFileCount() : owns_(fileProgress().FileCount == 0) {
        if (owns_)
            BeginFileProgress();
    }
    ~OwnedFileCount() {
        if (owns_)
            ClearFileProgress();
    }
    OwnedFileCount(const OwnedFileCount&) = delete;
    OwnedFileCount& operator=(const OwnedFileCount&) = delete;
    // True while the operation is at its first file.
    bool firstFile() const { return fileProgress().FileIndex <= 1; }

private:
    bool owns_;
};

// The text and the percentage ShowFileProgress sends for these counters.
std::string fileProgressText(const FileProgressCounters& c);
int fileProgressPercent(const FileProgressCounters& c);

} // namespace imgio
