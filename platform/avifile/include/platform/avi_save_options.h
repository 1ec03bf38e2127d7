// The compression dialog of AVI saves. Only uncompressed frames are written
// here, so it offers "Full Frames (Uncompressed)" alone; OK still lets the
// user go on or stop before the file is made. Lives in platform_gui.
#pragma once

#include "platform/platform_export.h"

#include "platform/avifile.h"

extern "C" {

// Shows the dialog modally (over the active window; `owner` and `flags` are
// not used). OK sets every one of the `count` options to all zero and gives
// 1; Cancel, closing it, or no application object to show it in give
// 0. Must run on the GUI thread.
TARVINE_PLATFORM_GUI_EXPORT BOOL AVISaveOptions(HWND owner, UINT flags, int count,
                                                PAVISTREAM* streams, AVICOMPRESSOPTIONS** options);

} // extern "C"
