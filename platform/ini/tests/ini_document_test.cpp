/*
 * Tests IniDocument on strings alone, with no file involved: parsing, lookups without regard to
 * case, edits, and writing back the text. Two checks guard lookups after edits: one compares the
 * edited document with a fresh parse of the expected text, the other compares answers with
 * FirstMatch, a plain line-by-line search that serves as the reference. The tests share only the
 * kSession sample, which none of them changes.
 */
#include "platform/ini/ini_document.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace ini_document_test {

using platform::IniDocument;
using platform::LineEnding;

// Has the awkward cases in one place: comments of both kinds, spaces around an equals sign, a
// value holding a semicolon and outer blanks, and a line that is no entry.
const char* const kSession = "; written by hand\r\n"
                             "[Files]\r\n"
                             "Save Directory=/data/assays\r\n"
                             "\r\n"
                             "[Print Setup]\r\n"
                             "Columns=3\r\n"
                             "Rows = 4\r\n"
                             "# kept comment\r\n"
                             "\r\n"
                             "[Vendor Extra]\r\n"
                             "Opaque=  a;b,c  \r\n"
                             "not an entry\r\n";

// Case-blind matching must not turn into loose matching: Print is no match for Print Setup, and a
// key found in one section does not answer for another.
TEST(IniDocument, LooksUpSectionsAndKeysWhateverTheirCase) {
    auto doc = IniDocument::Parse(kSession);
    struct Case {
        const char* section;
        const char* key;
        const char* expected; // null: missing
    };
    const Case cases[] = {
        {"Files", "Save Directory", "/data/assays"},
        {"FILES", "save directory", "/data/assays"},
        {"files", "SAVE DIRECTORY", "/data/assays"},
        {"print setup", "ROWS", "4"},
        {"Vendor Extra", "opaque", "a;b,c  "}, // leading blanks go, trailing stay
        {"Files", "Columns", nullptr},         // key of another section
        {"Print", "Rows", nullptr},
        {"Vendor Extra", "not an entry", nullptr},
    };
    for (const auto& c : cases) {
        auto v = doc.Value(c.section, c.key);
        if (c.expected)
            EXPECT_EQ(v, std::string(c.expected)) << c.section << "/" << c.key;
        else
            EXPECT_FALSE(v) << c.section << "/" << c.key;
    }
    EXPECT_TRUE(doc.HasSection("VENDOR extra"));
    // Names come back in file order and in the file's own spelling, not the caller's.
    EXPECT_EQ(doc.Sections(), (std::vector<std::string>{"Files", "Print Setup", "Vendor Extra"}));
    EXPECT_EQ(doc.Keys("PRINT SETUP"), (std::vector<std::string>{"Columns", "Rows"}));
}

// Both line endings are tried, along with comments and blank lines, which must survive the trip
// unchanged.
TEST(IniDocument, AnUntouchedDocumentIsWrittenBackByteForByte) {
    EXPECT_EQ(IniDocument::Parse(kSession).Serialize(), kSession);
    std::string lf = "[a]\nk=v\n\n; c\n";
    EXPECT_EQ(IniDocument::Parse(lf).Serialize(), lf);
}

// The edits build on each other and are checked once at the end. Lines no edit names, down to the
// blanks around Opaque's value, must come out as they went in.
TEST(IniDocument, EditsTouchOnlyTheirOwnLines) {
    auto doc = IniDocument::Parse(kSession);
    doc.SetValue("print setup", "COLUMNS", "5");  // the stored spelling of the key stays
    doc.SetValue("Files", "Last", "x.qdb");       // after the last entry, before the blank
    doc.SetValue("Most Recent", "1", "/a/b.qdb"); // a new section at the end
    doc.DeleteKey("PRINT SETUP", "rows");
    EXPECT_EQ(doc.Serialize(), "; written by hand\r\n"
                               "[Files]\r\n"
                               "Save Directory=/data/assays\r\n"
                               "Last=x.qdb\r\n"
                               "\r\n"
                               "[Print Setup]\r\n"
                               "Columns=5\r\n"
                               "# kept comment\r\n"
                               "\r\n"
                               "[Vendor Extra]\r\n"
                               "Opaque=  a;b,c  \r\n"
                               "not an entry\r\n"
                               "\r\n"
                               "[Most Recent]\r\n"
                               "1=/a/b.qdb\r\n");
}

