/*
 * Checks and edits plain strings for the entry dialog, without touching any widget. The check and
 * the warning both walk kRefusedFileNameCharacters up to its terminating NUL, so a character added
 * there reaches both.
 */
#include "editcell/entry_text_rules.h"

namespace editcell {

bool HasRefusedFileNameCharacter(const QString& text) {
    for (const char* c = kRefusedFileNameCharacters; *c; ++c)
        if (text.contains(QLatin1Char(*c)))
            return true;
    return false;
}

QString RefusedFileNameCharactersWarning() {
    QString list;
    for (const char* c = kRefusedFileNameCharacters; *c; ++c) {
        if (!list.isEmpty())
            list += QLatin1Char(' ');
        list += QLatin1Char(*c);
    }
    return QStringLiteral("Illegal characters present\n") + list +
           QStringLiteral("\n Windows Does not allow these characters");
}

std::optional<StrippedText> StripLastRefusedCharacter(const QString& text, const QString& refused) {
    // Searches from the end: "xay" with "ab" refused gives "xy" and caret 1. Empty text starts at
    // -1 and skips the loop.
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (refused.contains(text[i])) {
            QString stripped = text;
            stripped.remove(i, 1);
            return StrippedText{stripped, int(i)};
        }
    }
    return std::nullopt;
}

} // namespace editcell
