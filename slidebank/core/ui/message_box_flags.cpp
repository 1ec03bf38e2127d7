/*
 * Decodes a word of flags in two independent parts, the buttons from its low four bits and the
 * icon from the bits above. The button table has fixed places, which the search by result then
 * scans.
 */
#include "core/ui/message_box_flags.h"

namespace slidebank {

MessageBoxButtons ButtonsForFlags(unsigned flags) {
    MessageBoxButtons b;
    auto set = [&b](int place, const char* caption, int result) {
        b[std::size_t(place)] = {true, caption, result};
    };
    switch (flags & 0xF) {
    case 1:
        set(0, "OK", kResultOk);
        set(1, "Cancel", kResultCancel);
        break;
    case 2:
        set(0, "Abort", kResultAbort);
        set(1, "Retry", kResultRetry);
        set(2, "Ignore", kResultIgnore);
        break;
    case 3:
        set(0, "Yes", kResultYes);
        set(1, "No", kResultNo);
        set(2, "Cancel", kResultCancel);
        break;
    case 4:
        set(0, "Yes", kResultYes);
        set(1, "No", kResultNo);
        break;
    case 5:
        set(0, "Retry", kResultRetry);
        set(1, "Cancel", kResultCancel);
        break;
    // The value 0 also lands here; the lone OK takes the middle place.
    default:
        set(1, "OK", kResultOk);
        break;
    }
    return b;
}

MessageBoxIcon IconForFlags(unsigned flags) {
    // Tested first because 0x30 contains 0x20, which would otherwise give a question icon.
    if ((flags & 0x30) == 0x30)
        return MessageBoxIcon::Exclamation;
    if (flags & 0x40)
        return MessageBoxIcon::Information;
    if (flags & 0x20)
        return MessageBoxIcon::Question;
    if (flags & 0x10)
        return MessageBoxIcon::Stop;
    return MessageBoxIcon::None;
}

int ButtonWithResult(const MessageBoxButtons& buttons, int result) {
    // Hidden places hold kResultNone by default, so the shown test keeps them from matching it.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].shown && buttons[i].result == result)
            return int(i);
    return -1;
}

} // namespace slidebank
