// The slide-ID editor's rules and its change of a generated assay database,
// judged by the sqlite3 shell on the file the engine works on.
#include "core/db/db_error.h"
#include "core/id_codes/slide_id_edit.h"
#include "core/id_codes/slide_ids.h"
#include "records_fixture.h"

#include <gtest/gtest.h>

namespace slideidstest {

using namespace slidebank::id_codes;
using Names = std::vector<std::string>;

// A slide or dose column beats a sample column even when the sample column stands earlier, and an
// exact name is needed, so slidenames matches nothing. The slide field is the column's name
// without its ending, in the same case: DOSENAMES gives DOSE. Just the slide columns bring a
// replicate field, spelled in the case of the column.
TEST(SlideIds, NamingKeyIsTheFirstColumnInTableOrder) {
    const struct {
        Names fields;
        const char* names;
        const char* slide;
        const char* replicate;
    } cases[] = {
        {{"Session_ID", "Samplenames", "Slidenames"}, "Slidenames", "Slide", "Replicate"},
        {{"Samplenames", "SAMPLENAMES"}, "Samplenames", "Sample", ""},
        {{"DOSENAMES", "SLIDENAMES"}, "DOSENAMES", "DOSE", ""},
        {{"SAMPLENAMES", "SLIDENAMES"}, "SLIDENAMES", "SLIDE", "REPLICATE"},
        {{"SAMPLENAMES"}, "SAMPLENAMES", "SAMPLE", ""},
        {{"slidenames"}, "", "", ""},
    };
    for (const auto& c : cases) {
        const auto key = ChooseNamingKey(c.fields);
        // An empty names entry marks a case where no key is expected. The loop moves on before the
        // key is dereferenced.
        if (*c.names == '\0') {
            EXPECT_FALSE(key) << "exact names only";
            continue;
        }
        ASSERT_TRUE(key) << c.names;
        EXPECT_EQ(key->namesColumn, c.names);
        EXPECT_EQ(key->slideField, c.slide);
        EXPECT_EQ(key->replicateField, c.replicate);
    }
}

// Entries are compared as pairs, not as joined text. Six notes give five entries: {a, 1} falls
// into entry 0, and {A_1, no replicate} stays apart from {A, 1}, although both read as A_1 on
// screen.
TEST(SlideIds, ListKeepsPairsDistinctWithoutCase) {
    SlideIdList ids(true);
    for (const SlideId& id : std::vector<SlideId>{
             {"A", "1"}, {"a", "1"}, {"A", "2"}, {"A_1", ""}, {"B", "1"}, {"A", "1_"}})
        ids.Note(id);
    ASSERT_EQ(ids.Size(), 5u) << "a_1 is A_1; A_1 with no replicate and A with 1_ are their own";
    EXPECT_EQ(ids.Find({"a", "1"}), 0);
    EXPECT_EQ(ids.Find({"A_1", ""}), 2);
    EXPECT_EQ(ids.Find({"A", "1_"}), 4);
    EXPECT_EQ(ids.Find({"C", "1"}), -1);
    // The first spelling noted is the one shown, here A and not a.
    EXPECT_EQ(ids.Line(0), "A_1  -  Unchanged");
    // Change takes the position in the list and leaves the old ID in place, so the line shows old
    // and new side by side.
    ids.Change(0, {"C", "x_y"});
    EXPECT_EQ(ids.Line(0), "A_1  -  C_x_y");
    // Slides: C (new), A, A_1, B, A; distinct without case in first order.
    EXPECT_EQ(ids.NewNames(), "C;A;A_1;B");

    // A list made with false has no replicate part, so its lines carry the bare name with no
    // underscore added.
    SlideIdList samples(false);
    samples.Note({"s1", ""});
    samples.Note({"S1", ""});
    samples.Change(0, {"T9", ""});
    EXPECT_EQ(samples.Size(), 1u);
    EXPECT_EQ(samples.Line(0), "s1  -  T9");
}

// a_1=C_1 is dropped as a repeat of A_1=C_1, whose spelling came first. A_1=C_1 stands before
// A_10=D_1 although '=' (61) has a higher character code than '0' (48), so a plain byte sort of
// the whole notes would fail here.
TEST(SlideIds, ChangeNotesSortedWithoutCaseAndDuplicates) {
    ChangeNotes notes;
    for (const char* note : {"b_1=C_1", "A_1=C_1", "a_1=C_1", "A_10=D_1", "A_2=C_2"})
        notes.Add(note);
    EXPECT_EQ(notes.Action(), "EDITING SLIDE_IDS - A_1=C_1;A_10=D_1;A_2=C_2;b_1=C_1");
    EXPECT_EQ(ChangeNotes().Action(), "EDITING SLIDE_IDS - ");
}

// An empty result means the ID is accepted. With both parts blank the slide is reported first, and
// a blank replicate is refused just where the layout has replicates.
TEST(SlideIds, UpdateRefusals) {
    EXPECT_EQ(UpdateIdRefusal("", "", true), kBlankSlideId);
    EXPECT_EQ(UpdateIdRefusal("", "1", true), kBlankSlideId);
    EXPECT_EQ(UpdateIdRefusal("A", "", true), kBlankReplicateId);
    EXPECT_EQ(UpdateIdRefusal("A", "", false), "");
    EXPECT_EQ(UpdateIdRefusal("A", "1", true), "");
    EXPECT_EQ(NotACodedNameQuestion("Q7"), "The slide 'Q7' was not in the original list of  slide "
                                           "IDs.  Are you sure this is correct?");
}

// Slides A and B with replicates 1 and 2 in the mixed-case layout.
class SlideIdDatabase : public testing::Test {
protected:
    static slidebank::sample::SampleOptions Options() {
        slidebank::sample::SampleOptions o;
        o.doses = {"Negative Control", "EMS 100 mg/kg"};
        return o;
    }
    // The extra SQL comes last, so a derived fixture can build on slides already named A and B.
    explicit SlideIdDatabase(const std::string& extra = "")
        : s(Options(), "UPDATE DATA SET Slide = 'A' WHERE Slide = 'S01';"
                       "UPDATE DATA SET Slide = 'B' WHERE Slide = 'S02';"
                       "UPDATE SETUP SET Slidenames = 'A;B';" +
                           extra) {}

