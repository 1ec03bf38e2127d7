// The open and save file dialogs behind a small seam: the library asks a
// provider to show a dialog, so a test can answer in its place (a chosen
// file, a cancel, or a failure with its extended error number).
#pragma once

#include "filter_tables.h"

#include <cstdint>
#include <span>
#include <string>

namespace imgio {

struct FileDialogRequest {
    bool save = false;
    uint32_t owner = 0; // window handle, 0 for none
    std::string title;
    std::span<const FilterRow> filters;
    int32_t filterIndex = 0; // 1-based; 0 starts with the first filter
    std::string proposedName;
    std::string initialFolder; // empty: the current folder
};

struct FileDialogAnswer {
    bool chosen = false;
    std::string path;
    int32_t filterIndex = 0;
    // Not 0 when the dialog failed rather than being cancelled.
    uint32_t extendedError = 0;
};

class FileDialogProvider {
public:
    virtual FileDialogAnswer show(const FileDialogRequest& request) = 0;

protected:
    ~FileDialogProvider() = default;
};

// The provider the dialogs use; null restores the library's own dialogs.
void setFileDialogProvider(FileDialogProvider* provider);
// The library's own dialogs (Qt file dialogs).
FileDialogProvider& defaultFileDialogProvider();

// What a dialog reports when the chosen path does not fit the record's
// 256-byte file name.
inline constexpr uint32_t kFileDialogBufferTooSmall = 0x3003;

} // namespace imgio
