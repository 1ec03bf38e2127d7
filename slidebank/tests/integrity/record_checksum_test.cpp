/*
 * Checks the record checksums of slidebank tables: how the values of a record turn into bytes, how
 * those bytes are digested with MD5, and how whole tables and databases are verified and updated.
 * The tests hand MemoryTable and MemoryDatabase to the real checking code, so no table files are
 * needed, and switches on the table make writes, walks or runs fail on demand. Expected checksums
 * come either from fixed fixture strings or from Md5Text, which digests bytes spelled out by the
 * test. The later tests cover the ways of checking a long table: one walk, a walk limited to one
 * processor, and runs walked side by side. Records keep their values in the order of the field
 * list with the checksum last, and the fixtures depend on that order.
 */
#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "core/integrity/batch_checker.h"
#include "core/integrity/md5_lanes.h"
#include "core/integrity/record_checksums.h"
#include "core/integrity/record_text.h"
#include "core/integrity/run_verifier.h"
#include "integrity_test_util.h"
#include "platform/codepage.h"
#include "testsupport/first_processors.h"
#include "textfile/format_settings.h"

using namespace slidebank;
using integrity_test::Hex;
using integrity_test::Md5;

namespace record_checksum_test {

// The cast matters because std::toupper is undefined for negative values, which a plain char can
// hold for bytes above 0x7F.
std::string Upper(std::string s) {
    for (auto& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Gives the checksum in its stored form, 32 upper-case hex digits. The bytes are digested as
// passed, so a caller with text outside ASCII has to spell it in Windows-1252, not in UTF-8.
std::string Md5Text(const std::string& bytes) {
    auto d = Md5(bytes);
    return Upper(Hex(std::string(d.begin(), d.end())));
}

// A table held in memory: named fields, records with an identity each.
class MemoryTable : public ChecksumTable {
public:
    // The values stand in the order of the table's field names. The id is separate from them and
    // need not equal the first value.
    struct Record {
        std::int64_t id;
        std::vector<Variant> values;
    };
    MemoryTable(std::vector<std::string> fields, std::vector<Record> records)
        : fields_(std::move(fields)), records_(std::move(records)) {}

    bool HasField(const std::string& name) const override { return Index(name) >= 0; }
    std::int64_t RecordCount() override { return std::int64_t(records_.size()); }
    // Hands over the values in the order the caller lists the fields, not in table order. A field
    // the table lacks makes at() throw, since Index gives -1 and the cast turns that into a huge
    // position. A visitor that stops early does not count as a failed walk, so the result is still
    // true.
    bool ForEachRecord(const std::vector<std::string>& fields, const Visitor& visit) override {
        for (const auto& r : records_) {
            std::vector<Variant> values;
            for (const auto& f : fields)
                values.push_back(r.values.at(std::size_t(Index(f))));
            if (!visit(r.id, values))
                break;
        }
        return true;
    }
    // Finds the record by its id, not by its position, and returns false for an unknown id. Only
    // writes that took place are counted in `writes`, so a test can prove that nothing was
    // touched.
    bool WriteField(std::int64_t id, const std::string& field, const std::string& text) override {
        if (failWrites)
            return false;
        for (auto& r : records_)
            if (r.id == id) {
                r.values.at(std::size_t(Index(field))) = Variant(text);
                ++writes;
                return true;
            }
        return false;
    }

    // Takes the position of the record, unlike WriteField, and gives a reference, so tests can
    // alter a value or a stored checksum in place.
    Variant& At(std::size_t record, const std::string& field) {
        return records_.at(record).values.at(std::size_t(Index(field)));
    }

    // Runs over slices of the records, when `splits` is set; the run
    // numbered `failingRun` fails its walk, `shortRun` leaves its last
    // record out.
    std::vector<std::unique_ptr<Run>> SplitIntoRuns(const std::vector<std::string>& fields,
                                                    std::size_t runs) override {
        std::vector<std::unique_ptr<Run>> out;
        // An empty list means the table cannot be split; the caller then has to walk it as a
        // whole.
        if (!splits)
            return out;
        // Set only when the table really is split, so a test can read from it whether the runs
        // were used and how many there were.
        runsMade = runs;
        for (std::size_t k = 0; k < runs; ++k) {
            // The end of one run is computed like the start of the next, so the runs leave no gap
            // and no overlap even when the division has a remainder. 2000 records in 3 runs give 0
            // to 665, 666 to 1332 and 1333 to 1999.
            const std::size_t from = records_.size() * k / runs;
            std::size_t to = records_.size() * (k + 1) / runs;
            // The test for an empty run keeps `to` from dropping below `from`. At 0 it would wrap
            // round to the largest size_t and the run would read past the records.
            if (int(k) == shortRun && to > from)
                --to;
            out.push_back(
                std::make_unique<MemoryRun>(*this, fields, from, to, int(k) == failingRun));
        }
        return out;
    }

    // Makes WriteField refuse before it looks for the record.
    bool failWrites = false;
    int writes = 0;
    bool splits = false;
    // Run numbers start at 0, so -1 here and in shortRun matches no run and leaves all of them
    // whole.
    int failingRun = -1;
    int shortRun = -1;
    std::size_t runsMade = 0;

private:
    // Walks the records from `from_` up to but not including `to_`. It refers to the table instead
    // of copying it, so the table must outlive its runs and its records must not change while they
    // are walked.
    class MemoryRun : public Run {
    public:
        MemoryRun(const MemoryTable& table, std::vector<std::string> fields, std::size_t from,
                  std::size_t to, bool fails)
            : table_(table), fields_(std::move(fields)), from_(from), to_(to), fails_(fails) {}
        // Passes texts instead of Variants. The strings are reused from record to record, so the
        // views given to the visitor hold only until it returns.
        bool ForEachRecordTexts(char decimalSeparator, const TextsVisitor& visit) override {
            // Fails before the first record is shown, so the visitor sees nothing that differs and
            // the return value is the only sign of the failure.
            if (fails_)
                return false;
            std::vector<std::string> texts(fields_.size());
            std::vector<std::string_view> views(fields_.size());
            for (std::size_t r = from_; r < to_; ++r) {
                for (std::size_t i = 0; i < fields_.size(); ++i) {
                    texts[i] = VariantToText(
                        table_.records_[r].values.at(std::size_t(table_.Index(fields_[i]))),
                        decimalSeparator);
                    // The view is taken after the assignment and anew for each record, because
                    // assigning to the string may move its characters to another place.
                    views[i] = texts[i];
                }
                if (!visit(table_.records_[r].id, views.data()))
                    break;
            }
            return true;
        }

    private:
        const MemoryTable& table_;
        std::vector<std::string> fields_;
        std::size_t from_, to_;
        bool fails_;
    };

    // Compares names exactly, case included, and gives -1 for an unknown one. HasField tests for
    // that; the other callers let at() throw on it.
    int Index(const std::string& name) const {
        for (std::size_t i = 0; i < fields_.size(); ++i)
            if (fields_[i] == name)
                return int(i);
        return -1;
    }
    std::vector<std::string> fields_;
    std::vector<Record> records_;
};

// Gives out pointers into its map. They stay valid while other tables are added or erased, and end
// when their own table is erased.
class MemoryDatabase : public ChecksumDatabase {
public:
    // An unknown name gives a null pointer, which is how the tests present a missing table.
    ChecksumTable* FindOpenTable(const std::string& name) override {
        auto it = tables.find(name);
        return it == tables.end() ? nullptr : &it->second;
    }
    std::map<std::string, MemoryTable> tables;
};

// Fields and values of the first DATA record of the assay_small fixture.
std::vector<Variant> DataRecordOne() {
    // The order is that of kDataChecksumFields: 8 values here, 35 measurements and 2 closing texts
    // make 45. The nulls must stay in place, since TableOf matches values to fields by position
    // alone.
    std::vector<Variant> v = {std::int64_t(1), std::int64_t(1), Variant(), std::int64_t(0),
                              Variant(),       "Cell 001",      "S01",     "1"};
    // The measurements are stored as doubles, so the fixture checksum also depends on how a double
    // is turned back into text. One digit more or less in any of them would give another checksum.
    for (const char* d : {"764.65395",
                          "98.0608595294413",
                          "1.93914047055866",
                          "0.222222222222222",
                          "0.125074560351034",
                          "0.314766379595286",
                          "6.45",
                          "140",
                          "95.2263329706202",
                          "40.0044134236868",
                          "35.475",
                          "15.3717148337291",
                          "9925665.92850346",
                          "0.2413",
                          "0.420098224679398",
                          "175026",
                          "140",
                          "107.94465408805",
                          "25.453210087569",
                          "29.025",
                          "15.0569484541338",
                          "9036967.854375",
                          "-0.329",
                          "0.235798709094078",
                          "171632",
                          "10",
                          "13.6854838709677",
                          "4.58826978073274",
                          "6.45",
                          "31.2892113754787",
                          "11766.57375",
                          "0.8152",
                          "0.335265440666388",
                          "3394",
                          "0.645"})
        v.emplace_back(std::stod(d));
    v.emplace_back("µm");
    v.emplace_back("25,27,30,41,53,61,73,84,95,104,113,123,129,128,138,130,121,113,102,91,81,66,"
                   "57,43,37,30,24,21,17,15,15,13");
    return v;
}

const char* kUser = "CYTOLAB\\mkowalski";

// Any number but 1 gives the second record. Both hold ten values, with nulls filling up the
// second, so that the checksum TableOf appends lands in the CHECKSUM field for both.
std::vector<Variant> SetupRecord(int which) {
    if (which == 1)
        return {std::int64_t(1),
                kUser,
                "SCORING",
                Variant(),
                DateTime{2024, 3, 11, 9, 14, 5, 0},
                DateTime{2024, 3, 11, 11, 52, 40, 0},
                "ST-2024-017",
                "Alkaline comet assay pH>13, 20 min unwinding, 20 min electrophoresis 0.7 V/cm, "
                "SYBR Gold",
                "Liver",
                "S01;S02;S03;S04"};
    return {std::int64_t(2), kUser,     "DECODING", Variant(), DateTime{2024, 3, 12, 14, 3, 30, 0},
            Variant(),       Variant(), Variant(),  Variant(), Variant()};
}

std::vector<Variant> DataAuditRecord() {
    return {std::int64_t(38), std::int64_t(1), "Cell Deleted", "Hedgehog"};
}

// The tabs and the CR LF pairs belong to the text and are digested with it, so changing the line
// ends would change the checksum.
std::vector<Variant> SystemAuditRecord() {
    return {std::int64_t(2),
            "Decoded by:\tCYTOLAB\\mkowalski\r\nDate:\t2024-03-12\r\nTime:\t14:03:27\r\n",
            Variant(), Variant(), Variant()};
}

// A table with the listed fields, a CHECKSUM field and these records, each
// stored with the given checksum.
MemoryTable TableOf(std::string_view fieldList,
                    std::vector<std::pair<std::vector<Variant>, std::string>> rows) {
    // The checksum field goes last, and below the checksum is appended last to the values, so the
    // two line up.
    auto fields = SplitFieldList(fieldList);
    fields.emplace_back(kChecksumFieldName);
    std::vector<MemoryTable::Record> records;
    // Ids count from 1 whatever the first value is: the DATA_AUDIT fixture record starts with 38
    // but gets id 1.
    std::int64_t id = 1;
    for (auto& [values, checksum] : rows) {
        values.emplace_back(checksum);
        records.push_back({id++, values});
    }
    return MemoryTable(fields, records);
}

// Builds new tables on each call, so a test may change, erase or replace them without affecting
// another one.
MemoryDatabase FixtureDatabase() {
    MemoryDatabase db;
    db.tables.emplace("DATA", TableOf(kDataChecksumFields,
                                      {{DataRecordOne(), "64D0A6665F96426354514120D61BA69C"}}));
    db.tables.emplace("SETUP", TableOf(kSetupChecksumFields,
                                       {{SetupRecord(1), "7652942067723E0983DCE20667463233"},
                                        {SetupRecord(2), "16BB89484C8830D33638DECCD3866CF8"}}));
    db.tables.emplace("DATA_AUDIT",
                      TableOf(kDataAuditChecksumFields,
                              {{DataAuditRecord(), "B91C28E05E9D9162EA7D26006FE3082F"}}));
    db.tables.emplace("SYSTEM_AUDIT",
                      TableOf(kSystemAuditChecksumFields,
                              {{SystemAuditRecord(), "6BB184650DAC851A875F02C4D0308F2F"}}));
    return db;
}

// Records the calls instead of showing them. Caption and message are joined with "|", so one
// comparison covers both.
struct ProgressLog : ChecksumProgress {
    void Display(const std::string& caption, const std::string& message) override {
        shown.push_back(caption + "|" + message);
    }
    void SetPosition(int p) override { positions.push_back(p); }
    std::vector<std::string> shown;
    std::vector<int> positions;
};

// Pins the digests to fixed strings, so a change in number, date or text formatting shows up here
// even if computing and verifying still agree with each other. The last case digests the bytes
// "11A", because the null adds nothing.
TEST(RecordChecksum, FixtureRecordsGiveTheirStoredChecksums) {
    struct Case {
        const char* name;
        std::vector<Variant> values;
        const char* checksum;
    } cases[] = {
        {"DATA 1", DataRecordOne(), "64D0A6665F96426354514120D61BA69C"},
        {"SETUP 1", SetupRecord(1), "7652942067723E0983DCE20667463233"},
        {"SETUP 2", SetupRecord(2), "16BB89484C8830D33638DECCD3866CF8"},
        {"DATA_AUDIT 1", DataAuditRecord(), "B91C28E05E9D9162EA7D26006FE3082F"},
        {"SYSTEM_AUDIT 2", SystemAuditRecord(), "6BB184650DAC851A875F02C4D0308F2F"},
        {"1, 1, A, null",
         {std::int64_t(1), std::int64_t(1), "A", Variant()},
         "4031D16F69847588E8C8CB7950A72A47"},
    };
    // One hash object serves all cases, so a case would also fail if anything were left over from
    // the one before.
    DataHashAlgorithm hash;
    for (const auto& c : cases)
        EXPECT_EQ(RecordChecksum(hash, c.values), c.checksum) << c.name;
    // Guards the fixture itself: with a value too many or too few, the later values would belong
    // to the wrong fields.
    EXPECT_EQ(SplitFieldList(kDataChecksumFields).size(), 45u);
    EXPECT_EQ(DataRecordOne().size(), 45u);
}

TEST(RecordChecksum, TextsEnterAsWindows1252BytesWithNothingBetween) {
    DataHashAlgorithm hash;
    EXPECT_EQ(RecordChecksum(hash, {DateTime{2007, 3, 5, 14, 2, 9, 0}, Variant()}),
              Md5Text("2007-03-05 14:02:09"));
    // In UTF-8 the micro sign takes two bytes and the euro sign three; the digest must see one
    // byte for each, 0xB5 and 0x80.
    EXPECT_EQ(RecordChecksum(hash, {"5 µm", Variant(), "€"}), Md5Text("5 \xB5m\x80"));
    EXPECT_EQ(hash.HashStrings({""}), Md5Text(""));
    EXPECT_EQ(hash.HashStrings({"ab", "c"}), hash.HashStrings({"abc"}));
}

// A record's bytes built cell by cell: numbers written in place, texts
// converted, the same converted text repeated or alternating with others,
// and records longer than the buffer has grown to so far.
TEST(RecordChecksum, RecordTextJoinsTheBytesTheDigestTakes) {
    using Kind = ValueCell::Kind;
    const auto integer = [](std::int64_t v) { return ValueCell{Kind::Integer, v, 0, {}}; };
    const auto real = [](double v) { return ValueCell{Kind::Float, 0, v, {}}; };
    // The cell holds a view, so the text it is made from has to outlive it. Literals and longText
    // do.
    const auto text = [](std::string_view t) { return ValueCell{Kind::Text, 0, 0, t}; };
    const std::string longText(5000, 'x');
    struct Case {
        const char* name;
        std::vector<ValueCell> cells;
        char separator;
        // In the first case -12, 0.1, "Cell 001", an empty text and 1e20 join to "-120.1Cell
        // 0011E20", the exponent written with a capital E and no plus sign. One literal below is
        // broken after \x80 because the hex escape would otherwise take the following "a" as
        // another digit.
        std::string bytes;
    } cases[] = {
        {"numbers and ASCII",
         {integer(-12), real(0.1), text("Cell 001"), text(""), real(1e20)},
         '.',
         "-120.1Cell 0011E20"},
        {"decimal comma", {real(-2.5), integer(7)}, ',', "-2,57"},
        {"one converted text twice",
         {text("µm"), text("5 µm"), text("µm")},
         '.',
         "\xB5m5 \xB5m\xB5m"},
        {"converted texts alternating",
         {text("€"), text("µm"), text("€"), text("a"), text("µm")},
         '.',
         "\x80\xB5m\x80"
         "a\xB5m"},
        {"longer than any record before",
         {text(longText), real(1.5), text(longText)},
         '.',
         longText + "1.5" + longText},
        {"nothing", {}, '.', ""},
    };
    RecordText record; // one for every case, as a walk keeps it
    for (const auto& c : cases) {
        // Without this the bytes of the previous case would stay in front. The last case has no
        // cells at all and follows a record of 10003 bytes, so it shows that clearing leaves
        // nothing behind.
        record.Clear();
        for (const auto& cell : c.cells)
            record.Append(cell, c.separator);
        EXPECT_EQ(record.Bytes(), c.bytes) << c.name;
    }
}

// The digest context is kept from record to record: a digest started and
// dropped, or ended, leaves nothing in the next one.
TEST(RecordChecksum, EveryDigestStartsFromNothing) {
    DataHashAlgorithm hash;
    // Exactly 32 digits with no closing zero, which is why the strings below are built with an
    // explicit length.
    char checksum[32];
    ASSERT_TRUE(hash.AddText("abc"));
    // "abc" is still pending here, yet the result must be the digest of "x" alone, not of "abcx".
    ASSERT_TRUE(hash.DigestBytes("x", checksum));
    EXPECT_EQ(std::string(checksum, 32), Md5Text("x"));
    ASSERT_TRUE(hash.DigestBytes("", checksum));
    EXPECT_EQ(std::string(checksum, 32), Md5Text(""));
    // Drops a digest that was started but not ended. If "ab" survived, the next line would get the
    // digest of "abc".
    ASSERT_TRUE(hash.AddText("ab"));
    hash.DestroyHash();
    EXPECT_EQ(hash.HashStrings({"c"}), Md5Text("c"));
    DataHashAlgorithm noProvider(DataHashAlgorithm::Unavailable{});
    // Without a provider the call reports failure, and the buffer must not be taken for a
    // checksum.
    EXPECT_FALSE(noProvider.DigestBytes("x", checksum));
}

// Messages of every length about the block edges (55/56 bytes of the last
// block, whole blocks) and longer ones, digested many at a time so that
// lanes finish at different blocks and take the next message, and a few
// at a time with lanes left empty: each digest is the crypto library's.
TEST(RecordChecksum, Md5LanesAgreeWithTheCryptoLibrary) {
    if (!Md5LanesAvailable())
        GTEST_SKIP() << "no vector MD5 on this processor";
    std::vector<std::string> messages;
    // A fixed seed gives the same messages on every run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    for (std::size_t length : {0, 1, 3, 54, 55, 56, 57, 63, 64, 65, 119, 120, 128, 600, 4097})
        for (int copy = 0; copy < 3; ++copy) {
            std::string m(length, '\0');
            for (auto& c : m) {
                seed = seed * 1103515245u + 12345u;
                // Takes the top byte, because the low bits of such a generator repeat after a
                // short period.
                c = char(seed >> 24);
            }
            messages.push_back(m);
        }
    for (std::size_t length = 0; length < 200; ++length)
        messages.push_back(std::string(length, char('a' + length % 26)));
    // The views point into `messages`, which must not grow from here on, since a reallocation
    // would leave them dangling.
    std::vector<std::string_view> views(messages.begin(), messages.end());
    // 15 lengths three times over and 200 more make 245 messages for the full count. The small
    // counts take the messages at the front: 7 means three empty ones, three of one byte and one
    // of three bytes.
    for (std::size_t count : {views.size(), std::size_t(1), std::size_t(7), std::size_t(9)}) {
        std::vector<Md5Bytes> digests(count);
        Md5Lanes(views.data(), count, digests.data());
        for (std::size_t i = 0; i < count; ++i) {
            const auto expected = Md5(messages[i]);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), digests[i].begin()))
                << "count " << count << ", message " << i << " of " << messages[i].size();
        }
    }
}