    // The source is looked up again at each call, so a test that alters the tables in between gets
    // the layout as it then stands.
    SlideIdSource Source() { return FindSlideIdSource(s.db, "DATA", "SETUP"); }
    SlideIdList Gather() { return GatherSlideIds(*s.db.EngineDatabase(), Source()); }
    // Runs the change with a fixed user and time, so the session row it adds can be compared as
    // text. The result is the new list of names. A progress vector, if given, collects the
    // reported values in order.
    std::string Apply(const SlideIdList& ids, std::vector<int>* progress = nullptr) {
        SlideIdChange change;
        change.user = "LAB\\tester";
        change.now = recordstest::When();
        if (progress)
            change.progress = [progress](int p) { progress->push_back(p); };
        return ApplySlideIdChanges(s.db, Source(), ids, change);
    }
    // Slide, replicate and the row keys of each ID, as the shell sees them.
    std::string Rows() {
        return s.Sql("SELECT Slide, Replicate, group_concat(ID) FROM (SELECT * FROM DATA ORDER BY "
                     "ID) GROUP BY Slide, Replicate ORDER BY Slide, Replicate;");
    }
    // The inner query sorts the IDs, so the same set of rows gives the same text. Tests take this
    // text before a change and compare it afterwards to prove that the very same records moved to
    // the new ID.
    std::string Keys(const std::string& where) {
        return s.Sql("SELECT group_concat(ID) FROM (SELECT ID FROM DATA WHERE " + where +
                     " ORDER BY ID);");
    }

