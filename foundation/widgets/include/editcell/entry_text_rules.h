// The one-line entry dialog's rules for what it accepts.
#pragma once

#include <QString>

#include <optional>

namespace editcell {

// The characters that may not stand in a file name, in the order the
// warning lists them.
inline constexpr char kRefusedFileNameCharacters[] = "\\/:;=*?\"<>|";

TARVINE_WIDGETS_EXPORT bool HasRefusedFileNameCharacter(const QString& text);

// The three-line warning shown when OK meets one of them.
TARVINE_WIDGETS_EXPORT QString RefusedFileNameCharactersWarning();

struct StrippedText {
    QString text;
    int caret = 0;
};

// The text without the last of its characters that is one of `refused`, with
// the caret where that character stood; nothing when none is present.
TARVINE_WIDGETS_EXPORT std::optional<StrippedText>
StripLastRefusedCharacter(const QString& text, const QString& refused);

} // namespace editcell
