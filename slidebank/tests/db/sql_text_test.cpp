// Identifier quoting and the reserved-word list.
#include "core/db/connection.h"
#include "core/db/sql_text.h"

#include <testsupport/testsupport.h>

#include <gtest/gtest.h>

using namespace slidebank::db;

TEST(SqlText, QuotedIdentifiersNameExactlyThatColumn) {
    const char* names[] = {
        "Date",           "select", "a\"b", "Children's dose", "x\"); DROP TABLE t; --",
        "Tail DNA: Mean", "Date "};
    testsupport::TempDir dir;
    Connection c(dir / "q.db", Connection::Mode::Create);
    std::string cols;
    for (const char* n : names)
        cols += (cols.empty() ? "" : ", ") + QuoteIdentifier(n) + " TEXT(64)";
    c.Exec("CREATE TABLE t (" + cols + ")");
    const auto fields = c.Fields("t");
    ASSERT_EQ(fields.size(), std::size(names));
    for (std::size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(fields[i].name, names[i]);
    EXPECT_TRUE(c.HasTable("t"));
}

TEST(SqlText, ReservedWordsAreTheFixedList) {
    const auto& words = ReservedWords();
    ASSERT_EQ(words.size(), 116u);
    EXPECT_EQ(words.front(), "ADD");
    EXPECT_EQ(words[27], "CURRENT_TIMESTAMP");
    EXPECT_EQ(words.back(), "WORK");
    for (std::size_t i = 1; i < words.size(); ++i)
        EXPECT_LT(words[i - 1], words[i]) << "alphabetical order";
}

TEST(SqlText, EscapeReservedWordAppendsOneBlank) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"select", "select "},
                 {"Date", "Date "},
                 {"WORK", "WORK "},
                 {"Cell_Area", "Cell_Area"},
                 {"Dates", "Dates"},
                 {"", ""},
                 {"current_timestamp", "current_timestamp "},
                 {"Date ", "Date "}};
    for (const auto& c : cases)
        EXPECT_EQ(EscapeReservedWord(c.in), c.out) << c.in;
}