// Records checked a batch at a time: a differing stored checksum in any
// batch, at its first or last record, fails, and so does one in lower
// case; without a provider only empty stored checksums match.
TEST(RecordChecksum, BatchCheckerFindsADifferenceAnywhere) {
    // The records run from 8 to 157 bytes, so their digests need from one to three MD5 blocks and
    // records of different block counts meet in a batch.
    std::vector<std::string> bytes, stored;
    for (int i = 0; i < 150; ++i) {
        bytes.push_back("record \xB5" + std::string(std::size_t(i), 'x'));
        stored.push_back(Md5Text(bytes.back()));
    }
    // Add stands before `&& ok` so that it still runs after a failure and all records go in. Flush
    // likewise comes first: records may still be waiting for their batch to fill, and a difference
    // among them shows up no earlier than here.
    const auto check = [&](BatchChecker& checker, const std::vector<std::string>& checksums) {
        bool ok = true;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            ok = checker.Add(bytes[i], checksums[i]) && ok;
        return checker.Flush() && ok;
    };
    {
        BatchChecker checker(true);
        EXPECT_TRUE(check(checker, stored));
    }
    // 63 and 64 lie on either side of a multiple of 64, 127 is the last before the next one, and
    // 149 is the very last record, which Flush has to catch if its batch is not full.
    for (std::size_t changed : {0, 63, 64, 127, 149}) {
        for (bool lower : {false, true}) {
            auto copy = stored;
            copy[changed] = Md5Text("other");
            if (lower) {
                copy[changed] = stored[changed];
                for (auto& c : copy[changed])
                    c = char(std::tolower(static_cast<unsigned char>(c)));
            }
            BatchChecker checker(true);
            EXPECT_FALSE(check(checker, copy)) << changed << (lower ? " lower case" : "");
        }
    }
    BatchChecker noProvider(false);
    EXPECT_FALSE(check(noProvider, stored));
    // An empty stored checksum equals the empty result of a missing provider, so these records
    // pass.
    BatchChecker empty(false);
    EXPECT_TRUE(check(empty, std::vector<std::string>(bytes.size())));
}

