#include "core/stats/histogram_range.h"

#include <gtest/gtest.h>

#include <cmath>

using slidebank::ConfirmMaximum;
using slidebank::ConfirmMinimum;
using slidebank::DataRange;
using slidebank::RangeConfirmation;
using slidebank::ResolveRedrawRange;
using slidebank::ValueRange;
using Messages = std::vector<std::string>;

TEST(HistogramRange, DataRangeOfTheValues) {
    EXPECT_EQ(ValueRange(std::vector{3.0, -1.5, 7.25, 0.0}), (DataRange{-1.5, 7.25}));
    EXPECT_EQ(ValueRange(std::vector<double>{}), (DataRange{0, 0}));
    EXPECT_EQ(ValueRange(std::vector<double>{NAN, 4.0, NAN}), (DataRange{4, 4}));
    EXPECT_EQ(ValueRange(std::vector{-2.0}), (DataRange{-2, -2}));
}

TEST(HistogramRange, RedrawTakesTheFieldsOrTheDataRange) {
    const DataRange data{0.5, 12.25};
    struct Case {
        const char* what;
        const char* minText;
        const char* maxText;
        double minimum, maximum;
        const char* shownMin;
        const char* shownMax;
        Messages messages;
    } cases[] = {
        {"new parameter: the data's range", "", "", 0.5, 12.25, "0.5", "12.25", {}},
        {"typed range kept", "0", "20", 0, 20, "0", "20", {}},
        {"one end typed", "", "10", 0.5, 10, "0.5", "10", {}},
        {"equal ends", "3", "3", 3, 3, "3", "3", {}},
        {"no number",
         "abc",
         "1e",
         0.5,
         12.25,
         "0.5",
         "12.25",
         {"Invalid minimum value!", "Invalid maximum value!"}},
        {"inverted range refused",
         "10",
         "2",
         0.5,
         12.25,
         "0.5",
         "12.25",
         {"Minimum value must be less than maximum value"}},
        {"a typed end beyond the data inverts it",
         "",
         "0.1",
         0.5,
         12.25,
         "0.5",
         "12.25",
         {"Minimum value must be less than maximum value"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = ResolveRedrawRange(c.minText, c.maxText, data);
        EXPECT_EQ(r.minimum, c.minimum);
        EXPECT_EQ(r.maximum, c.maximum);
        EXPECT_EQ(r.minimumText, c.shownMin);
        EXPECT_EQ(r.maximumText, c.shownMax);
        EXPECT_EQ(r.messages, c.messages);
    }
    const auto comma = ResolveRedrawRange("", "2,5", {0.25, 9}, ',');
    EXPECT_EQ(comma.minimumText, "0,25");
    EXPECT_EQ(comma.maximum, 2.5);
}

TEST(HistogramRange, ConfirmingATypedEnd) {
    // Current range 2 .. 8.
    EXPECT_EQ(ConfirmMinimum("5", 2, 8), (RangeConfirmation{"5", std::nullopt}));
    EXPECT_EQ(ConfirmMinimum("8", 2, 8), (RangeConfirmation{"8", std::nullopt}));
    EXPECT_EQ(ConfirmMinimum("9", 2, 8),
              (RangeConfirmation{"2", "Minimum value must be less than maximum value"}));
    EXPECT_EQ(ConfirmMinimum("x", 2, 8), (RangeConfirmation{"2", std::nullopt}));
    EXPECT_EQ(ConfirmMaximum("2", 2, 8), (RangeConfirmation{"2", std::nullopt}));
    EXPECT_EQ(ConfirmMaximum("1.5", 2, 8),
              (RangeConfirmation{"8", "Maximum value must be greater than minimum value"}));
    EXPECT_EQ(ConfirmMaximum("", 2, 8.5), (RangeConfirmation{"8.5", std::nullopt}));
}
