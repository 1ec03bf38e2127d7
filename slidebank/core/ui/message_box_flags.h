// What a word of message-box flags asks for: which buttons, with which
// captions and results, and which icon.
#pragma once

#include <array>
#include <string>

namespace slidebank {

// The dialog results a message box returns.
enum DialogResult : int {
    kResultNone = 0,
    kResultOk = 1,
    kResultCancel = 2,
    kResultAbort = 3,
    kResultRetry = 4,
    kResultIgnore = 5,
    kResultYes = 6,
    kResultNo = 7,
};

enum class MessageBoxIcon { None, Exclamation, Information, Question, Stop };

// One of the box's three button places, left to right.
struct MessageBoxButton {
    bool shown = false;
    std::string caption;
    int result = kResultNone;
};

using MessageBoxButtons = std::array<MessageBoxButton, 3>;

// The four lowest bits choose the buttons; values without a set of their
// own (6 to 15) show the single OK button.
MessageBoxButtons ButtonsForFlags(unsigned flags);

// Exclamation (both bits of 0x30) before information (0x40) before question
// (0x20) before stop (0x10).
MessageBoxIcon IconForFlags(unsigned flags);

// The place (0 to 2) of the shown button that carries `result`, or -1.
int ButtonWithResult(const MessageBoxButtons& buttons, int result);

} // namespace slidebank
