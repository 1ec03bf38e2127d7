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

// Starts a count of `files` files of one image each.
void BeginFileProgress(int32_t files = 1);
void ClearFileProgress();
void NextFileProgress();
void NextImageProgress();
// Sends the counters' text and percentage when both callbacks are there.
int ShowFileProgress();

// Clears the counters on every way out of a read or a write that set them
// up; one that joined a count another operation runs (clears false) leaves
// them to it.
class FileProgressEnd {
public:
    explicit FileProgressEnd(bool clears = true) : clears_(clears) {}
    ~FileProgressEnd() {
        if (clears_)
            ClearFileProgress();
    }
    FileProgressEnd(const FileProgressEnd&) = delete;
    FileProgressEnd& operator=(const FileProgressEnd&) = delete;
    // Hands the clearing on to whoever carries the operation on.
    void release() { clears_ = false; }

private:
    bool clears_;
};

// A multi-file count of one file that a reader or writer starts when none
// runs, and clears again on every way out when it started it.
class OwnedFileCount {
public:
    OwnedFileCount() : end_(beginWhenNoneRuns()) {}
    // True while the operation is at its first file.
    bool firstFile() const { return fileProgress().FileIndex <= 1; }

private:
    static bool beginWhenNoneRuns() {
        if (fileProgress().FileCount != 0)
            return false;
        BeginFileProgress();
        return true;
    }

    FileProgressEnd end_;
};

// The text and the percentage ShowFileProgress sends for these counters.
std::string fileProgressText(const FileProgressCounters& c);
int fileProgressPercent(const FileProgressCounters& c);

} // namespace imgio
