// The measurement selection in "PSA.ini": defaults, the strict reading of
// its texts, the "%d"/"%f" forms as Python's configparser reads them, the
// two records it owns and the failures of saving.
#include "cellmetrics/cellmetrics.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace cellmetrics::test {

// Loads and saves the measurement selection against a "PSA.ini" in a temporary directory and
// checks the records and the file text. The caller supplies a head record; PSA_LoadSelection hangs
// the Area and Perimeter records behind it, or refills them if they are there, and
// PSA_SaveSelection writes them back. The records belong to the caller, so the fixture frees
// whatever hangs behind head_ at the end. Tests reach them through record(), which needs a load
// first.
class SelectionFile : public ::testing::Test {
protected:
    SelectionFile() : profiles_("TARVINE_PROFILE_DIR", dir_.path().string()) {}
    // Follows the list to its end, since a test may have loaded nothing or added a record of its
    // own. The link is read before the delete that would destroy it.
    ~SelectionFile() override {
        PSA_SELECTION* s = head_.SelNext;
        while (s != nullptr) {
            PSA_SELECTION* next = s->SelNext;
            delete s;
            s = next;
        }
    }
    std::filesystem::path iniPath() const { return dir_ / "PSA.ini"; }
    // Counts from 0, so 0 is Area and 1 is Perimeter. The list must hold at least i + 1 records,
    // as the links are not checked.
    PSA_SELECTION& record(int i) {
        PSA_SELECTION* s = head_.SelNext;
        for (int k = 0; k < i; ++k)
            s = s->SelNext;
        return *s;
    }

    testsupport::TempDir dir_;
    testsupport::ScopedEnv profiles_;
    PSA_SELECTION head_{};
};

TEST_F(SelectionFile, DefaultsWithoutAFile) {
    ASSERT_EQ(PSA_LoadSelection(&head_), 1);
    for (int i = 0; i < 2; ++i) {
        const PSA_SELECTION& s = record(i);
        EXPECT_STREQ(s.SelName, i == 0 ? "Area" : "Perimeter");
        EXPECT_EQ(s.SelType, i + 1);
        EXPECT_EQ(s.SelEnable, 0);
        EXPECT_EQ(s.SelHistogram, 0);
        EXPECT_EQ(s.SelNumberOfBins, 1);
        EXPECT_EQ(s.SelMax, 1.0);
        EXPECT_EQ(s.SelMin, 1.0);
        EXPECT_EQ(s.SelFrequencyLog10, 0);
        EXPECT_EQ(s.SelParameterLog10, 0);
    }
    EXPECT_EQ(record(1).SelNext, nullptr);
    // Loading supplies defaults without creating the file.
    EXPECT_FALSE(std::filesystem::exists(iniPath()));
}

TEST_F(SelectionFile, ReadsTextsStrictly) {
    testsupport::writeFile(iniPath(), "[Area]\r\nEnable=true\r\nHistogram=TRUE\r\n"
                                      "Number of Bins=-5\r\nMax=abc\r\nMin= 2.5e1x\r\n"
                                      "Frequency As Log 10=TRUE \r\nParameter As Log 10=True\r\n"
                                      "[Perimeter]\r\nEnable=TRUE\r\nNumber of Bins=99999999999\r\n"
                                      "Max=-1e400\r\nMin=0x10\r\n");
    ASSERT_EQ(PSA_LoadSelection(&head_), 1);
    // Only the exact text TRUE counts as true, so "true" and "True" give 0. Numbers are read as
    // far as they make sense: " 2.5e1x" gives 25. A maximum of "abc" gives 0, unlike a missing
    // one, which gives the default of 1.
    const PSA_SELECTION& area = record(0);
    EXPECT_EQ(area.SelEnable, 0);
    EXPECT_EQ(area.SelHistogram, 1);
    EXPECT_EQ(area.SelNumberOfBins, 1);
    EXPECT_EQ(area.SelMax, 0.0);
    EXPECT_EQ(area.SelMin, 25.0);
    // The profile reader drops trailing blanks.
    EXPECT_EQ(area.SelFrequencyLog10, 1);
    EXPECT_EQ(area.SelParameterLog10, 0);
    // Too many bins are cut to PSA_MAX_BINS. A value too large for a double gives 0, and so does
    // "0x10", as hexadecimal is not accepted.
    const PSA_SELECTION& perimeter = record(1);
    EXPECT_EQ(perimeter.SelEnable, 1);
    EXPECT_EQ(perimeter.SelNumberOfBins, PSA_MAX_BINS);
    EXPECT_EQ(perimeter.SelMax, 0.0);
    EXPECT_EQ(perimeter.SelMin, 0.0);
}

