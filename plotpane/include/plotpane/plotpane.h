// The flat exports of the on-line chart, called by the imaging host on its
// user-interface thread. The first that needs the chart creates it (not
// shown); the host frees frm_OnLineChart when it is done, which frees the
// options form and clears both variables.
//
// The view handed to PLOTPANE_Charting is the overlay view
// (a TZQImageViewWithOverlay) whose objects the chart measures.
#pragma once

#include <cstdint>

#include "imagestore/images.h"
#include "platform/wintypes.h"

#ifndef PLOTPANE_EXPORT
#define PLOTPANE_EXPORT
#endif

class Tfrm_OnLineChart;
class Tfrm_ChartOptions;

extern "C" {

PLOTPANE_EXPORT extern Tfrm_OnLineChart* frm_OnLineChart;
PLOTPANE_EXPORT extern Tfrm_ChartOptions* frm_ChartOptions;

// Bool arguments are 32-bit values of which the low byte counts.
PLOTPANE_EXPORT int PLOTPANE_SetOptions(const char* settingsFolder,
                                        const char* secondSettingsFolder, int32_t saveToBoth);
PLOTPANE_EXPORT int PLOTPANE_AddChannels(const char* names, const int* colours, int count);
PLOTPANE_EXPORT int PLOTPANE_ReadFromFile(const char* path);
PLOTPANE_EXPORT int PLOTPANE_Charting(HWND window, void* view, MM_IMAGE_HANDLE image,
                                      MM_VECTOR* position, int32_t acquisition);
PLOTPANE_EXPORT void PLOTPANE_ImageUpdate(MM_IMAGE_HANDLE image, MM_VECTOR* position,
                                          int32_t acquisition, int steppedDimension);
PLOTPANE_EXPORT void PLOTPANE_EventInFrame();
PLOTPANE_EXPORT int PLOTPANE_ShowOptionsDialog();
// The parent is a window handle of platform/winmsg naming a widget.
PLOTPANE_EXPORT void PLOTPANE_SetWizardParent(HWND parent);
PLOTPANE_EXPORT void PLOTPANE_ResetWizardParent();
PLOTPANE_EXPORT int PLOTPANE_WriteToFile(const char* path);
PLOTPANE_EXPORT int PLOTPANE_CloseDialogue();
PLOTPANE_EXPORT void PLOTPANE_ClearChannels();
PLOTPANE_EXPORT void PLOTPANE_ReadOptions(int32_t first, int32_t second);
PLOTPANE_EXPORT void PLOTPANE_WriteOptions(int32_t first, int32_t second);
}