// The two parts [A] and [a] go together, headers included. The second call returns false, which
// callers use to skip a save.
TEST(IniDocument, EraseSectionRemovesEveryPartAndNothingElse) {
    auto doc = IniDocument::Parse("[A]\nx=1\n[b]\ny=2\n[a]\nz=3\n");
    EXPECT_TRUE(doc.EraseSection("a"));
    EXPECT_FALSE(doc.EraseSection("a"));
    EXPECT_EQ(doc.Serialize(), "[b]\ny=2\n");
}

// Parts of a repeated section are read as one, in file order, so the later k is hidden and j is
// found in the second part.
TEST(IniDocument, ARepeatedSectionIsOneSectionAndTheFirstKeyWins) {
    auto doc = IniDocument::Parse("[S]\nk=first\n[T]\n[s]\nk=second\nj=3\n");
    EXPECT_EQ(doc.Value("S", "k"), "first");
    EXPECT_EQ(doc.Value("S", "j"), "3");
    EXPECT_EQ(doc.Keys("s"), (std::vector<std::string>{"k", "j"}));
    EXPECT_EQ(doc.Sections(), (std::vector<std::string>{"S", "T"}));
    EXPECT_TRUE(doc.HasKeys("s"));
    EXPECT_FALSE(doc.HasKeys("T"));
    EXPECT_FALSE(doc.HasKeys("U"));
    // The first part holds only a comment, so the answer must come from the second.
    EXPECT_TRUE(IniDocument::Parse("[E]\n; c\n[F]\n[e]\nk=1\n").HasKeys("E"));
    // A new key joins the first part, after its last entry.
    doc.SetValue("s", "new", "n");
    EXPECT_EQ(doc.Serialize(), "[S]\nk=first\nnew=n\n[T]\n[s]\nk=second\nj=3\n");
    EXPECT_TRUE(doc.DeleteKey("S", "K"));
    // Deleting takes the hidden k=second as well; were it left, it would now surface as the value.
    EXPECT_FALSE(doc.Value("S", "k"));
}

TEST(IniDocument, TakesTheLineEndingFromTheFirstLineBreak) {
    EXPECT_EQ(IniDocument::Parse("[a]\r\nk=v\r\n").lineEnding(), LineEnding::CrLf);
    EXPECT_EQ(IniDocument::Parse("[a]\nk=v\n").lineEnding(), LineEnding::Lf);
    // With no line break to go by, the argument decides, and CRLF is the default.
    EXPECT_EQ(IniDocument::Parse("[a]", LineEnding::Lf).lineEnding(), LineEnding::Lf);
    EXPECT_EQ(IniDocument::Parse("").lineEnding(), LineEnding::CrLf);
    // A value never carries the CR of its line.
    EXPECT_EQ(IniDocument::Parse("[a]\r\nk=v\r\n").Value("a", "k"), "v");
}

// Written as they are, these would read back as something else: key k=1 with value v becomes key k
// with value 1=v.
TEST(IniDocument, RefusesNamesAndValuesThatWouldForgeLines) {
    IniDocument doc;
    EXPECT_THROW(doc.SetValue("S", "k", "v\r\n[Injected]"), std::invalid_argument);
    EXPECT_THROW(doc.SetValue("S", "k=1", "v"), std::invalid_argument);
    EXPECT_THROW(doc.SetValue("S", "  ", "v"), std::invalid_argument);
    EXPECT_THROW(doc.SetValue("S]x", "k", "v"), std::invalid_argument);
    // A refused call leaves nothing behind, not even the new section's header.
    EXPECT_TRUE(doc.empty());
}