TEST(RecordChecksum, Utf8ToWindows1252) {
    struct Case {
        const char* utf8;
        const char* cp1252;
    } cases[] = {
        {"plain ASCII\t\r\n", "plain ASCII\t\r\n"},
        {"µm °C ÿ", "\xB5m \xB0"
                    "C \xFF"},
        {"€ „quoted“ – …", "\x80 \x84quoted\x93 \x96 \x85"},
        {"\xC2\x81\xC2\x9D", "\x81\x9D"}, // unassigned bytes stand for themselves
        {"Ā 中 😀", "? ? ?"},              // not in the code page
        {"a\xFF"
         "b\xC3",
         "a?b?"},                // malformed UTF-8
        {"\xE0\x80\x80", "???"}, // overlong form
        {"\xED\xA0\x80", "???"}, // surrogate
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
}

TEST(RecordChecksum, UntouchedDatabaseVerifies) {
    auto db = FixtureDatabase();
    DataHashAlgorithm hash;
    ProgressLog progress;
    auto result = VerifyRecordChecksums(db, hash, &progress);
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.failedTables.empty());
    // One message for each of the four tables. The size is asserted first because the next line
    // reads the first entry.
    ASSERT_EQ(progress.shown.size(), 4u);
    EXPECT_EQ(progress.shown[0], "Database Signature|Calculating record checksums for DATA table.");
}

