// The notifications a dialog sends its owner (Qt-free).
#pragma once

#include "imagestore/images.h"
#include "platform/winmsg.h"

namespace imagelists {

// WM_COMMAND with the id, then the plain message of that number with
// wParam 0, both with the image as lParam.
void NotifyOwner(HWND owner, UINT id, MM_IMAGE_HANDLE image);

} // namespace imagelists
