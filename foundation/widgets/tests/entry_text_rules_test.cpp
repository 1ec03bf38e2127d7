/*
 * Checks the text rules for an edit cell against fixed examples. One test puts each refused file
 * name character in the middle of a name and tries names that must pass, one pins the exact
 * warning text, and one runs a table of texts through the stripping of refused characters.
 */
#include "editcell/entry_text_rules.h"

#include <gtest/gtest.h>

using namespace editcell;

TEST(EntryTextRules, RefusedFileNameCharacters) {
    for (QChar c : QStringLiteral("\\/:;=*?\"<>|"))
        EXPECT_TRUE(HasRefusedFileNameCharacter(QStringLiteral("ab") + c + "cd"))
            << int(c.unicode());
    for (const char* ok : {"", "plain", "with space", "dot.ted", "dash-under_score", "ÆØÅ é",
                           "a,b'c(d)e[f]g{h}~!@#$%^&+"})
        EXPECT_FALSE(HasRefusedFileNameCharacter(QString::fromUtf8(ok))) << ok;
}

TEST(EntryTextRules, WarningText) {
    EXPECT_EQ(RefusedFileNameCharactersWarning(),
              QStringLiteral("Illegal characters present\n\\ / : ; = * ? \" < > |\n Windows Does "
                             "not allow these characters"));
}

TEST(EntryTextRules, StripRemovesTheLastRefusedCharacter) {
    struct Case {
        const char* text;
        const char* refused;
        const char* result; // nullptr: nothing to strip
        int caret;
    } cases[] = {
        {"xay", "ab", "xy", 1}, {"xy", "ab", nullptr, 0}, {"abab", "ab", "aba", 3},
        {"b", "ab", "", 0},     {"", "ab", nullptr, 0},   {"x:y", ":", "xy", 1},
    };
    // Only the last refused character goes: "abab" becomes "aba", and the caret 3 is the index
    // where the removed "b" stood.
    for (const auto& c : cases) {
        auto r = StripLastRefusedCharacter(QString::fromUtf8(c.text), QString::fromUtf8(c.refused));
        // No value means nothing was refused, which differs from an empty result: "b" gives ""
        // with caret 0.
        if (!c.result) {
            EXPECT_FALSE(r.has_value()) << c.text;
            continue;
        }
        ASSERT_TRUE(r.has_value()) << c.text;
        EXPECT_EQ(r->text, QString::fromUtf8(c.result));
        EXPECT_EQ(r->caret, c.caret);
    }
}
