// The section grammar on plain text: where values are found, what an edit
// replaces and which names a listing gives.

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "section_text.h"

using acqmeta::Dialect;

namespace section_text_test {

// One lookup. An expected nullopt means nothing is found, while "" means the key or body is there
// and empty; the two must not be merged.
struct FindCase {
    const char* what;
    Dialect dialect;
    std::string text;
    const char* section;
    const char* key; // "" for the body of a keyless section
    std::optional<std::string> expected;
};

// Both sections use the same key with different values, so a search or an edit that strays out of
// the named section shows up as a wrong result.
const std::string kTwoSections = "[A]\r\nk=1\r\n[A End]\r\n[B]\r\nk=2\r\n[B End]\r\n";

// A key is matched as its text followed by '=', and the match need not begin a line: "Time" hits
// inside "Start Time=1" and gives "1" when that line comes first. Blanks are not trimmed, so "k =
// v" has no "k=" but does have the key "k " with the value " v". The dialects differ in two ways:
// CallerText accepts LF alone as a line end, and ImageComment lets a section without an end line
// run to the next '['.
const FindCase kFindCases[] = {
    {"plain key", Dialect::ImageComment, "[A]\r\nk=v\r\n[A End]\r\n", "A", "k", "v"},
    {"missing key", Dialect::ImageComment, "[A]\r\nk=v\r\n[A End]\r\n", "A", "x", std::nullopt},
    {"missing section", Dialect::ImageComment, "[A]\r\nk=v\r\n[A End]\r\n", "B", "k", std::nullopt},
    {"same key, first section", Dialect::ImageComment, kTwoSections, "A", "k", "1"},
    {"same key, second section", Dialect::ImageComment, kTwoSections, "B", "k", "2"},
    {"key only in a later section", Dialect::ImageComment,
     "[A]\r\nx=1\r\n[A End]\r\n[B]\r\nk=2\r\n[B End]\r\n", "A", "k", std::nullopt},
    {"longer key ending in the key comes first", Dialect::ImageComment,
     "[A]\r\nStart Time=1\r\nTime=2\r\n[A End]\r\n", "A", "Time", "1"},
    {"exact key comes first", Dialect::ImageComment, "[A]\r\nTime=2\r\nStart Time=1\r\n[A End]\r\n",
     "A", "Time", "2"},
    {"empty value", Dialect::ImageComment, "[A]\r\nk=\r\n[A End]\r\n", "A", "k", ""},
    {"value holding '='", Dialect::ImageComment, "[A]\r\nk=a=b\r\n[A End]\r\n", "A", "k", "a=b"},
    {"blanks belong to key and value", Dialect::ImageComment, "[A]\r\nk = v\r\n[A End]\r\n", "A",
     "k ", " v"},
    {"no trimming of the key", Dialect::ImageComment, "[A]\r\nk = v\r\n[A End]\r\n", "A", "k",
     std::nullopt},
    {"case counts", Dialect::ImageComment, "[A]\r\nk=v\r\n[A End]\r\n", "A", "K", std::nullopt},
    {"section names match exactly", Dialect::ImageComment, "[a]\r\nk=v\r\n[a End]\r\n", "A", "k",
     std::nullopt},
    {"image: missing end line ends at the next '['", Dialect::ImageComment,
     "[A]\r\nk=v\r\n[B]\r\n[B End]\r\n", "A", "k", "v"},
    {"image: missing end line and no '['", Dialect::ImageComment, "[A]\r\nk=v\r\n", "A", "k",
     std::nullopt},
    {"image: lines need CR LF", Dialect::ImageComment, "[A]\nk=v\n[A End]\n", "A", "k",
     std::nullopt},
    {"image: keyless body", Dialect::ImageComment, "[T]\r\nHello\r\nWorld\r\n[T End]\r\n", "T", "",
     "Hello\r\nWorld"},
    {"image: empty keyless body", Dialect::ImageComment, "[T]\r\n[T End]\r\n", "T", "", ""},
    {"text: LF lines", Dialect::CallerText, "[A]\nk=v\n[A End]\n", "A", "k", "v"},
    {"text: CR LF lines", Dialect::CallerText, "[A]\r\nk=v\r\n[A End]\r\n", "A", "k", "v"},
    {"text: end line required", Dialect::CallerText, "[A]\r\nk=v\r\n[B]\r\n[B End]\r\n", "A", "k",
     std::nullopt},
    {"text: keyless body", Dialect::CallerText, "[T]\nline 1\nline 2\n[T End]", "T", "",
     "line 1\nline 2"},
    {"text: value on the last line before the end", Dialect::CallerText,
     "x\r\n[A]\r\nk=v\r\n[A End]", "A", "k", "v"},
    {"text: key on the header line is outside the body", Dialect::CallerText, "[A]k=v[A End]\r\n",
     "A", "k", std::nullopt},
};

class FindValue : public testing::TestWithParam<FindCase> {};

TEST_P(FindValue, FindsWhatTheGrammarSays) {
    const FindCase& c = GetParam();
    const auto found = acqmeta::findValue(c.text, c.dialect, c.section, c.key);
    // Fatal on purpose: when presence differs from what is expected, the comparison below could
    // dereference an empty optional.
    ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.what;
    if (found) {
        EXPECT_EQ(std::string(*found), *c.expected) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FindValue, testing::ValuesIn(kFindCases));

// One edit, turned into a Set or a Delete by value. An expected nullopt fits a Delete alone, since
// planSet gives an edit in every case while planDelete may give none.
struct EditCase {
    const char* what;
    Dialect dialect;
    std::string text;
    const char* section;
    const char* key;
    const char* value; // null for a Delete
    std::optional<std::string> expected;
};

// Lines written by a Set end in CR LF even when the text around them uses LF: replacing "k=v\n"
// gives "k=w\r\n" and leaves "z=1\n" as it was. A keyless Set depends on the dialect: ImageComment
// replaces the whole body, CallerText adds a line after it. Delete is stricter than lookup: an
// ImageComment section that ends only at the next '[' can be read, but its key is not deleted. An
// empty key makes Delete remove the whole section with its end line.
const EditCase kEditCases[] = {
    {"set: new section on empty text", Dialect::ImageComment, "", "A", "k", "v",
     "[A]\r\nk=v\r\n[A End]\r\n"},
    {"set: keyless new section", Dialect::CallerText, "", "T", "", "Hi",
     "[T]\r\nHi\r\n[T End]\r\n"},
    {"set: replaces the key line in place", Dialect::ImageComment,
     "[A]\r\nk=old value\r\nz=1\r\n[A End]\r\n", "A", "k", "new",
     "[A]\r\nk=new\r\nz=1\r\n[A End]\r\n"},
    {"set: a new key goes before the end line", Dialect::ImageComment, "[A]\r\nk=1\r\n[A End]\r\n",
     "A", "z", "2", "[A]\r\nk=1\r\nz=2\r\n[A End]\r\n"},
    {"set: only the named section changes", Dialect::CallerText, kTwoSections, "B", "k", "9",
     "[A]\r\nk=1\r\n[A End]\r\n[B]\r\nk=9\r\n[B End]\r\n"},
    {"set: text outside sections stays", Dialect::CallerText, "note\r\n", "A", "k", "v",
     "note\r\n[A]\r\nk=v\r\n[A End]\r\n"},
    {"set: image keyless replaces the body", Dialect::ImageComment,
     "[T]\r\nold\r\nlines\r\n[T End]\r\n", "T", "", "new", "[T]\r\nnew\r\n[T End]\r\n"},
    {"set: text keyless adds a last body line", Dialect::CallerText, "[T]\r\nold\r\n[T End]\r\n",
     "T", "", "new", "[T]\r\nold\r\nnew\r\n[T End]\r\n"},
    {"set: image section without end line gets a second one", Dialect::ImageComment,
     "[A]\r\nk=v\r\n", "A", "k", "w", "[A]\r\nk=v\r\n[A]\r\nk=w\r\n[A End]\r\n"},
    {"set: text key line with LF alone is replaced whole", Dialect::CallerText,
     "[A]\nk=v\nz=1\n[A End]\n", "A", "k", "w", "[A]\nk=w\r\nz=1\n[A End]\n"},
    {"delete: key line", Dialect::ImageComment, "[A]\r\nk=1\r\nz=2\r\n[A End]\r\n", "A", "k",
     nullptr, "[A]\r\nz=2\r\n[A End]\r\n"},
    {"delete: whole section through its end line", Dialect::ImageComment, kTwoSections, "A", "",
     nullptr, "[B]\r\nk=2\r\n[B End]\r\n"},
    {"delete: only the named section's key", Dialect::CallerText, kTwoSections, "B", "k", nullptr,
     "[A]\r\nk=1\r\n[A End]\r\n[B]\r\n[B End]\r\n"},
    {"delete: text end line without line end", Dialect::CallerText, "x\n[T]\nbody\n[T End]", "T",
     "", nullptr, "x\n"},
    {"delete: missing key", Dialect::ImageComment, "[A]\r\nk=1\r\n[A End]\r\n", "A", "z", nullptr,
     std::nullopt},
    {"delete: key of a later section", Dialect::CallerText, kTwoSections, "A", "x", nullptr,
     std::nullopt},
    {"delete: image section without end line", Dialect::ImageComment, "[A]\r\nk=v\r\n[B]\r\n", "A",
     "k", nullptr, std::nullopt},
};

class PlanEdit : public testing::TestWithParam<EditCase> {};

TEST_P(PlanEdit, GivesTheEditedText) {
    const EditCase& c = GetParam();
    // Stays empty when planDelete finds nothing to remove, which is how those cases meet their
    // expected nullopt.
    std::optional<std::string> result;
    if (c.value != nullptr) {
        // Planning and applying are separate steps, and an edit belongs to the text it was planned
        // on, so c.text is passed to both.
        result = acqmeta::applyEdit(c.text,
                                    acqmeta::planSet(c.text, c.dialect, c.section, c.key, c.value));
    } else if (const auto edit = acqmeta::planDelete(c.text, c.dialect, c.section, c.key)) {
        result = acqmeta::applyEdit(c.text, *edit);
    }
    // Compares the optionals themselves: two empty ones are equal, but an empty one differs from a
    // present "", so "no edit" is not mistaken for "edited to nothing".
    EXPECT_EQ(result, c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, PlanEdit, testing::ValuesIn(kEditCases));

// One listing. The buffer size includes the closing NUL, and listed is false when not even one
// name could be given.
struct ListCase {
    const char* what;
    std::string text;
    std::size_t bufferSize;
    bool listed;
    std::string names;
};

// Each one-letter name takes two bytes with its LF. One name therefore needs 2 + 1 = 3 bytes with
// the NUL and both need 5; a size of 4 still gives just "a\n".
const std::string kAB = "[a]\r\nk=v\r\n[a End]\r\n[b]\r\n[b End]\r\n";

// The scan stops at the first bracketed name that has no end line and does not skip it. In "[a] [a
// End] [b] [c] [c End]" it gives "a" and never reaches the complete section c, and a stray "[x]"
// ahead of everything leaves the list empty. After a complete section the scan goes on behind its
// end line, so "[1]" inside the body of a is not taken for a name.
const ListCase kListCases[] = {
    {"both names", kAB, 100, true, "a\nb\n"},
    {"room for one name", kAB, 4, true, "a\n"},
    {"exactly one name, its LF and the NUL", kAB, 3, true, "a\n"},
    {"no room for the first name", kAB, 2, false, ""},
    {"exactly both names", kAB, 5, true, "a\nb\n"},
    {"no '[' at all", "plain text\r\n", 100, false, ""},
    {"first name without end line", "[a]\r\nk=v\r\n", 100, false, ""},
    {"stops at a name without end line", "[a]\r\n[a End]\r\n[b]\r\n[c]\r\n[c End]\r\n", 100, true,
     "a\n"},
    {"end lines need CR LF", "[a]\n[a End]\n", 100, false, ""},
    {"a stray bracket in free text comes first", "see [x]\r\n[a]\r\n[a End]\r\n", 100, false, ""},
    {"brackets inside a listed section are skipped",
     "[a]\r\nv=[1]\r\n[a End]\r\n[b]\r\n[b End]\r\n", 100, true, "a\nb\n"},
    {"a long name is listed whole",
     "[" + std::string(40, 'n') + "]\r\n[" + std::string(40, 'n') + " End]\r\n", 100, true,
     std::string(40, 'n') + "\n"},
};

class ListSections : public testing::TestWithParam<ListCase> {};

TEST_P(ListSections, ListsCompleteSectionsThatFit) {
    const ListCase& c = GetParam();
    // Starts with old content to show that listSections clears the names also when it returns
    // false.
    std::string names = "stale";
    EXPECT_EQ(acqmeta::listSections(c.text, c.bufferSize, names), c.listed) << c.what;
    EXPECT_EQ(names, c.names) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, ListSections, testing::ValuesIn(kListCases));

} // namespace section_text_test
