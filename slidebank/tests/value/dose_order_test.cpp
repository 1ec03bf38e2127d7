// Dose names in list order: numbers by value within the same words, the rest
// without regard to case, and a strict order (the sorts rely on it).
#include "core/value/dose_order.h"

#include <gtest/gtest.h>

#include <algorithm>

using slidebank::DoseLess;
using slidebank::SortDoses;

// Compared as plain text, "1000 mg/kg" would come before "200 mg/kg"; here the digits are read as
// one number. Both point and comma work as decimal separator, so 0,25 sorts before 0.5. When the
// values are equal, as in 10 and 10.0, the order is still fixed.
TEST(DoseOrder, NumbersByValueWithinAUnit) {
    const struct {
        std::vector<std::string> in, sorted;
    } cases[] = {
        {{"EMS 200 mg/kg", "EMS 50 mg/kg", "Negative Control", "EMS 100 mg/kg"},
         {"EMS 50 mg/kg", "EMS 100 mg/kg", "EMS 200 mg/kg", "Negative Control"}},
        {{"200 mg/kg", "50 mg/kg", "1000 mg/kg"}, {"50 mg/kg", "200 mg/kg", "1000 mg/kg"}},
        {{"2 mg", "0.5 mg", "0,25 mg", "10 mg"}, {"0,25 mg", "0.5 mg", "2 mg", "10 mg"}},
        {{"negative control", "10 mg", "Positive"}, {"10 mg", "negative control", "Positive"}},
        {{"S10", "s2", "S1"}, {"S1", "s2", "S10"}},
        // Numbers before words, shorter before longer.
        {{"Dose", "Dose 5", "5"}, {"5", "Dose", "Dose 5"}},
        {{"10.0 mg", "10 mg"}, {"10 mg", "10.0 mg"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names = c.in;
        SortDoses(names);
        EXPECT_EQ(names, c.sorted);
    }
}

// Two names are equivalent when neither is less than the other, so both directions must be false.
TEST(DoseOrder, CaseOnlyDifferencesAreEquivalentAndTheOrderIsStrict) {
    EXPECT_FALSE(DoseLess("EMS 50 mg", "ems 50 MG"));
    EXPECT_FALSE(DoseLess("ems 50 MG", "EMS 50 mg"));
    // The list mixes equal values written differently, other units, bare letters and an empty
    // name, since such mixtures are where a comparison by several rules can contradict itself.
    const std::vector<std::string> names = {"5 u", "10 u", "3 v", "10 mg", "10.0 mg", "a",
                                            "A",   "",     "0",   "00",    "1.5",     "1,50"};
    // The loops check that no name is less than itself, that no pair is less both ways, and that
    // the order carries over from a < b and b < c to a < c. With 12 names that is 1728 triples. A
    // sort given an order that breaks these rules has undefined behaviour.
    for (const auto& a : names) {
        EXPECT_FALSE(DoseLess(a, a)) << a;
        for (const auto& b : names) {
            if (DoseLess(a, b)) {
                EXPECT_FALSE(DoseLess(b, a)) << a << " / " << b;
            }
            for (const auto& c : names) {
                if (DoseLess(a, b) && DoseLess(b, c)) {
                    EXPECT_TRUE(DoseLess(a, c)) << a << " < " << b << " < " << c;
                }
            }
        }
    }
}
