// The name to save a LUT under, asked with the one-line entry dialog.
#include <optional>

#include <QString>

#include "editcell/TfrmEditCell.h"
#include "platform/window_handles.h"
#include "platform/wintypes.h"

namespace palettes {

std::optional<QString> askLutNameWithEditCell(HWND owner) {
    TfrmEditCell ask(qobject_cast<QWidget*>(platform::ObjectOf(owner)));
    ask.SetCaption(QStringLiteral("Save LUT"));
    ask.SetPrompt(QStringLiteral("Enter name for LUT"));
    if (ask.exec() == 2)
        return std::nullopt;
    return ask.GetText();
}

} // namespace palettes
