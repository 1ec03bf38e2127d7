/*
 * Tells a dialog's owner about an image; both sends are synchronous, so the owner has handled them
 * on return.
 */
#include "owner_notice.h"

namespace imagelists {

void NotifyOwner(HWND owner, UINT id, MM_IMAGE_HANDLE image) {
    SendMessage(owner, WM_COMMAND, WPARAM(id), LPARAM(image));
    SendMessage(owner, id, 0, LPARAM(image));
}

} // namespace imagelists
