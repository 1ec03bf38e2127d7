// Access files read through our import agree with mdbtools' own export,
// table by table and value by value, images byte for byte; the database
// password in the header is checked.
#include "core/db/database_comp.h"
#include "core/db/file_kind.h"
#include "db_test_support.h"

#include <gtest/gtest.h>

using namespace slidebank::db;
namespace fs = std::filesystem;

namespace jet_import_oracle_test {

// Compares every table of the Access file with the SQLite file our import
// wrote; prints one line per difference and "tables=N rows=M" at the end.
const char* kCompare = R"PY(
import csv, io, sqlite3, subprocess, sys
mdb, lite = sys.argv[1], sys.argv[2]
csv.field_size_limit(1 << 30)
NULL = '\x1f'
names = [t for t in subprocess.run(['mdb-tables', '-1', mdb], capture_output=True, text=True,
         check=True).stdout.split('\n') if t]
con = sqlite3.connect(lite)
ours = sorted(r[0] for r in con.execute(
    "select name from sqlite_master where type='table' and name not like '\\_\\_%' escape '\\'"))
if sorted(names) != ours:
    print('tables differ', sorted(names), ours)
rows_total = 0
def text(v, decl):
    if v is None:
        return NULL
    d = decl.upper()
    if isinstance(v, bytes):
        return v.hex().upper()
    if d.startswith('CURRENCY'):
        return '%.4f' % v
    if d.startswith('SINGLE'):
        return '%.8g' % v
    if isinstance(v, float):
        return '%.16g' % v
    return str(v)
for t in names:
    out = subprocess.run(['mdb-export', '-0', NULL, '-T', '%Y-%m-%d %H:%M:%S', '-b', 'hex', mdb, t],
                         capture_output=True, check=True).stdout.decode('utf-8')
    rows = list(csv.reader(io.StringIO(out, newline='')))
    header, body = rows[0], rows[1:]
    cols = con.execute('select name, type from pragma_table_info(?) order by cid', (t,)).fetchall()
    if [c[0] for c in cols] != header:
        print('columns differ', t, header, [c[0] for c in cols])
        continue
    q = 'select ' + ','.join('"%s"' % c[0].replace('"', '""') for c in cols) + \
        ' from "%s" order by rowid' % t.replace('"', '""')
    mine = con.execute(q).fetchall()
    if len(mine) != len(body):
        print('row count differs', t, len(body), len(mine))
        continue
    for i, (a, b) in enumerate(zip(body, mine)):
        for j, c in enumerate(cols):
            exp, got = a[j], text(b[j], c[1])
            if exp == '' and got == NULL:
                continue
            if exp != got:
                print('value differs', t, i, c[0], repr(exp[:60]), repr(got[:60]))
    rows_total += len(body)
print('tables=%d rows=%d' % (len(names), rows_total))
)PY";

struct Fixture {
    const char* file;
    const char* password;
    int tables;
    int rows;
};

std::string Compare(const fs::path& mdb, const fs::path& lite) {
    auto r = testsupport::runPython(kCompare, {mdb.string(), lite.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

TEST(JetImport, EveryAssayFixtureEqualsMdbExport) {
    TARVINE_REQUIRE_TOOL("mdb-export");
    TARVINE_REQUIRE_TOOL(testsupport::python());
    const Fixture fixtures[] = {
        {"jet/assay_small.qdb", "morsand", 7, 115},
        {"jet/assay_blinded.qdb", "morsand", 6, 611},
        {"jet/assay_mixedcase.qdb", "morsand", 5, 56},
        {"jet/assay_upper.qdb", "morsand", 4, 66},
        {"jet/plain_copy.mdb", "", 7, 115},
        {"jet/assay_small_tampered_freespace.qdb", "morsand", 7, 115},
    };
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f.file);
        DatabaseComp db;
        ASSERT_EQ(db.OpenDatabase(testsupport::testData(f.file).string(), f.password, false), 1);
        EXPECT_TRUE(db.IsReadOnly()) << "an Access file is never written";
        EXPECT_EQ(static_cast<int>(db.Tables.size()), f.tables);
        const std::string out = Compare(testsupport::testData(f.file), db.WorkingFile());
        EXPECT_EQ(out.find("differ"), std::string::npos) << out;
        EXPECT_NE(
            out.find("tables=" + std::to_string(f.tables) + " rows=" + std::to_string(f.rows)),
            std::string::npos)
            << out;
    }
}

TEST(JetImport, GeneralAccessFilesEqualMdbExport) {
    TARVINE_REQUIRE_TOOL("mdb-export");
    TARVINE_REQUIRE_TOOL(testsupport::python());
    const char* files[] = {
        "mdb/jackcess/V1997/testV1997.mdb",
        "mdb/jackcess/V2000/test2V2000.mdb",
        "mdb/jackcess/V2003/testUnicodeCompV2003.mdb",
        "mdb/jackcess/V1997/overflowTestV1997.mdb",
        "mdb/mdbtestdata/DateTestDatabase.mdb",
        "mdb/mdb-reader/V2000_no-password.mdb",
        "mdb/jackcess/V2000/fixedNumericTestV2000.mdb",
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const auto path = testsupport::testData(file);
        if (!fs::exists(path))
            continue;
        DatabaseComp db;
        ASSERT_EQ(db.OpenDatabase(path.string(), "", true), 1);
        const std::string out = Compare(path, db.WorkingFile());
        EXPECT_EQ(out.find("differ"), std::string::npos) << out;
        EXPECT_NE(out.find("rows="), std::string::npos) << out;
        EXPECT_EQ(out.find("rows=0"), std::string::npos) << out;
    }
}

TEST(JetImport, DoublesKeepEveryBitAndChecksumsVerify) {
    DatabaseComp db;
    ASSERT_EQ(
        db.OpenDatabase(testsupport::testData("jet/assay_small.qdb").string(), "morsand", true), 1);
    Table* data = db.FindTable("DATA");
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->Locate("ID", slidebank::Variant(2)));
    // libmdb's own text of this value is 13.70963911688025 (16 digits).
    EXPECT_EQ(data->FieldValue("Comet_Dist_Mom").get<double>(), 13.709639116880247);
    EXPECT_EQ(data->FieldText("Comet_Dist_Mom"), "13.7096391168802");

    // Every stored record checksum matches the texts of the imported values.
    int rows = 0, good = 0;
    data->ForEachRow([&](const std::vector<slidebank::Variant>& row) {
        std::string text;
        for (int i = 0; i < 45; ++i)
            text += slidebank::VariantToText(row[static_cast<std::size_t>(i)]);
        ++rows;
        good += slidebank::sample::RecordChecksum(text) ==
                row[static_cast<std::size_t>(data->FieldIndex("CHECKSUM"))].get<std::string>();
    });
    EXPECT_EQ(rows, 100);
    EXPECT_EQ(good, 100);

    Table* setup = db.FindTable("SETUP");
    setup->First();
    EXPECT_EQ(setup->FieldText("Start_DateTime"), "2024-03-11 09:14:05");
    EXPECT_TRUE(setup->FieldValue("Start_DateTime").is<slidebank::DateTime>());
}