// Changes one value per case and leaves the rest of the database alone, so the failed list must
// name that table and no other.
TEST(RecordChecksum, ChangesAreFoundInTheirTable) {
    struct Case {
        const char* name;
        const char* table;
        std::size_t record;
        const char* field;
        Variant value;
    } cases[] = {
        {"last shown digit of a measurement", "DATA", 0, "Tail_DNA", 1.93914047055867},
        {"a slide name", "DATA", 0, "Slide", "S02"},
        {"a second of a date", "SETUP", 1, "Start_DateTime", DateTime{2024, 3, 12, 14, 3, 31, 0}},
        {"a memo", "SYSTEM_AUDIT", 0, "QC_Audit", "x"},
        {"an audit reason", "DATA_AUDIT", 0, "Reason", "hedgehog"},
        {"stored in lower case", "DATA_AUDIT", 0, "CHECKSUM", "b91c28e05e9d9162ea7d26006fe3082f"},
        {"stored checksum missing", "SETUP", 0, "CHECKSUM", Variant()},
    };
    DataHashAlgorithm hash;
    for (const auto& c : cases) {
        // A new database for each case keeps the change of one case out of the next.
        auto db = FixtureDatabase();
        auto& table = db.tables.at(c.table);
        table.At(c.record, c.field) = c.value;
        auto result = VerifyRecordChecksums(db, hash, nullptr);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_EQ(result.failedTables, std::vector<std::string>{c.table}) << c.name;
    }
}

