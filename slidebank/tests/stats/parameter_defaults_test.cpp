#include "core/stats/parameter_defaults.h"

#include "core/stats/ini_defaults_file.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

using slidebank::DefaultsFile;
using slidebank::FormatParameterDefault;
using slidebank::ParameterDefaultFields;
using slidebank::ReadParameterDefault;
using slidebank::SplitParameterDefault;
using slidebank::WriteParameterDefault;

namespace parameter_defaults_test {

// A defaults file in memory that can be told to fail on writing.
class MemoryDefaults : public DefaultsFile {
public:
    std::optional<std::string> read(const std::string& section,
                                    const std::string& key) const override {
        auto it = values.find({section, key});
        if (it == values.end())
            return std::nullopt;
        return it->second;
    }
    void write(const std::string& section, const std::string& key,
               const std::string& value) override {
        if (failWrites)
            throw std::runtime_error("read-only folder");
        values[{section, key}] = value;
    }
    std::map<std::pair<std::string, std::string>, std::string> values;
    bool failWrites = false;
};

TEST(ParameterDefaults, SetDefaultStoresTheFieldsAsNumbers) {
    EXPECT_EQ(FormatParameterDefault("2.50", " 40 ", 25), "2.5;40;25");
    EXPECT_EQ(FormatParameterDefault("-0.5", "1e3", 100), "-0.5;1000;100");
    EXPECT_EQ(FormatParameterDefault("2,50", "40", 7, ','), "2,5;40;7");
    EXPECT_EQ(FormatParameterDefault("abc", "40", 25), std::nullopt);
    EXPECT_EQ(FormatParameterDefault("1", "", 25), std::nullopt);
}

TEST(ParameterDefaults, UseDefaultSplitsTheStoredValue) {
    struct Case {
        const char* stored;
        ParameterDefaultFields fields;
    } cases[] = {
        {"2.5;40;25", {"2.5", "40", 25}},
        {"0;50;25", {"0", "50", 25}},
        {"1,20,10", {"1", "20", 10}},        // no ";": split at ","
        {"2,5;40;25", {"2,5", "40", 25}},    // comma decimals with ";"
        {"3;12", {"3", "", 12}},             // one separator: maximum empty
        {"7", {"", "", 7}},                  // none: both empty
        {"1;2;x", {"1", "2", std::nullopt}}, // fields filled, no bin count
        {"1;2;3;4", {"1", "2", std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitParameterDefault(c.stored), c.fields) << c.stored;
}

TEST(ParameterDefaults, WriteAndReadThroughTheFile) {
    MemoryDefaults file;
    std::string value = "untouched";
    EXPECT_FALSE(ReadParameterDefault(file, "2d Histogram", "Tail_DNA", value));
    EXPECT_EQ(value, "untouched");

    EXPECT_TRUE(WriteParameterDefault(file, "2d Histogram", "Tail_DNA", "0;50;25"));
    EXPECT_TRUE(ReadParameterDefault(file, "2d Histogram", "Tail_DNA", value));
    EXPECT_EQ(value, "0;50;25");
    EXPECT_FALSE(ReadParameterDefault(file, "3d Histogram", "Tail_DNA", value));

    file.failWrites = true;
    EXPECT_FALSE(WriteParameterDefault(file, "2d Histogram", "Tail_DNA", "1;2;3"));
    EXPECT_TRUE(ReadParameterDefault(file, "2d Histogram", "Tail_DNA", value));
    EXPECT_EQ(value, "0;50;25");
}

TEST(ParameterDefaults, FileLiesBesideTheProgram) {
    const auto path = slidebank::ParameterDefaultsPath();
    EXPECT_EQ(path.filename(), "Kelvane.def");
    EXPECT_TRUE(std::filesystem::exists(path.parent_path() / "sb_stats_test"));
}

TEST(IniDefaultsFile, StoresValuesInTheIniFileAndKeepsTheRest) {
    testsupport::TempDir dir;
    const auto path = dir / "Kelvane.def";
    slidebank::IniDefaultsFile file(path);
    std::string value;
    EXPECT_FALSE(ReadParameterDefault(file, "2d Histogram", "Tail_DNA", value));
    EXPECT_FALSE(std::filesystem::exists(path));

    EXPECT_TRUE(WriteParameterDefault(file, "2d Histogram", "Tail_DNA", "0;50;25"));
    EXPECT_EQ(testsupport::readFile(path), "[2d Histogram]\r\nTail_DNA=0;50;25\r\n");

    // A file written elsewhere: other sections and keys survive an update,
    // and names match without regard to case.
    testsupport::writeFile(path, "[Other]\nkeep=1\n[2D HISTOGRAM]\nOlive_TM=1,20,10\n");
    EXPECT_TRUE(ReadParameterDefault(file, "2d Histogram", "olive_tm", value));
    EXPECT_EQ(value, "1,20,10");
    EXPECT_TRUE(WriteParameterDefault(file, "3d Histogram", "Olive_TM", "2;4;6"));
    EXPECT_EQ(
        testsupport::readFile(path).rfind("[Other]\nkeep=1\n[2D HISTOGRAM]\nOlive_TM=1,20,10\n", 0),
        0u);
    EXPECT_TRUE(ReadParameterDefault(file, "3d Histogram", "Olive_TM", value));
    EXPECT_EQ(value, "2;4;6");

    // An empty stored value is a default all the same.
    testsupport::writeFile(path, "[2d Histogram]\nTail_DNA=\n");
    value = "x";
    EXPECT_TRUE(ReadParameterDefault(file, "2d Histogram", "Tail_DNA", value));
    EXPECT_EQ(value, "");
}

TEST(IniDefaultsFile, FailedWritesReportFalse) {
    testsupport::TempDir dir;
    slidebank::IniDefaultsFile missingFolder(dir / "no such folder" / "Kelvane.def");
    EXPECT_FALSE(WriteParameterDefault(missingFolder, "2d Histogram", "Tail_DNA", "0;50;25"));

    const auto path = dir / "Kelvane.def";
    testsupport::writeFile(path, "[2d Histogram]\r\nTail_DNA=1;2;3\r\n");
    slidebank::IniDefaultsFile file(path);
    EXPECT_FALSE(WriteParameterDefault(file, "2d Histogram", "", "0;50;25"));
    EXPECT_FALSE(WriteParameterDefault(file, "2d Histogram", "Tail_DNA", "0;50\r\n[x]"));
    EXPECT_EQ(testsupport::readFile(path), "[2d Histogram]\r\nTail_DNA=1;2;3\r\n");
}

} // namespace parameter_defaults_test