TEST(IniDocument, EditsAfterEditsLandWhereAFreshReadWouldPutThem) {
    // Each step against the text a fresh parse of the previous result gives:
    // the index kept across edits must agree with one built from scratch.
    auto doc = IniDocument::Parse("[A]\nx=1\ny=2\n; note\n\n[B]\nz=3\n[a]\ny=late\n");
    // Captureless lambdas convert to this plain function pointer. Steps run on one document, so
    // each expected text includes the effect of the steps before it.
    struct Step {
        void (*edit)(IniDocument&);
        const char* expected;
    };
    const Step steps[] = {
        {[](IniDocument& d) { d.DeleteKey("a", "Y"); }, // the first part's last entry, both parts
         "[A]\nx=1\n; note\n\n[B]\nz=3\n[a]\n"},
        {[](IniDocument& d) { d.SetValue("A", "w", "4"); }, // after x, before the comment
         "[A]\nx=1\nw=4\n; note\n\n[B]\nz=3\n[a]\n"},
        {[](IniDocument& d) { d.DeleteKey("A", "x"); }, "[A]\nw=4\n; note\n\n[B]\nz=3\n[a]\n"},
        {[](IniDocument& d) { d.DeleteKey("A", "w"); }, "[A]\n; note\n\n[B]\nz=3\n[a]\n"},
        {[](IniDocument& d) { d.SetValue("A", "v", "5"); }, // straight after the header
         "[A]\nv=5\n; note\n\n[B]\nz=3\n[a]\n"},
        {[](IniDocument& d) { d.EraseSection("b"); }, "[A]\nv=5\n; note\n\n[a]\n"},
        {[](IniDocument& d) { d.SetValue("B", "z", "6"); },
         "[A]\nv=5\n; note\n\n[a]\n\n[B]\nz=6\n"},
        {[](IniDocument& d) { d.SetValue("b", "Z", "7"); },
         "[A]\nv=5\n; note\n\n[a]\n\n[B]\nz=7\n"},
    };
    for (const auto& step : steps) {
        step.edit(doc);
        // Stops at the first wrong text, since the later steps build on it.
        ASSERT_EQ(doc.Serialize(), step.expected);
        const auto fresh = IniDocument::Parse(step.expected);
        for (const char* section : {"a", "b"}) {
            EXPECT_EQ(doc.Entries(section), fresh.Entries(section)) << step.expected;
            EXPECT_EQ(doc.HasSection(section), fresh.HasSection(section)) << step.expected;
        }
        EXPECT_EQ(doc.Sections(), fresh.Sections());
    }
}

TEST(IniDocument, ACopyIsIndependentOfItsOriginal) {
    const auto original = IniDocument::Parse("[S]\nk=1\n");
    IniDocument copy = original;
    copy.SetValue("S", "k", "2");
    copy.SetValue("S", "j", "3");
    IniDocument assigned;
    assigned = copy;
    // Erasing the source after the assignment shows that assigned keeps text and lookups of its
    // own.
    copy.EraseSection("S");
    EXPECT_EQ(original.Serialize(), "[S]\nk=1\n");
    EXPECT_EQ(assigned.Serialize(), "[S]\nk=2\nj=3\n");
    EXPECT_EQ(assigned.Value("s", "J"), "3");
    EXPECT_EQ(copy.Serialize(), "");
}

