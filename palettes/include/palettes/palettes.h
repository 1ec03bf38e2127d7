// palettes: the named colour look-up tables of every imaging library (nine
// built-in tables and the user's ".lut" files in one LUT folder), the LUT
// editor window and the LUT menu.
//
// A LUT's file is the folder text, the LUT name and ".lut" joined with
// nothing between, so the folder text given to LUT_SetPath ends with "/".
// Names compare with their case; the built-in names are reserved.
//
// Every change of a channel's table made by the editor or the menu is
// stored in the image store at once and announced by LUT_NOTIFY_CHANGED:
// WM_COMMAND with command id 1043 and lParam = the image, sent first to the
// owner window and then to the parent window of the LUT window (a 0 handle
// is skipped). The editor's parent window is the window handed to it.
//
// The exports without a window (LUT_SetPath, LUT_GetLUTNames,
// LUT_GetLUTBuffer) work without an application object; the others run on
// the GUI thread of a QApplication.
#pragma once

#include <cstdint>

#include <QtCore/qcontainerfwd.h>

#include "imagestore/images.h"
#include "platform/wintypes.h"

#ifndef PALETTES_EXPORT
#define PALETTES_EXPORT
#endif

class Tfrm_LutEditor;

inline constexpr std::uint16_t LUT_NOTIFY_CHANGED = 1043;

extern "C" {

// The editor form, made on the GUI thread by the first call that needs it;
// null before.
PALETTES_EXPORT extern Tfrm_LutEditor* frm_LutEditor;

// Stores the folder text; 1.
PALETTES_EXPORT int32_t LUT_SetPath(const char* folder);
// Clears the list and fills it with the nine built-in names, then the names
// of the folder's LUT files, sorted; 1 (0 for a null list).
PALETTES_EXPORT int32_t LUT_GetLUTNames(QStringList* list);
// Fills the table from the built-in of that name, else from the name's LUT
// file when it reads, else with "Grey"; 1 (0 for a null table).
PALETTES_EXPORT int32_t LUT_GetLUTBuffer(const char* name, MM_LUT* table);
// Imports a LUT file chosen by the user into the folder; 1 when it was
// written there, 0 when cancelled, refused or failed (with a box).
PALETTES_EXPORT int32_t LUT_LoadLUT(void);
// Saves the LUT of the image channel at the position under a name the user
// types; 1 when written, 0 as LUT_LoadLUT.
PALETTES_EXPORT int32_t LUT_SaveLUT(HWND owner, MM_IMAGE_HANDLE image, MM_VECTOR* position);
// Opens the editor for the channel, not modal.
PALETTES_EXPORT void LUT_ShowLUTEditor(HWND owner, MM_IMAGE_HANDLE image, MM_VECTOR* position);
// Pops up the LUT menu at the screen point for the channel; 1.
PALETTES_EXPORT int32_t LUT_ShowLutMenu(HWND owner, int32_t x, int32_t y, MM_IMAGE_HANDLE image,
                                        MM_VECTOR* position);
}
