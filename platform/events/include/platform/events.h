// Keeps windows alive during long loops on the GUI thread (platform_gui).
#pragma once

#include "platform/platform_export.h"

namespace TARVINE_PLATFORM_GUI_EXPORT platform {

// Handles the GUI events that are pending now (input, paints, posted
// messages and timers that are due) and returns. Does nothing, and returns
// false, when called from inside itself (a handler run by it that starts
// its own long loop), from a thread other than the GUI thread, or when
// there is no application object.
bool ProcessPendingEvents();

// True while ProcessPendingEvents is handling events on this thread.
bool ProcessingPendingEvents();

} // namespace platform
