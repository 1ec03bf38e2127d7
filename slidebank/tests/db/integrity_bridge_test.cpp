// The engine layer together with the signature utility and the record
// checksum routines: signed samples verify, a modified database is written
// back with a valid trailer, checksums are judged over imported and
// generated tables.
#include "core/db/integrity_bridge.h"
#include "db_test_support.h"
#include "platform/codepage.h"

#include <gtest/gtest.h>

using namespace slidebank;
using namespace slidebank::db;
using dbtest::MakeSample;
using dbtest::Sqlite3;

namespace integrity_bridge_test {

// The callback discards both strings it is given, so the tests judge by return values alone.
TCryptUtility MakeCrypt() {
    return TCryptUtility(TCryptUtility::kContainerName, TCryptUtility::kProviderName,
                         TCryptUtility::kProviderType, 0,
                         [](const std::string&, const std::string&) {});
}

// A signed sample is edited through the engine and must verify again afterwards; a single changed
// bit must then make it fail.
TEST(IntegrityBridge, WrittenBackDatabaseCarriesAValidTrailer) {
    testsupport::TempDir dir;
    TCryptUtility crypt = MakeCrypt();
    CryptFileSigner signer(crypt);
    const auto path = MakeSample(dir, "v_DECODED.qdb", {}, &signer);
    ASSERT_TRUE(crypt.VerifyFile(path));
    {
        // There is no explicit close: the destructor at the end of this block writes the file back
        // and signs it, so the block has to end before the file is verified.
        DatabaseComp db({&signer, nullptr, nullptr});
        ASSERT_EQ(db.OpenDatabase(path.string(), "morsand", false), 1);
        db.UpdateRecord("SETUP", {"Study_ID"}, -1, {"re-signed"});
        db.SetModified();
    }
    EXPECT_TRUE(crypt.VerifyFile(path));
    EXPECT_EQ(Sqlite3(path, "select Study_ID from SETUP order by rowid desc limit 1"),
              "re-signed\n");
    std::string bytes = testsupport::readFile(path);
    // XOR with 1 flips the lowest bit, so the byte is certain to change whatever it held. Without
    // this step, a VerifyFile that accepted everything would pass the test.
    bytes[200] = static_cast<char>(bytes[200] ^ 1);
    testsupport::writeFile(path, bytes);
    EXPECT_FALSE(crypt.VerifyFile(path));
}

// Each case gives a fixture, the expected verdict and the exact list of failing tables. The last
// one must pass with an empty list, because the checksums are judged over record values and not
// over the raw bytes of the file.
TEST(IntegrityBridge, RecordChecksumsOverEngineTables) {
    struct Case {
        const char* fixture;
        bool ok;
        std::vector<std::string> failed;
    } cases[] = {{"jet/assay_small.qdb", true, {}},
                 {"jet/assay_blinded.qdb", true, {}},
                 {"jet/assay_small_tampered.qdb", false, {"DATA"}},
                 {"jet/assay_small_tampered_freespace.qdb", true, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        DatabaseComp db;
        ASSERT_EQ(db.OpenDatabase(testsupport::testData(c.fixture).string(), "morsand", true), 1);
        DatabaseChecksumSource source(db);
        DataHashAlgorithm hash;
        const auto result = VerifyRecordChecksums(source, hash, nullptr);
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.failedTables, c.failed);
    }
}

TEST(IntegrityBridge, ChecksumsOfAChangedRecordAreRewrittenByIdentity) {
    testsupport::TempDir dir;
    DatabaseComp db;
    ASSERT_EQ(db.OpenDatabase(MakeSample(dir, "c.qdb").string(), "morsand", false), 1);
    DatabaseChecksumSource source(db);
    DataHashAlgorithm hash;
    ASSERT_TRUE(VerifyRecordChecksums(source, hash, nullptr).ok);
    // This edit leaves the stored checksum as it was, so DATA is the one table reported until the
    // checksums are rewritten.
    db.UpdateRecord("DATA", {"Notes"}, 3, {"edited"});
    EXPECT_EQ(VerifyRecordChecksums(source, hash, nullptr).failedTables,
              std::vector<std::string>{"DATA"});
    // The rewrite is committed as one unit. If the assertion fails, the test returns before
    // Commit.
    Transaction t(*db.EngineDatabase());
    ASSERT_TRUE(UpdateRecordChecksums(source, hash, nullptr).ok);
    t.Commit();
    EXPECT_TRUE(VerifyRecordChecksums(source, hash, nullptr).ok);

    DatabaseComp readOnly;
    ASSERT_EQ(readOnly.OpenDatabase(MakeSample(dir, "r.qdb").string(), "morsand", true), 1);
    DatabaseChecksumSource roSource(readOnly);
    // The table is unedited, but a rewrite has to store its results, so it must report failure on
    // a database opened read-only.
    EXPECT_FALSE(UpdateRecordChecksums(roSource, hash, nullptr).ok);
}

// The texts and cells a checksum walk reads straight from the engine give
// the texts of the values it would build, for every field type and storage class.
TEST(IntegrityBridge, RecordTextsEqualTheTextsOfTheValues) {
    testsupport::TempDir dir;
    const auto file = dir / "types.db";
    {
        Connection c(file, Connection::Mode::Create);
        c.Exec("CREATE TABLE T (b BIT, y BYTE, s SMALLINT, i INTEGER, c CURRENCY, f SINGLE, "
               "d DOUBLE, n NUMERIC, t DATETIME, x TEXT(64), m MEMO, g GUID, o BLOB, v VARBINARY)");
        // The first row holds values near the limits, among them the largest 64-bit integer, the
        // smallest positive double and a blob with a zero byte. The second puts values in columns
        // of another type, and 9007199254740993 is 2^53 + 1, which a double cannot hold. The third
        // is all NULL, and the fourth mixes in empty strings, blobs and exponents.
        const char* rows[] = {
            "1, 255, -32768, 9223372036854775807, 12.3456, 0.1, 4.94065645841247e-324, 1e300, "
            "'2007-03-05 14:02:09', 'µm €', 'memo', '{A-B}', x'00FF41', x'80'",
            "0, 2.5, '12a', -9.87654321E15, 7, -0.0, 9007199254740993, '1.5', 'not a date', 42, "
            "3.25, 7, 'text in a blob', 12",
            "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL",
            "-5, '', 1e-300, 1e15, x'41', 1e-5, 123456789012345678, -1, '2024-02-29T23:59:59', "
            "x'C3A9', '', '', '', ''",
        };
        for (const char* r : rows)
            c.Exec(std::string("INSERT INTO T VALUES (") + r + ")");
    }
    Connection c(file, Connection::Mode::ReadOnly);
    Table t(c, "T");
    t.Open();
    TableChecksumSource source(t);
    const std::vector<std::string> fields = {"b", "y", "s", "i", "c", "f", "d",
                                             "n", "t", "x", "m", "g", "o", "v"};
    for (char sep : {'.', ','}) {
        std::vector<std::vector<std::string>> fromValues, fromTexts;
        // The texts built from Variants are the reference that every other way of reading is
        // compared with, once for each separator.
        ASSERT_TRUE(source.ForEachRecord(fields, [&](std::int64_t, const std::vector<Variant>& v) {
            fromValues.emplace_back();
            for (const auto& value : v)
                fromValues.back().push_back(VariantToText(value, sep));
            return true;
        }));
        ASSERT_TRUE(source.ForEachRecordTexts(
            fields, sep, [&](std::int64_t, const std::string_view* texts) {
                // The callback gets a bare pointer to one view per field, so the count comes from
                // fields; the texts are copied into strings to outlive the call.
                fromTexts.emplace_back(texts, texts + fields.size());
                return true;
            }));
        EXPECT_EQ(fromTexts, fromValues);
        // The cells the verify hands to its workers, from the engine and
        // from the values (the walk of tables without an engine of their own).
        const auto cellTexts = [&](bool engine) {
            std::vector<std::vector<std::string>> texts;
            const auto visit = [&](std::int64_t, const ValueCell* cells) {
                texts.emplace_back();
                for (std::size_t i = 0; i < fields.size(); ++i) {
                    // The characters may lie in this local buffer, so they are copied into a
                    // string before it goes out of scope.
                    char buffer[kValueCharsMax];
                    texts.back().emplace_back(CellChars(cells[i], sep, buffer));
                }
                return true;
            };
            // Naming ChecksumTable in the call bypasses virtual dispatch and runs the base class
            // version on the same table, so both implementations are compared on identical data.
            EXPECT_TRUE(engine ? source.ForEachRecordCells(fields, visit)
                               : source.ChecksumTable::ForEachRecordCells(fields, visit));
            return texts;
        };
        EXPECT_EQ(cellTexts(true), fromValues);
        EXPECT_EQ(cellTexts(false), fromValues);
        // Each record's digest bytes as the runs of a verify read them, the
        // last field standing for the stored checksum: written straight
        // from the engine, and joined from the texts.
        std::vector<std::string> joined;
        for (const auto& row : fromValues) {
            std::string bytes;
            // Of the 14 fields, the first 13 are joined with nothing between them, and the last is
            // kept apart as the stored checksum. Digest bytes are in code page 1252, so 'µm €'
            // shrinks from 7 UTF-8 bytes to 4, while the stored text stays unconverted.
            for (std::size_t i = 0; i + 1 < row.size(); ++i)
                bytes += platform::Utf8ToCp1252(row[i]);
            joined.push_back(bytes + "|" + row.back());
        }
        const auto runBytes = [&](bool engine) {
            std::vector<std::string> records;
            const auto keep = [&](std::int64_t, std::string_view bytes, std::string_view stored) {
                records.push_back(std::string(bytes) + "|" + std::string(stored));
                return true;
            };
            // Records are collected run after run, so the comparison also fails if a run is out of
            // order or if a record is lost or repeated where two runs meet.
            for (auto& run : source.SplitIntoRuns(fields, 2))
                EXPECT_TRUE(engine ? run->ForEachRecordBytes(fields.size() - 1, sep, keep)
                                   : run->ChecksumTable::Run::ForEachRecordBytes(fields.size() - 1,
                                                                                 sep, keep));
            return records;
        };
        EXPECT_EQ(runBytes(true), joined);
        EXPECT_EQ(runBytes(false), joined);
        // Without this count, walks that all delivered nothing would compare as equal.
        ASSERT_EQ(fromValues.size(), 4u);
        EXPECT_EQ(fromValues[0][8], "2007-03-05 14:02:09");
    }
}

// A long table is verified in runs, each read through a connection of its
// own: together the runs give the one walk's records in order (with a
// filter too), a change at either edge of a run is found, and inside a
// transaction, whose change the other connections cannot see yet, the one
// walk finds it.
TEST(IntegrityBridge, LongTablesAreVerifiedInRuns) {
    testsupport::TempDir dir;
    sample::SampleOptions options;
    // Equal limits fix the cell count at 300, and they also keep MakeSample from replacing the
    // default range with its small one of 5 to 8.
    options.minCells = options.maxCells = 300;
    DatabaseComp db;
    ASSERT_EQ(
        db.OpenDatabase(MakeSample(dir, "long_DECODED.qdb", options).string(), "morsand", false),
        1);
    Table* data = db.FindOpenTable("DATA");
    ASSERT_NE(data, nullptr);
    const int n = data->RecordCount();
    ASSERT_GE(n, 1024);

    const std::vector<std::string> fields = {"ID", "Name", "Tail_DNA"};
    // One run means the plain walk, which is the reference; otherwise the rows of the parts are
    // strung together in order. The rowid leads each row, so records with equal field texts still
    // count as different.
    const auto rowsOf = [&](ChecksumTable& source, std::size_t runs) {
        std::vector<std::string> rows;
        const auto keep = [&](std::int64_t id, const std::string_view* texts) {
            rows.push_back(std::to_string(id) + "|" + std::string(texts[0]) + "|" +
                           std::string(texts[1]) + "|" + std::string(texts[2]));
            return true;
        };
        if (runs == 1) {
            EXPECT_TRUE(source.ForEachRecordTexts(fields, '.', keep));
            return rows;
        }
        auto parts = source.SplitIntoRuns(fields, runs);
        EXPECT_EQ(parts.size(), runs);
        for (auto& part : parts)
            EXPECT_TRUE(part->ForEachRecordTexts('.', keep));
        return rows;
    };
    TableChecksumSource whole(*data);
    const auto filtered =
        db.OpenOwnTable("DATA", RowFilter::NotEqualOrNull("Name", Variant("Cell 002")));
    TableChecksumSource some(*filtered);
    // Unequal shares are worth trying as well: 1024 rows in 7 runs would be 146 each with 2 left
    // over.
    for (std::size_t runs : {2, 3, 7}) {
        EXPECT_EQ(rowsOf(whole, runs), rowsOf(whole, 1)) << runs;
        EXPECT_EQ(rowsOf(some, runs), rowsOf(some, 1)) << runs;
    }
    // The filter must really drop rows, or the filtered comparison would only repeat the
    // unfiltered one.
    EXPECT_LT(rowsOf(some, 1).size(), std::size_t(n));

    DatabaseChecksumSource source(db);
    DataHashAlgorithm hash;
    ASSERT_TRUE(VerifyRecordChecksums(source, hash, nullptr).ok);
    Connection& engine = *db.EngineDatabase();
    // The statement must change exactly one row. A failed assertion in here leaves only the
    // lambda, not the test.
    const auto setNotes = [&](std::int64_t rowid, const Variant& notes) {
        auto st = engine.Prepare("UPDATE DATA SET Notes = ? WHERE rowid = ?");
        st.BindAll({notes, Variant(rowid)});
        ASSERT_EQ(st.Execute(), 1);
    };
    // These are the first and last records, both sides of the middle where two runs would meet,
    // and the start of the second third. With n = 1200 they are 0, 599, 600, 400 and 1199.
    for (int position : {0, n / 2 - 1, n / 2, n / 3, n - 1}) {
        const std::int64_t rowid = data->RowidAt(position);
        auto read = engine.Prepare("SELECT Notes FROM DATA WHERE rowid = ?");
        read.Bind(1, Variant(rowid));
        ASSERT_TRUE(read.Step());
        // The original text is kept and put back after the check, so each pass has just one bad
        // record and a failure belongs to the position printed with it.
        const Variant notes = read.Column(0);
        setNotes(rowid, Variant("edited"));
        EXPECT_EQ(VerifyRecordChecksums(source, hash, nullptr).failedTables,
                  std::vector<std::string>{"DATA"})
            << position;
        setNotes(rowid, notes);
    }
    ASSERT_TRUE(VerifyRecordChecksums(source, hash, nullptr).ok);
    {
        Transaction t(engine);
        setNotes(data->RowidAt(n / 2), Variant("edited"));
        // An empty result means the table cannot be split now, which leaves the single walk over
        // the connection that holds the uncommitted change.
        EXPECT_TRUE(whole.SplitIntoRuns(fields, 2).empty());
        EXPECT_FALSE(VerifyRecordChecksums(source, hash, nullptr).ok);
    }
    // The block ended without Commit, so the edit was rolled back and the checksums match again.
    EXPECT_TRUE(VerifyRecordChecksums(source, hash, nullptr).ok);
}

} // namespace integrity_bridge_test