    recordstest::OpenSample s;
};

// Later tests rely on this order when they pass positions to Change: 0 is A_1, 1 is A_2 and 3 is
// B_2.
TEST_F(SlideIdDatabase, FourEntriesInFirstSeenOrder) {
    const SlideIdList ids = Gather();
    ASSERT_EQ(ids.Size(), 4u);
    EXPECT_TRUE(ids.HasReplicate());
    Names lines;
    for (std::size_t i = 0; i < ids.Size(); ++i)
        lines.push_back(ids.Line(i));
    EXPECT_EQ(lines, (Names{"A_1  -  Unchanged", "A_2  -  Unchanged", "B_1  -  Unchanged",
                            "B_2  -  Unchanged"}));
}

TEST_F(SlideIdDatabase, ChangeRewritesOnlyItsRowsNamesAndSession) {
    const std::string a1 = Keys("Slide = 'A' AND Replicate = '1'");
    const std::string others = Keys("NOT (Slide = 'A' AND Replicate = '1')");
    const std::string checksums = s.Sql("SELECT group_concat(CHECKSUM) FROM DATA;");
    const std::string setupRows = s.Sql("SELECT count(*) FROM SETUP;");
    SlideIdList ids = Gather();
    // Slide A lives on through A_2, so the names list gains C in front and keeps A: C;A;B.
    ids.Change(0, {"C", "1"});
    std::vector<int> progress;
    EXPECT_EQ(Apply(ids, &progress), "C;A;B");

    EXPECT_EQ(Keys("Slide = 'C' AND Replicate = '1'"), a1);
    EXPECT_EQ(Keys("Slide <> 'C'"), others);
    EXPECT_EQ(s.Sql("SELECT count(*) FROM DATA WHERE Slide = 'A' AND Replicate = '1';"), "0\n");
    EXPECT_EQ(s.Sql("SELECT group_concat(CHECKSUM) FROM DATA;"), checksums)
        << "record checksums are left as they were";
    // The change appends one session row to SETUP. std::stoi stops at the newline that ends the
    // shell's output.
    EXPECT_EQ(s.Sql("SELECT count(*) FROM SETUP;"),
              std::to_string(std::stoi(setupRows) + 1) + "\n");
    EXPECT_EQ(s.Sql("SELECT Session_Action, UserName FROM SETUP ORDER BY rowid DESC LIMIT 1;"),
              "EDITING SLIDE_IDS - A_1=C_1|LAB\\tester\n");
    // OFFSET 1 steps over the appended session row to the one that was last before the change.
    // That row holds the rewritten names list.
    EXPECT_EQ(s.Sql("SELECT Slidenames FROM SETUP ORDER BY rowid DESC LIMIT 1 OFFSET 1;"),
              "C;A;B\n");
    EXPECT_TRUE(s.db.Modified);
    ASSERT_FALSE(progress.empty());
    // Progress starts at 0, may repeat but not fall, and stays below 100.
    EXPECT_EQ(progress.front(), 0);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_LE(progress.back(), 99);
}

TEST_F(SlideIdDatabase, IdsDifferingInCaseAreOneEntry) {
    slidebank::db::Connection& c = *s.db.EngineDatabase();
    // Rows of A_1 with an even ID become a_1, so the table holds both spellings of one ID. The
    // lower() in the next query collects both halves, and the change must reach them together.
    c.Exec("UPDATE DATA SET Slide = 'a' WHERE Slide = 'A' AND Replicate = '1' AND ID % 2 = 0");
    const std::string a1 = Keys("lower(Slide) = 'a' AND Replicate = '1'");
    SlideIdList ids = Gather();
    ASSERT_EQ(ids.Size(), 4u);
    ids.Change(std::size_t(ids.Find({"a", "1"})), {"D", "1"});
    EXPECT_EQ(Apply(ids), "D;A;B");
    EXPECT_EQ(Keys("Slide = 'D'"), a1);
    EXPECT_EQ(s.Sql("SELECT Session_Action FROM SETUP ORDER BY rowid DESC LIMIT 1;"),
              "EDITING SLIDE_IDS - A_1=D_1\n")
        << "a_1=D_1 and A_1=D_1 are one note";
}

TEST_F(SlideIdDatabase, ReplicateHoldingUnderscoreIsWrittenAsTyped) {
    const std::string a1 = Keys("Slide = 'A' AND Replicate = '1'");
    SlideIdList ids = Gather();
    // The new ID reads A_x_y once joined. Were it split again at its last underscore, the slide
    // would become A_x and the replicate y.
    ids.Change(0, {"A", "x_y"});
    EXPECT_EQ(Apply(ids), "A;B");
    EXPECT_EQ(Keys("Slide = 'A' AND Replicate = 'x_y'"), a1);
    // In LIKE the underscore stands for one arbitrary character, so this counts slides that start
    // with A and go on. Plain A does not match.
    EXPECT_EQ(s.Sql("SELECT count(*) FROM DATA WHERE Slide LIKE 'A_%';"), "0\n");
    EXPECT_EQ(s.Sql("SELECT Session_Action FROM SETUP ORDER BY rowid DESC LIMIT 1;"),
              "EDITING SLIDE_IDS - A_1=A_x_y\n");
}

TEST_F(SlideIdDatabase, FailureHalfWayLeavesTheDatabaseUnchanged) {
    // The engine refuses the first row of B_2, after every row of A_1 was
    // written.
    const std::string failing = Keys("Slide = 'B' AND Replicate = '2'");
    dbtest::RunTriggers(*s.db.EngineDatabase());
    // ABORT undoes just the statement that fails and keeps earlier ones in the same transaction.
    // The rows of A_1 therefore return to their old values only if the change itself rolls back.
    // The text before the first comma is the lowest ID of B_2.
    s.db.EngineDatabase()->Exec(
        "CREATE TRIGGER injected_failure BEFORE UPDATE ON DATA WHEN OLD.ID = " +
        failing.substr(0, failing.find(',')) + " BEGIN SELECT RAISE(ABORT, 'disk gone'); END");
    // Taken after the trigger exists, because a dump lists a table's triggers too and the two
    // dumps must differ in nothing but data.
    const std::string before = s.Sql(".dump DATA SETUP");
    SlideIdList ids = Gather();
    ids.Change(0, {"C", "1"});
    ids.Change(3, {"E", "2"});
    EXPECT_THROW(Apply(ids), std::exception);
    EXPECT_EQ(s.Sql(".dump DATA SETUP"), before);
    EXPECT_FALSE(s.db.Modified);
}

class SampleNamesDatabase : public SlideIdDatabase {
protected:
    // With Slidenames gone, the key falls back to Samplenames, which has the single field Sample.
    // That field is filled with joined IDs such as A_1.
    SampleNamesDatabase()
        : SlideIdDatabase("ALTER TABLE SETUP DROP COLUMN Slidenames;"
                          "ALTER TABLE DATA ADD COLUMN Sample TEXT(255);"
                          "UPDATE DATA SET Sample = Slide || '_' || Replicate;"
                          "UPDATE SETUP SET Samplenames = 'A_1;A_2;B_1;B_2';") {}
};

// An underscore in a sample name is plain text: A_2 becomes Z_9 as a whole, and the names list
// keeps its position, giving A_1;Z_9;B_1;B_2.
TEST_F(SampleNamesDatabase, NoReplicateAndNoSplit) {
    const std::string a2 = Keys("Sample = 'A_2'");
    SlideIdList ids = Gather();
    EXPECT_FALSE(ids.HasReplicate());
    ASSERT_EQ(ids.Size(), 4u);
    EXPECT_EQ(ids.Line(1), "A_2  -  Unchanged");
    ids.Change(1, {"Z_9", ""});
    EXPECT_EQ(Apply(ids), "A_1;Z_9;B_1;B_2");
    EXPECT_EQ(Keys("Sample = 'Z_9'"), a2);
    EXPECT_EQ(s.Sql("SELECT Samplenames FROM SETUP ORDER BY rowid DESC LIMIT 1 OFFSET 1;"),
              "A_1;Z_9;B_1;B_2\n");
}

class BrokenLayoutDatabase : public SlideIdDatabase {
protected:
    BrokenLayoutDatabase()
        : SlideIdDatabase("ALTER TABLE DATA RENAME COLUMN Slide TO Slide_Old;") {}
};

// Two refusals are checked in turn. At first SETUP still lists Slidenames while DATA has lost the
// Slide field it points to. Then both lists are dropped, so no naming column is left.
TEST_F(BrokenLayoutDatabase, MissingFieldsAreRefused) {
    EXPECT_THROW(Source(), slidebank::db::DbError);
    s.db.EngineDatabase()->Exec("ALTER TABLE SETUP DROP COLUMN Slidenames;"
                                "ALTER TABLE SETUP DROP COLUMN Samplenames;");
    // EXPECT_THROW cannot compare the message, hence the try block. ADD_FAILURE is reached only
    // when nothing was thrown.
    try {
        Source();
        ADD_FAILURE() << "no naming column";
    } catch (const slidebank::db::DbError& e) {
        EXPECT_STREQ(e.what(), "The table 'SETUP' has no list of slide names.");
    }
}

} // namespace slideidstest