TEST(RecordChecksum, TablesThatCannotBeChecked) {
    DataHashAlgorithm hash;
    // Passes although it has none of the data fields: with no records, just the checksum field is
    // needed. The next table lacks that field and fails although it is just as empty.
    MemoryTable emptyWithChecksum({"CHECKSUM"}, {});
    MemoryTable emptyWithoutChecksum({"Cell_ID"}, {});
    // Has a record and a checksum field but not the fourth listed field, so the record's checksum
    // cannot be computed and the table must fail.
    MemoryTable lacksAField({"Cell_ID", "Data_ID", "Action", "CHECKSUM"},
                            {{1, {std::int64_t(1), std::int64_t(1), "A", ""}}});
    EXPECT_TRUE(VerifyTableChecksums(&emptyWithChecksum, "DATA_AUDIT", kDataAuditChecksumFields,
                                     nullptr, hash, kChecksumFieldName));
    EXPECT_FALSE(VerifyTableChecksums(&emptyWithoutChecksum, "DATA_AUDIT", kDataAuditChecksumFields,
                                      nullptr, hash, kChecksumFieldName));
    EXPECT_FALSE(VerifyTableChecksums(&lacksAField, "DATA_AUDIT", kDataAuditChecksumFields, nullptr,
                                      hash, kChecksumFieldName));
    EXPECT_FALSE(VerifyTableChecksums(nullptr, "DATA_AUDIT", kDataAuditChecksumFields, nullptr,
                                      hash, kChecksumFieldName));

    auto db = FixtureDatabase();
    db.tables.erase("SYSTEM_AUDIT");
    EXPECT_EQ(VerifyRecordChecksums(db, hash, nullptr).failedTables,
              std::vector<std::string>{"SYSTEM_AUDIT"});
}

