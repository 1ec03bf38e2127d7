// The save-file dialog behind a small seam: the viewer asks a provider for
// a file name, so a test can answer in its place (a chosen path or a
// cancel).
#pragma once

#include <optional>
#include <string>

#include "platform/wintypes.h"

namespace volrender {

struct SaveFileRequest {
    HWND owner = 0;
    std::string title;
    std::string filterDescription, filterPattern;
    std::string proposedName;
    std::string initialFolder;
    std::string defaultSuffix;
    // Ask before replacing a file, and before making a new one.
    bool overwritePrompt = true, createPrompt = true;
};

class SaveFileProvider {
public:
    // The confirmed path, or nothing when the user cancelled.
    virtual std::optional<std::string> show(const SaveFileRequest& request) = 0;

protected:
    ~SaveFileProvider() = default;
};

// The provider the viewer uses; null restores the Qt file dialog.
void SetSaveFileProvider(SaveFileProvider* provider);
std::optional<std::string> AskSaveFileName(const SaveFileRequest& request);

} // namespace volrender
