// Ready-made progress callbacks for a host with a status-message window and
// a percentage field: the host names its two windows once, then registers
// the callbacks with each imaging library (MM_RegisterProgressFunctions and
// the like). Callbacks from another thread than the windows' queue a copy of
// what they show and return at once.
#ifndef STATUSLINE_STATUSLINE_H
#define STATUSLINE_STATUSLINE_H

#include <stdint.h>

#include "imagestore/imagestore.h"
#include "platform/wintypes.h"

#ifndef STATUSLINE_EXPORT
#define STATUSLINE_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t (*SB_STATUS_FUNCTION)(int16_t percent, const char* message);

// Keeps the status-message window and the percentage window (a control of a
// dialog, shown by its id); returns SB_UpdateStatus.
STATUSLINE_EXPORT SB_STATUS_FUNCTION SB_InitialiseStatusFunction(HWND hWndStatusMessage,
                                                                 HWND hWndStatusBar);
// Does nothing.
STATUSLINE_EXPORT int32_t SB_UpdateStatus(int16_t percent, const char* message);
STATUSLINE_EXPORT MM_PROGRESS_PERCENT_CALLBACK SB_GetStatusPercentFunction(void);
STATUSLINE_EXPORT MM_PROGRESS_TEXT_CALLBACK SB_GetStatusMessageFunction(void);
// The percentage field shows the value written as an unsigned number (-1
// shows 4294967295); returns 0.
STATUSLINE_EXPORT int32_t SB_UpdateStatusPercent(int16_t percent, void* ctrl);
// The status-message window shows the text; returns 0.
STATUSLINE_EXPORT int32_t SB_UpdateStatusMessage(const char* message, void* ctrl);
#ifdef __cplusplus
}
#endif
#endif
