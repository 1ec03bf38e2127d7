// What the volume loops report their progress into, and where their abort
// goes: the library-wide active frame (the orthogonal frame that owns new
// progress panels and receives their Abort) and the shared panel that slice
// updates and volume loading report into while one is open. The panel
// itself is a dialog; the loops see only this interface.
#pragma once

#include <cstdint>
#include <string>

#include "platform/wintypes.h"

namespace volrender {

class ProgressReport {
public:
    virtual void SetText(const std::string& text) = 0;
    // The range as two 16-bit values, as the bar keeps them; the position
    // becomes low.
    virtual void SetRange(int low, int high) = 0;
    virtual void SetPosition(int position) = 0;

protected:
    ~ProgressReport() = default;
};

void SetActiveFrame(HWND frame);
HWND ActiveFrame();

// Every VRM_ABORT a frame receives is counted: a loop that pumps messages
// notes the count before and stops when it has moved, whichever frame the
// abort was posted to.
void NoteAbort();
std::uint64_t AbortCount();

// The shared panel while one is open, else null.
void SetSharedProgress(ProgressReport* panel);
ProgressReport* SharedProgress();

} // namespace volrender
