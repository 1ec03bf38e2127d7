// The questions the LUT library asks the user besides its message boxes:
// the item of the LUT menu, the LUT file to import, the colour of a ramp
// and the name to save under.
// Each is a replaceable function, so that tests answer them without a
// person; the defaults show the real dialogs.
#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QPoint>
#include <QString>

#include "platform/wintypes.h"

class QAction;
class QMenu;

namespace palettes {

struct LutDialogs {
    // The item chosen from the menu popped up at the screen point; null
    // when none was.
    std::function<QAction*(QMenu& menu, QPoint at)> popUpMenu;
    // The chosen file's path; nothing when cancelled.
    std::function<std::optional<QString>()> chooseImportFile;
    // The chosen colour; nothing when cancelled.
    std::function<std::optional<QColor>()> chooseColour;
    // The typed name; nothing when cancelled. The owner window is the
    // dialog's parent.
    std::function<std::optional<QString>(HWND owner)> askName;
};

LutDialogs& lutDialogs();

} // namespace palettes