TEST_F(SelectionFile, SavedFileReadsBackInConfigparser) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    PSA_LoadSelection(&head_);
    record(0).SelEnable = 1;
    record(0).SelNumberOfBins = 12;
    record(0).SelMax = 1.0;
    // Too small for six decimals, so it is saved as -0.000000 with its sign kept.
    record(0).SelMin = -0.0000004;
    record(1).SelHistogram = 1;
    record(1).SelMax = 123456.789;
    record(1).SelParameterLog10 = 1;
    ASSERT_EQ(PSA_SaveSelection(&head_), 1);

    // configparser lowers the case of keys by default; optionxform = str keeps them as written, so
    // the comparison covers their case too.
    const char* const dump = R"PY(
import configparser, sys
c = configparser.ConfigParser()
c.optionxform = str
c.read(sys.argv[1])
for s in c.sections():
    print(s, ';'.join('%s=%s' % kv for kv in c[s].items()))
)PY";
    EXPECT_EQ(testsupport::runPython(dump, {iniPath().string()}).out,
              "Area Enable=TRUE;Histogram=FALSE;Number of Bins=12;Max=1.000000;Min=-0.000000;"
              "Frequency As Log 10=FALSE;Parameter As Log 10=FALSE\n"
              "Perimeter Enable=FALSE;Histogram=TRUE;Number of Bins=1;Max=123456.789000;"
              "Min=1.000000;Frequency As Log 10=FALSE;Parameter As Log 10=TRUE\n");

    // A second head forces new records, so the values must come from the file and not from memory.
    // The fixture does not know this list, hence the deletes below.
    PSA_SELECTION again{};
    PSA_LoadSelection(&again);
    EXPECT_EQ(again.SelNext->SelEnable, 1);
    EXPECT_EQ(again.SelNext->SelNumberOfBins, 12);
    EXPECT_EQ(again.SelNext->SelNext->SelMax, 123456.789);
    delete again.SelNext->SelNext;
    delete again.SelNext;
}

TEST_F(SelectionFile, AThirdRecordIsLeftAlone) {
    PSA_LoadSelection(&head_);
    auto* third = new PSA_SELECTION{};
    third->SelName = "Shape Factor";
    third->SelType = PSA_SHAPE_FACTOR;
    third->SelEnable = 1;
    third->SelMax = 7.5;
    // Linking it in hands it to the fixture's destructor, which frees it with the others.
    record(1).SelNext = third;
    ASSERT_EQ(PSA_SaveSelection(&head_), 1);
    ASSERT_EQ(PSA_LoadSelection(&head_), 1);
    // Same address and same values: loading neither replaces nor refills a record past the second,
    // and saving writes nothing of it.
    EXPECT_EQ(&record(2), third);
    EXPECT_STREQ(third->SelName, "Shape Factor");
    EXPECT_EQ(third->SelEnable, 1);
    EXPECT_EQ(third->SelMax, 7.5);
    EXPECT_EQ(third->SelNext, nullptr);
    EXPECT_FALSE(testsupport::readFile(iniPath()).find("Shape") != std::string::npos);
}

TEST_F(SelectionFile, FailedWritesGiveZero) {
    EXPECT_EQ(PSA_SaveSelection(&head_), 0); // an empty list
    PSA_LoadSelection(&head_);
    // A directory under the file's name makes it impossible to open for writing, whatever the
    // user's rights.
    std::filesystem::create_directory(iniPath());
    EXPECT_EQ(PSA_SaveSelection(&head_), 0);
    EXPECT_EQ(PSA_SaveSelection(nullptr), 0);
}

} // namespace cellmetrics::test
