// Generated sample databases judged by independent tools: the sqlite3
// shell sees the tables and declared types, Python recomputes the record
// checksums and decodes the cell images, tail DNA rises with the dose.
#include "core/db/database_comp.h"
#include "core/integrity/crypt_utility.h"
#include "db_test_support.h"

#include <gtest/gtest.h>

using namespace slidebank::db;
using dbtest::FakeSigner;
using dbtest::Sqlite3;
namespace fs = std::filesystem;

TEST(SampleDatabase, FullSampleJudgedByOutsideTools) {
    TARVINE_REQUIRE_TOOL("sqlite3");
    TARVINE_REQUIRE_PYTHON_MODULE("PIL");
    testsupport::TempDir dir;
    FakeSigner signer;
    const auto path = dir / "assay.qdb";
    slidebank::sample::SampleOptions options; // 4 doses x 2 slides, 50..150 cells
    const auto summary = slidebank::sample::GenerateAssayDatabase(path.string(), options, &signer);
    EXPECT_EQ(summary.slides, 8);
    EXPECT_EQ(summary.images, 16);
    EXPECT_EQ(signer.calls, 1);

    EXPECT_EQ(Sqlite3(path, ".tables"),
              "DATA                  DetailList            SYSTEM_AUDIT        \n"
              "DATA_AUDIT            IMAGES                __slidebank_password\n"
              "DECODE                SETUP               \n");
    EXPECT_EQ(Sqlite3(path, "select group_concat(name || ' ' || type, ', ') from "
                            "pragma_table_info('DECODE')"),
              "Decode_ID INTEGER, UserName TEXT(50), Date_Time DATETIME, Slide TEXT(64), "
              "Decoded_Slide TEXT(64)\n");
    EXPECT_EQ(Sqlite3(path, "select count(*), count(distinct type) from pragma_table_info('DATA') "
                            "where type = 'DOUBLE'"),
              "35|1\n");
    EXPECT_EQ(Sqlite3(path, "select type from pragma_table_info('DATA') where name in "
                            "('Intensities', 'Image', 'Lengths', 'ID') order by cid"),
              "INTEGER\nTEXT(255)\nLONGTEXT\nBLOB\n");
    // 50 to 150 cells per slide; the median tail DNA rises with the dose.
    const std::string perSlide =
        Sqlite3(path, "select min(n), max(n) from (select count(*) n from DATA group by Slide)");
    int lo = 0, hi = 0;
    ASSERT_EQ(std::sscanf(perSlide.c_str(), "%d|%d", &lo, &hi), 2);
    EXPECT_GE(lo, 50);
    EXPECT_LE(hi, 150);

    const char* judge = R"PY(
import hashlib, io, sqlite3, statistics, sys
from PIL import Image
con = sqlite3.connect(sys.argv[1])
def text(v):
    if v is None: return ''
    if isinstance(v, float):
        s = '%.15g' % v
        if 'e' in s: raise SystemExit('unexpected exponent ' + s)
        return s
    return str(v)
def check(table, fields):
    bad = 0
    for row in con.execute('select %s, CHECKSUM from "%s" order by rowid' % (
            ','.join('"%s"' % f for f in fields), table)):
        t = ''.join(text(v) for v in row[:-1]).encode('cp1252')
        bad += hashlib.md5(t).hexdigest().upper() != row[-1]
    return bad
cols = [r[0] for r in con.execute("select name from pragma_table_info('DATA') order by cid")]
print('DATA', check('DATA', cols[:45]))
print('SETUP', check('SETUP', ['Session_ID','UserName','Session_Action','Suspend_Reason',
      'Start_DateTime','End_DateTime','Study_ID','Protocol','Sample_Type','Slidenames']))
print('DATA_AUDIT', check('DATA_AUDIT', ['Cell_ID','Data_ID','Action','Reason']))
print('SYSTEM_AUDIT', check('SYSTEM_AUDIT', ['System_ID','Data_Audit','Protocol_Audit',
      'QC_Audit','QC_Audit_Details']))
sizes = set()
for (b,) in con.execute('select Image from DATA where Image is not null'):
    im = Image.open(io.BytesIO(b)); im.load(); sizes.add((im.format, im.mode, im.size))
print('images', sorted(sizes))
med = []
for dose in ['Negative Control', 'EMS 50 mg/kg', 'EMS 100 mg/kg', 'EMS 200 mg/kg']:
    v = [r[0] for r in con.execute('select Tail_DNA from DATA join DECODE on '
         'DATA.Slide = DECODE.Slide where Decoded_Slide = ?', (dose,))]
    med.append(statistics.median(v))
print('rising', all(a < b for a, b in zip(med, med[1:])))
)PY";
    // The shell and Python read the file with its trailer in place.
    const auto r = testsupport::runPython(judge, {path.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "DATA 0\nSETUP 0\nDATA_AUDIT 0\nSYSTEM_AUDIT 0\n"
                     "images [('JPEG', 'L', (64, 64))]\nrising True\n");

    DatabaseComp db;
    ASSERT_EQ(db.OpenDatabase(path.string(), db.DefaultPassword(), true), 1);
    EXPECT_EQ(db.FindTable("DATA")->RecordCount(), summary.cells);
}

TEST(SampleDatabase, OlderUpperCaseLayout) {
    TARVINE_REQUIRE_TOOL("sqlite3");
    testsupport::TempDir dir;
    slidebank::sample::SampleOptions options;
    options.layout = slidebank::sample::Layout::UpperCase;
    const auto path = dbtest::MakeSample(dir, "upper.qdb", options);
    EXPECT_EQ(Sqlite3(path, ".tables"),
              "DATA                  IMAGES                __slidebank_password\n"
              "DATA_AUDIT            SETUP               \n");
    EXPECT_EQ(Sqlite3(path, "select group_concat(name, ',') from (select name from "
                            "pragma_table_info('DATA') order by cid limit 10)"),
              "IDENTIFIER,SESSION,SETTINGS,NUMBER,SLIDE,REPLICATE,SAMPLE,DOSE,IGNORE_RECORD,"
              "REASON\n");
    EXPECT_EQ(Sqlite3(path, "select count(*) from pragma_table_info('DATA') where name = "
                            "'CHECKSUM'"),
              "0\n");
    DatabaseComp db;
    ASSERT_EQ(db.OpenDatabase(path.string(), "morsand", true), 1);
    EXPECT_EQ(db.GetLastRecordText("SETUP", "SESSION_ACTION"), "SCORING");
}

TEST(SampleDatabase, BuiltSampleForTheRunScriptOpens) {
    const fs::path built = fs::path(TARVINE_BINARY_DIR) / "sample" / "assay_sample.qdb";
    if (!fs::exists(built))
        GTEST_SKIP() << "sample not built";
    slidebank::TCryptUtility crypt(slidebank::TCryptUtility::kContainerName,
                                   slidebank::TCryptUtility::kProviderName,
                                   slidebank::TCryptUtility::kProviderType, 0);
    EXPECT_TRUE(crypt.VerifyFile(built)) << "signed with the trailer";
    DatabaseComp db;
    EXPECT_EQ(db.OpenDatabase(built.string(), db.DefaultPassword(), true), 1);
    EXPECT_TRUE(db.TableExists("DATA"));
}
