// Multi-file progress: counters, their text and their percentage.
#include "file_progress.h"

#include "progress.h"

#include <cstdio>

namespace imgio {

// Holds one set of counters for the whole process, which the Begin, Next and Clear calls change
// and ShowFileProgress turns into text and a percentage.
FileProgressCounters& fileProgress() {
    static FileProgressCounters c;
    return c;
}

void BeginFileProgress(int32_t files) {
    // The file index starts at 0, so the first NextFileProgress makes it 1; suppression is
    // switched off too.
    fileProgress() = {files, 0, 1, 0, 0};
}

void ClearFileProgress() {
    fileProgress() = {};
}

void NextFileProgress() {
    // While suppressed, the index stands still as well as the display.
    if (fileProgress().ProgressSuppressed)
        return;
    ++fileProgress().FileIndex;
    ShowFileProgress();
}

void NextImageProgress() {
    if (fileProgress().ProgressSuppressed)
        return;
    ++fileProgress().ImageIndex;
    ShowFileProgress();
}

std::string fileProgressText(const FileProgressCounters& c) {
    char buf[128];
    if (c.ImagesPerFile == 1 && c.FileCount > 1)
        std::snprintf(buf, sizeof buf, "File %d of %d", c.FileIndex, c.FileCount);
    else
        std::snprintf(buf, sizeof buf, "Image %d of %d in file %d of %d", c.ImageIndex,
                      c.ImagesPerFile, c.FileIndex, c.FileCount);
    return buf;
}

int fileProgressPercent(const FileProgressCounters& c) {
    const double total = static_cast<double>(c.ImagesPerFile) * c.FileCount;
    if (total <= 0)
        return 0;
    // Files before the current one count as complete: file 2 of 4 at image 3 of 5 gives 5 + 3 = 8
    // of 20, so 40 percent.
    const double done = (static_cast<double>(c.FileIndex) - 1) * c.ImagesPerFile + c.ImageIndex;
    return static_cast<int>(done * 100.0 / total + 0.5);
}

int ShowFileProgress() {
    if (!progressCallbacksComplete())
        return 0;
    const FileProgressCounters& c = fileProgress();
    ShowProgressText(fileProgressText(c).c_str());
    ShowProgressPercent(fileProgressPercent(c));
    return 0;
}

} // namespace imgio
