/*
 * Sizes the window from the message first, then places the wait label and bar inside it. A message
 * at least as wide as the label may wrap and centres the label; a narrower one keeps both at the
 * left margin.
 */
#include "core/ui/wait_message_layout.h"

namespace slidebank {

WaitMessageLayout LayOutWaitMessage(const WaitMessageLayoutInput& in) {
    WaitMessageLayout out;
    out.barShown = in.showBar;
    const int maxWidth = in.screenWidth > 0 ? int(0.9 * in.screenWidth) : 500;
    out.messageWidth = in.messageWidth;
    out.messageHeight = in.messageHeight;
    out.formWidth = in.messageWidth + 32;
    if (in.messageWidth < in.waitLabelWidth) {
        out.waitLeft = 16;
        out.barWidth = in.messageWidth;
        out.barLeft = 16;
    } else {
        if (out.formWidth > maxWidth) {
            // On a 1000 pixel screen the limit is 900: a 1000 pixel message needs 1032, so its
            // text shrinks by 132 to 868.
            out.messageWidth -= out.formWidth - maxWidth;
            out.wordWrap = true;
            if (in.wrappedMessageHeight)
                out.messageHeight = in.wrappedMessageHeight(out.messageWidth);
            out.formWidth = maxWidth;
        }
        out.waitLeft = out.formWidth / 2 - in.waitLabelWidth / 2;
        out.barWidth = out.formWidth - 80;
        out.barLeft = 40;
    }
    out.formHeight = out.messageHeight + 110;
    // The wait label and the bar keep their distance to the bottom edge.
    out.waitTop = out.formHeight - 78;
    out.barTop = out.formHeight - 46;
    return out;
}

} // namespace slidebank