TEST(RecordChecksum, UpdateWritesEachRecordItsOwnChecksum) {
    // Keys out of table order: each checksum must still land on its record.
    auto fields = SplitFieldList(kDataAuditChecksumFields);
    fields.emplace_back("CHECKSUM");
    std::vector<MemoryTable::Record> records;
    // Gives the ids 700, 300 and 1200 to records whose first values are 7, 3 and 12. Since id,
    // position and first value all differ, a checksum written by the wrong one of them would miss
    // its record.
    for (std::int64_t id : {7, 3, 12})
        records.push_back({id * 100, {id, id + 1, "Cell Deleted", Variant(), Variant()}});
    MemoryDatabase db = FixtureDatabase();
    // Spoils the stored checksums first, so that the verification below can pass only if the
    // update rewrote them.
    for (auto& [name, table] : db.tables)
        for (std::size_t r = 0; r < std::size_t(table.RecordCount()); ++r)
            table.At(r, "CHECKSUM") = "stale";
    // Erasing comes first because emplace on a map leaves an entry with the same key as it is.
    db.tables.erase("DATA_AUDIT");
    db.tables.emplace("DATA_AUDIT", MemoryTable(fields, records));

    DataHashAlgorithm hash;
    ProgressLog progress;
    EXPECT_TRUE(UpdateRecordChecksums(db, hash, &progress).ok);
    EXPECT_TRUE(VerifyRecordChecksums(db, hash, nullptr).ok);
    auto& audit = db.tables.at("DATA_AUDIT");
    // Position 1 is the record with id 300 and the values 3 and 4, and its nulls add nothing.
    EXPECT_EQ(VariantToText(audit.At(1, "CHECKSUM")), Md5Text("34Cell Deleted"));
    EXPECT_EQ(VariantToText(db.tables.at("DATA").At(0, "CHECKSUM")),
              "64D0A6665F96426354514120D61BA69C");
    EXPECT_NE(std::find(progress.shown.begin(), progress.shown.end(),
                        "Database Signature|Updating record checksums for SETUP table."),
              progress.shown.end());
}

TEST(RecordChecksum, ProgressMovesAboutAHundredSteps) {
    std::vector<MemoryTable::Record> records;
    for (std::int64_t i = 1; i <= 250; ++i)
        records.push_back({i, {i, i, "A", Variant(), Variant()}});
    auto fields = SplitFieldList(kDataAuditChecksumFields);
    fields.emplace_back("CHECKSUM");
    MemoryTable table(fields, records);
    DataHashAlgorithm hash;
    ProgressLog progress;
    std::vector<RecordChecksumEntry> out;
    ASSERT_TRUE(
        ComputeTableChecksums(table, "DATA_AUDIT", kDataAuditChecksumFields, &progress, hash, out));
    EXPECT_EQ(out.size(), 250u);
    EXPECT_EQ(progress.positions.front(), 0);
    // 250 records at 250 / 100 = 2 per step put the last record, index 249, at step 124. The
    // division rounds down, so the count of steps can pass one hundred.
    EXPECT_EQ(progress.positions.back(), 249 / 2);
}

TEST(RecordChecksum, FailuresLeaveStoredChecksumsAlone) {
    auto db = FixtureDatabase();
    DataHashAlgorithm noProvider(DataHashAlgorithm::Unavailable{});
    // An empty text stands for a checksum that could not be computed. The fixtures store real
    // checksums, so all four tables fail below.
    EXPECT_EQ(RecordChecksum(noProvider, DataAuditRecord()), "");
    EXPECT_EQ(VerifyRecordChecksums(db, noProvider, nullptr).failedTables.size(), 4u);
    EXPECT_FALSE(UpdateRecordChecksums(db, noProvider, nullptr).ok);
    // The failed update must not have written anything, not even an empty checksum, or the good
    // ones would be lost.
    for (auto& [name, table] : db.tables)
        EXPECT_EQ(table.writes, 0) << name;
    DataHashAlgorithm hash;
    EXPECT_TRUE(VerifyRecordChecksums(db, hash, nullptr).ok);

    auto& audit = db.tables.at("DATA_AUDIT");
    // Blocks writes to one table only. The other three are still updated, so the failed list names
    // just this one.
    audit.failWrites = true;
    auto result = UpdateRecordChecksums(db, hash, nullptr);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failedTables, std::vector<std::string>{"DATA_AUDIT"});
}

// Long tables are digested in batches on several threads, or split into
// runs walked at once: a difference in any batch or run, at either edge of
// a run, the first record or the last one fails the table, and the answer
// does not depend on where the difference lies.
TEST(RecordChecksum, LongTablesFailOnAnyChangedRecord) {
    auto fields = SplitFieldList(kDataAuditChecksumFields);
    fields.emplace_back("CHECKSUM");
    std::vector<MemoryTable::Record> records;
    for (std::int64_t i = 1; i <= 2000; ++i) {
        // Every seventh record has a euro sign, three bytes in UTF-8 and one in the digest, so
        // conversion takes part in the long walk too.
        const std::string action = i % 7 ? "Cell Deleted" : "Reason \xE2\x82\xAC";
        const double reason = double(i) / 3.0;
        // The stored checksum is built by hand from the texts of the four values, the action
        // converted to Windows-1252 as the checker must do it.
        records.push_back({i,
                           {i, i * 2, action, reason,
                            Md5Text(std::to_string(i) + std::to_string(i * 2) +
                                    platform::Utf8ToCp1252(action) + FloatToText(reason))}});
    }
    DataHashAlgorithm hash;
    const auto verify = [&](MemoryTable& table, DataHashAlgorithm& h) {
        return VerifyTableChecksums(&table, "DATA_AUDIT", kDataAuditChecksumFields, nullptr, h,
                                    kChecksumFieldName);
    };
    for (bool splits : {false, true}) {
        SCOPED_TRACE(splits ? "runs" : "one walk");
        {
            MemoryTable table(fields, records);
            table.splits = splits;
            EXPECT_TRUE(verify(table, hash));
        }
        // 255 and 256 lie on either side of a multiple of 256. 999 and 1000 meet at the border of
        // two runs, 665 and 666 as well as 1332 and 1333 at the borders of three, and 0 and 1999
        // are the ends of the table.
        for (std::size_t changed :
             {0, 255, 256, 665, 666, 667, 999, 1000, 1332, 1333, 1337, 1999}) {
            auto copy = records;
            // The stored checksum stays as it was, so the record no longer matches. No record
            // holds -1 here already, since the second value is twice a positive number.
            copy[changed].values[1] = std::int64_t(-1);
            MemoryTable table(fields, copy);
            table.splits = splits;
            EXPECT_FALSE(verify(table, hash)) << changed;
        }
        MemoryTable table(fields, records);
        table.splits = splits;
        DataHashAlgorithm noProvider(DataHashAlgorithm::Unavailable{});
        EXPECT_FALSE(verify(table, noProvider));
    }
}