// The first entry of the key in the section, found by reading the text line
// by line: what every lookup must answer, whatever came before it.
std::optional<std::string> FirstMatch(std::string_view text, std::string_view section,
                                      std::string_view key) {
    bool inSection = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        // npos means the last line has no break; the text is then used up, which ends the loop.
        text.remove_prefix(end == text.npos ? text.size() : end + 1);
        while (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        const auto body = platform::TrimBlanks(raw);
        if (!body.empty() && body.front() == '[') {
            // For "[ A ]" the closing bracket is at 4, so three characters are taken and trimmed
            // to A. Without a closing bracket the count runs past the end and the rest of the line
            // is the name.
            const auto name = platform::TrimBlanks(body.substr(1, body.find(']') - 1));
            inSection = platform::EqualsNoCase(name, section);
            continue;
        }
        // Searched in raw, not in the trimmed body, because trailing blanks belong to the value.
        const auto eq = raw.find('=');
        if (!inSection || body.empty() || body.front() == ';' || body.front() == '#' ||
            eq == raw.npos || !platform::EqualsNoCase(platform::TrimBlanks(raw.substr(0, eq)), key))
            continue;
        auto value = raw.substr(eq + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        return std::string(value);
    }
    return std::nullopt;
}

TEST(IniDocument, LookupsAnswerTheFirstMatchInAnyOrderAndAcrossEdits) {
    // Sections long enough that neighbouring lookups may be far apart, a
    // section in two parts, keys repeated in other spellings (the first
    // wins), keys shared between sections, entries before any section and
    // numbered sections whose names differ only at the end.
    std::string text = "orphan=0\n";
    for (const char* section : {"A", "B", "a", "Ratio : 1", "Ratio : 2"}) {
        text += std::string("[") + section + "]\n";
        for (int k = 0; k < 40; ++k) {
            text += "k" + std::to_string(k) + "=" + section + std::to_string(k) + "\n";
            // Adds K2 after k3, K9 after k10 and so on, a second spelling that the earlier line
            // must hide.
            if (k % 7 == 3)
                text += "K" + std::to_string(k - 1) + " = shadowed\n; note\n";
        }
        text += "only" + std::string(section) + "=x\n\n";
    }
    auto doc = IniDocument::Parse(text);

    std::vector<std::pair<std::string, std::string>> queries;
    // Seven sections by 44 keys make 308 queries. Many should miss: c and the empty name are no
    // sections, " a" keeps its blank, and K40 and K41 are past the last key.
    for (const char* section : {"a", "B", "c", "", " a", "ratio : 1", "Ratio : 2"})
        for (int k = -1; k <= 42; ++k)
            queries.emplace_back(section, k < 0    ? "orphan"
                                          : k > 41 ? "onlyA"
                                                   : "K" + std::to_string(k));
    std::vector<std::vector<std::size_t>> orders(5, std::vector<std::size_t>(queries.size()));
    for (std::size_t i = 0; i < queries.size(); ++i) {
        orders[0][i] = i;                        // file order
        orders[1][i] = queries.size() - 1 - i;   // reverse
        orders[2][i] = i / 3;                    // each key asked again
        orders[3][i] = (i * 7) % queries.size(); // strides
    }
    std::iota(orders[4].begin(), orders[4].end(), 0);
    // A fixed seed, so a failure can be repeated.
    std::shuffle(orders[4].begin(), orders[4].end(), std::mt19937(7));

    const auto check = [&](const char* state) {
        // Taken afresh for each check, so the reference reads the edited text, not the original.
        const std::string now = doc.Serialize();
        for (const auto& order : orders)
            for (std::size_t q : order) {
                const auto& [section, key] = queries[q];
                // ASSERT leaves only this lambda; the test goes on to the next edit and check.
                ASSERT_EQ(doc.Value(section, key), FirstMatch(now, section, key))
                    << state << ": [" << section << "] " << key;
            }
    };
    check("as read");
    // Each edit comes straight after lookups that left the hint on the line
    // it touches or on one it frees.
    doc.Value("A", "k5");
    doc.SetValue("a", "K5", "changed");
    check("changed in place");
    doc.Value("A", "k2");
    doc.DeleteKey("A", "k2");
    doc.SetValue("B", "k2", "moved"); // takes a freed line
    // K41 missed until now; from here on it must be found in A.
    doc.SetValue("A", "k41", "new");
    check("deleted and added");
    doc.Value("B", "k20");
    doc.EraseSection("b");
    check("section erased");
    doc.SetValue("b", "k20", "back");
    // Parsing again replaces the index carried through the edits with one built from scratch.
    doc = IniDocument::Parse(doc.Serialize());
    check("read again");
}

} // namespace ini_document_test
