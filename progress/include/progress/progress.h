// The progress library: a stack of modeless progress boxes that long image
// operations open, update and close. Every call but OpenProgressDlg acts on
// the box opened last and does nothing while no box is open.
//
// Calls may come from the GUI thread or from a worker thread (the boxes are
// then changed on the GUI thread, never from the worker). In a process
// without an application object the boxes are kept without windows, so
// processing code runs the same in tests and headless hosts; Cancelled is
// then always 0.
#ifndef PROGRESS_PROGRESS_H
#define PROGRESS_PROGRESS_H

#include <stdint.h>

#include "imagestore/images.h"

#ifndef PROGRESS_EXPORT
#define PROGRESS_EXPORT
#endif

extern "C" {

// Opens a box with the caption and the printf-formatted message, each cut to
// 63 characters, and makes it the current box.
// Callers pass an empty format for no message, so the format is not checked
// as a printf format (which would warn about the empty one).
PROGRESS_EXPORT void OpenProgressDlg(char* caption, char* format, ...);
// Sets the current box's bar to the percentage clamped to 0..100 when it
// changed, then handles the pending GUI events.
PROGRESS_EXPORT void UpdateProgressPercent(int32_t percent);
// Closes the current box; the one below becomes current.
PROGRESS_EXPORT void EndProgressDlg(void);
// 1 when Cancel was pressed in the current box, which is then closed as by
// EndProgressDlg; else 0, and 0 when no box is open.
PROGRESS_EXPORT int32_t Cancelled(void);
}

// The two forms of UpdateProgressImage (overloads, so C++ linkage).
// A preview of the plane at the position, mapped automatically, when the
// current box's "Display Current Image Slice" is checked.
PROGRESS_EXPORT void UpdateProgressImage(MM_IMAGE_HANDLE image, MM_VECTOR position);
// A new message line, printf-formatted and cut to 63 characters.
PROGRESS_EXPORT void UpdateProgressImage(char* format, ...);

#endif
