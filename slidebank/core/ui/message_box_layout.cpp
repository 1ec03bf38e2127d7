#include "core/ui/message_box_layout.h"

namespace slidebank {

MessageBoxLayout LayOutMessageBox(const MessageBoxLayoutInput& in) {
    MessageBoxLayout out;
    out.icon = platform::MessageBoxIconOf(in.flags);
    out.buttons = platform::MessageBoxButtonPlaces(in.flags);
    const bool hasIcon = out.icon != platform::MessageBoxIcon::None;

    // Horizontal: the text takes the width of its longest line, and wraps
    // only when that would make the box wider than 0.9 of the screen.
    const int start = hasIcon ? 66 : 16;
    out.textLeft = start;
    out.textTop = 8;
    out.textWidth = in.textWidth;
    out.textHeight = in.textHeight;
    out.formWidth = in.textWidth + start + 16;
    const int maxWidth = int(0.9 * in.screenWidth);
    if (out.formWidth > maxWidth) {
        out.textWidth -= out.formWidth - maxWidth;
        out.wordWrap = true;
        out.textHeight = in.wrappedTextHeight ? in.wrappedTextHeight(out.textWidth) : in.textHeight;
        out.formWidth = maxWidth;
    }
    out.formHeight = out.textHeight + 91;

    const bool three = out.buttons[2].shown;
    const bool two = !three && out.buttons[0].shown;
    int minWidth = three ? 174 : two ? 116 : 58;
    if (hasIcon)
        minWidth += 116;
    if (out.formWidth < minWidth)
        out.formWidth = minWidth;

    const int h = out.formWidth / 2;
    if (three)
        out.buttonLeft = {h - 83, h - 25, h + 33};
    else if (two)
        out.buttonLeft = {h - 54, h + 4, 0};
    else
        out.buttonLeft = {0, h - 25, 0};
    // The buttons keep their distance to the bottom edge.
    out.buttonTop = out.formHeight - 51;
    return out;
}

} // namespace slidebank