// With one processor the walking thread checks each record itself: a
// changed record anywhere still fails the table, and the same records pass.
TEST(RecordChecksum, OneProcessorChecksEveryRecordOnTheWalk) {
    auto fields = SplitFieldList(kDataAuditChecksumFields);
    fields.emplace_back("CHECKSUM");
    std::vector<MemoryTable::Record> records;
    // With a text that differs in every third record, converted texts both repeat and change
    // during the walk.
    for (std::int64_t i = 1; i <= 700; ++i) {
        const std::string action = i % 3 ? "µm" : "€ " + std::to_string(i);
        records.push_back({i,
                           {i, 0.5 * double(i), action, Variant(),
                            Md5Text(std::to_string(i) + FloatToText(0.5 * double(i)) +
                                    platform::Utf8ToCp1252(action))}});
    }
    // The processors it may use decide how the checksums are checked.
    const testsupport::FirstProcessors one(1);
    if (!one.Limited())
        GTEST_SKIP() << "the processors of this thread cannot be limited";
    DataHashAlgorithm hash;
    const auto verify = [&](std::vector<MemoryTable::Record> rows) {
        MemoryTable table(fields, std::move(rows));
        // The table offers to be split, so the zero runs expected below come from the checker's
        // choice and not from the table refusing.
        table.splits = true;
        const bool ok = VerifyTableChecksums(&table, "DATA_AUDIT", kDataAuditChecksumFields,
                                             nullptr, hash, kChecksumFieldName);
        EXPECT_EQ(table.runsMade, 0u); // one walk: nothing to split for
        return ok;
    };
    EXPECT_TRUE(verify(records));
    for (std::size_t changed : {0, 255, 256, 699}) {
        auto copy = records;
        // All four positions hold "µm" beforehand, as their record numbers 1, 256, 257 and 700 are
        // not multiples of 3, so this changes each of them.
        copy[changed].values[2] = "µm!";
        EXPECT_FALSE(verify(copy)) << changed;
    }
}

// The DATA_AUDIT fields and the checksum field.
std::vector<std::string> AuditFields() {
    auto fields = SplitFieldList(kDataAuditChecksumFields);
    fields.emplace_back("CHECKSUM");
    return fields;
}

// DATA_AUDIT records 1 to n, each with its right checksum.
std::vector<MemoryTable::Record> AuditRecords(std::int64_t n) {
    std::vector<MemoryTable::Record> records;
    // Record 12 digests the bytes "1212A", as its null reason adds nothing.
    for (std::int64_t i = 1; i <= n; ++i)
        records.push_back(
            {i, {i, i, "A", Variant(), Md5Text(std::to_string(i) + std::to_string(i) + "A")}});
    return records;
}

// A run whose walk fails, or that leaves a record out, fails the table
// although every record it did see matches.
TEST(RecordChecksum, RunsThatFailOrFallShortFailTheTable) {
    const auto fields = AuditFields();
    const auto records = AuditRecords(1500);
    DataHashAlgorithm hash;
    MemoryTable whole(fields, records);
    whole.splits = true;
    // Has to come before runsMade is read, because the check itself decides on the number of runs
    // and sets it.
    ASSERT_TRUE(VerifyTableChecksums(&whole, "DATA_AUDIT", kDataAuditChecksumFields, nullptr, hash,
                                     kChecksumFieldName));
    if (whole.runsMade < 2)
        GTEST_SKIP() << "one core: the table is not split";
    // Takes the first and the last run, using the number of runs the checker has just asked for.
    for (int run : {0, int(whole.runsMade) - 1}) {
        MemoryTable failing(fields, records);
        failing.splits = true;
        failing.failingRun = run;
        EXPECT_FALSE(VerifyTableChecksums(&failing, "DATA_AUDIT", kDataAuditChecksumFields, nullptr,
                                          hash, kChecksumFieldName))
            << run;
        MemoryTable shortOne(fields, records);
        shortOne.splits = true;
        // This run reports a good walk and sees only matching records, so the missing record can
        // be noticed only by comparing the number of records seen with the number in the table.
        shortOne.shortRun = run;
        EXPECT_FALSE(VerifyTableChecksums(&shortOne, "DATA_AUDIT", kDataAuditChecksumFields,
                                          nullptr, hash, kChecksumFieldName))
            << run;
    }
    // Progress runs on this thread from 0 to the last step.
    ProgressLog progress;
    ASSERT_TRUE(VerifyTableChecksums(&whole, "DATA_AUDIT", kDataAuditChecksumFields, &progress,
                                     hash, kChecksumFieldName));
    EXPECT_EQ(progress.positions.front(), 0);
    // 1500 / 100 = 15 records a step put the last record, index 1499, at step 99.
    EXPECT_EQ(progress.positions.back(), 1499 / 15);
    // The runs finish in no fixed order, but the position shown must never go back.
    EXPECT_TRUE(std::is_sorted(progress.positions.begin(), progress.positions.end()));

    // A wait window that fails while the runs go on: its exception reaches
    // the caller once the runs have stopped.
    struct FailingProgress : ChecksumProgress {
        void Display(const std::string&, const std::string&) override {}
        void SetPosition(int p) override {
            // Lets position 0 pass, so the exception comes once progress has moved on and not at
            // the very start.
            if (p > 0)
                throw std::runtime_error("wait window gone");
        }
    } failing;
    EXPECT_THROW(VerifyTableChecksums(&whole, "DATA_AUDIT", kDataAuditChecksumFields, &failing,
                                      hash, kChecksumFieldName),
                 std::runtime_error);
}

