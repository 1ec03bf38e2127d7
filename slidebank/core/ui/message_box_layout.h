// Where the message box puts its text, icon and buttons, and how big it is,
// worked out from the size of the text, the flags and the screen width.
#pragma once

#include "platform/msgbox.h"

#include <array>
#include <functional>

namespace slidebank {

struct MessageBoxLayoutInput {
    int textWidth = 0;  // the longest line, without word wrap
    int textHeight = 0; // all lines, without word wrap
    // The text's height when wrapped to the given width.
    std::function<int(int width)> wrappedTextHeight;
    unsigned flags = 0;
    int screenWidth = 0;
};

struct MessageBoxLayout {
    platform::MessageBoxIcon icon = platform::MessageBoxIcon::None;
    platform::MessageBoxPlaces buttons;
    std::array<int, 3> buttonLeft{}; // for the shown buttons
    int buttonTop = 0;
    int formWidth = 0;
    int formHeight = 0;
    int textLeft = 0;
    int textTop = 0;
    int textWidth = 0;
    int textHeight = 0;
    bool wordWrap = false;
};

inline constexpr int kMessageBoxIconLeft = 8;
inline constexpr int kMessageBoxIconSize = 50;
inline constexpr int kMessageBoxButtonWidth = 50;
inline constexpr int kMessageBoxButtonHeight = 25;

MessageBoxLayout LayOutMessageBox(const MessageBoxLayoutInput& input);

} // namespace slidebank