TEST(JetImport, CellImagesAreByteEqual) {
    TARVINE_REQUIRE_TOOL("mdb-export");
    DatabaseComp db;
    const auto path = testsupport::testData("jet/assay_small.qdb");
    ASSERT_EQ(db.OpenDatabase(path.string(), "morsand", true), 1);
    auto r = testsupport::run({"mdb-export", "-H", "-Q", "-b", "hex", path.string(), "IMAGES"});
    ASSERT_EQ(r.exitCode, 0);
    Table* images = db.FindTable("IMAGES");
    images->First();
    std::size_t lineStart = 0;
    int compared = 0;
    while (!images->Eof() && lineStart < r.out.size()) {
        const std::string line = r.out.substr(lineStart, r.out.find('\n', lineStart) - lineStart);
        lineStart += line.size() + 1;
        const std::string hex = line.substr(line.rfind(',') + 1);
        const auto& blob = images->FieldValue("Image").get<slidebank::Blob>();
        std::string ours;
        static const char digits[] = "0123456789ABCDEF";
        for (auto b : blob) {
            ours += digits[b >> 4];
            ours += digits[b & 15];
        }
        EXPECT_EQ(ours, hex);
        EXPECT_EQ(blob[0], 0xFF);
        EXPECT_EQ(blob[1], 0xD8);
        ++compared;
        images->Next();
    }
    EXPECT_EQ(compared, 4);
}

TEST(JetPassword, HeaderPasswordsAreRead) {
    struct Case {
        const char* file;
        const char* password;
    } cases[] = {
        {"jet/assay_small.qdb", "morsand"},
        {"jet/assay_blinded.qdb", "morsand"},
        {"jet/assay_upper.qdb", "morsand"},
        {"jet/plain_copy.mdb", ""},
        {"mdb/mdb-reader/V2000_with-password.mdb", "password"},
        {"mdb/mdb-reader/V2003_with-password.mdb", "password"},
        {"mdb/mdb-reader/V2000_no-password.mdb", ""},
        {"mdb/jackcess/V1997/testV1997.mdb", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(ReadJetPassword(testsupport::testData(c.file)), c.password);
    }
}

TEST(JetPassword, WrongPasswordIsRefusedAndDefaultOpens) {
    const auto path = testsupport::testData("jet/assay_upper.qdb").string();
    struct Case {
        const char* password;
        int result;
    } cases[] = {{"morsand", 1}, {"Morsand", 0}, {"", 0}, {"morsand ", 0}};
    for (const auto& c : cases) {
        DatabaseComp db;
        EXPECT_EQ(db.OpenDatabase(path, c.password, true), c.result) << c.password;
        EXPECT_EQ(db.Tables.empty(), c.result != 1);
    }
    DatabaseComp withDefault;
    EXPECT_EQ(withDefault.OpenDatabase(path, withDefault.DefaultPassword(), true), 1);
}

} // namespace jet_import_oracle_test