// More runs than threads: the threads take the runs one after the other
// until none is left, and a change or a failed walk in the last run taken
// is still found.
TEST(RecordChecksum, FewerThreadsThanRunsWalkEveryRun) {
    const auto fields = AuditFields();
    const auto records = AuditRecords(500);
    // The number of fields that go into the checksum. The stored checksum follows them at this
    // index.
    const std::size_t checksummed = fields.size() - 1;
    for (std::size_t threads : {1, 2, 4}) {
        SCOPED_TRACE(threads);
        MemoryTable table(fields, records);
        table.splits = true;
        // Five runs of 100 records each, so even four threads leave a run over. The runs refer to
        // `table`, which is declared before them and so outlives them.
        auto runs = table.SplitIntoRuns(fields, 5);
        const RunsVerdict all = VerifyRuns(runs, checksummed, true, threads, nullptr);
        EXPECT_TRUE(all.walked);
        EXPECT_FALSE(all.differs);
        // The total over all runs shows that none was skipped or walked twice.
        EXPECT_EQ(all.records, 500);

        auto changed = records;
        // Record 499 lies in the fifth run, which covers 400 to 499.
        changed[499].values[1] = std::int64_t(-1);
        MemoryTable last(fields, changed);
        last.splits = true;
        auto lastRuns = last.SplitIntoRuns(fields, 5);
        EXPECT_TRUE(VerifyRuns(lastRuns, checksummed, true, threads, nullptr).differs);

        MemoryTable failing(fields, records);
        failing.splits = true;
        // Run 4 is the last of the five. The walk must be reported as failed even when the other
        // four went well.
        failing.failingRun = 4;
        auto failingRuns = failing.SplitIntoRuns(fields, 5);
        EXPECT_FALSE(VerifyRuns(failingRuns, checksummed, true, threads, nullptr).walked);
    }
}

// Sets the user's separators for one test and puts the old ones back.
class LocaleSeparators {
public:
    // The old settings are saved in the initializer list, before the body replaces them. In the
    // other order the destructor would put the test's own separators back.
    explicit LocaleSeparators(textfile::FormatSettings s)
        : old_(textfile::CurrentFormatSettings()) {
        textfile::SetFormatSettings(s);
    }
    // Runs also when a failed ASSERT leaves the test early, so the changed separators do not reach
    // later tests.
    ~LocaleSeparators() { textfile::SetFormatSettings(old_); }

private:
    textfile::FormatSettings old_;
};

TEST(RecordChecksum, RecordsWrittenUnderTheLocalesSeparatorsVerify) {
    // Its texts under the fixed separators are "3", "1.5" and "2024-03-11 09:14:05". In the local
    // form only the decimal and time separators change; the dashes of the date stay.
    const std::vector<Variant> record = {std::int64_t(3), 1.5, DateTime{2024, 3, 11, 9, 14, 5, 0}};
    const std::string fixed = Md5Text("31.52024-03-11 09:14:05");
    const std::string local = Md5Text("31,52024-03-11 09.14.05");
    const auto table = [&](std::vector<std::string> checksums) {
        std::vector<MemoryTable::Record> records;
        std::int64_t id = 1;
        for (auto& checksum : checksums) {
            auto values = record;
            values.emplace_back(checksum);
            records.push_back({id++, values});
        }
        return MemoryTable({"N", "X", "T", "CHECKSUM"}, records);
    };
    struct Case {
        const char* name;
        // The decimal separator comes first, then the time separator.
        textfile::FormatSettings locale;
        // One checksum per record; all records of a table hold the same values. In the second case
        // "31,5" leaves out the date, so its checksum fits neither form. In the last case the
        // locale equals the fixed form, so the checksum made with commas has nothing to match.
        std::vector<std::string> checksums;
        bool verified;
    } cases[] = {
        {"both separator sets in one table", {',', '.'}, {fixed, local, fixed}, true},
        {"a record that matches neither", {',', '.'}, {fixed, local, Md5Text("31,5")}, false},
        {"only the decimal separator differs",
         {',', ':'},
         {Md5Text("31,52024-03-11 09:14:05")},
         true},
        {"a locale with the fixed separators", {'.', ':'}, {fixed, local}, false},
    };
    DataHashAlgorithm hash;
    for (const auto& c : cases) {
        // Lives for one pass of the loop, so each case starts from the original settings.
        LocaleSeparators separators(c.locale);
        auto t = table(c.checksums);
        EXPECT_EQ(VerifyTableChecksums(&t, "SETUP", "N;X;T", nullptr, hash, kChecksumFieldName),
                  c.verified)
            << c.name;
    }
    // Writing always uses "." and ":".
    LocaleSeparators separators({',', '.'});
    auto t = table({"stale"});
    ASSERT_TRUE(UpdateTableChecksums(&t, "SETUP", "N;X;T", nullptr, hash, kChecksumFieldName));
    // Equal to the fixed form although the locale in force has a decimal comma, so what is written
    // can be verified under any locale.
    EXPECT_EQ(VariantToText(t.At(0, "CHECKSUM")), fixed);
}

} // namespace record_checksum_test
