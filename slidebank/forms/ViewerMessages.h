// The refusals that the main window's analysis commands and their menus
// share, shown with the stop icon and an OK button.
#pragma once

#include "platform/msgbox.h"

namespace viewer_messages {

inline constexpr unsigned kStopBox = MB_TASKMODAL | MB_ICONSTOP | MB_OK;

inline constexpr const char* kNoActiveDatabase =
    "There is no Active Database!\rPlease open a new database or select a database window to "
    "activate it.";
inline constexpr const char* kNotDataTable =
    "The active table is not a measurement data table!\rPlease select a data table by clicking "
    "the corresponding tab.";
inline constexpr const char* kNoDatabasesOpen = "No databases are open!";

} // namespace viewer_messages
