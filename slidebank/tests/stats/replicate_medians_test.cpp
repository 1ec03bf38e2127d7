// The replicate analyser: medians of keyed sets, first-seen name lists, the
// shared empty set, and the mean of one slide's replicate medians.
#include "core/stats/replicate_medians.h"

#include <gtest/gtest.h>

using namespace slidebank;
using ReplicateMedians::MedianAnalyser;
using ReplicateMedians::ValueAverager;

// Values go in unsorted, so the set has to order them itself. An even count averages the two
// middle values: {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
TEST(ReplicateMedians, SetMedians) {
    struct Case {
        std::vector<double> values;
        double median;
    };
    const Case cases[] = {{{3, 1, 2}, 2}, {{4, 1, 3, 2}, 2.5}, {{7}, 7}, {{-1, 5}, 2}};
    for (const auto& c : cases) {
        DoubleSet set;
        for (double v : c.values)
            set.Add(v);
        EXPECT_EQ(set.Median(set.Count()), c.median);
    }
    ValueAverager averager;
    // With nothing added the mean is 0 rather than 0 / 0, and Reset must lead back to that same
    // state.
    EXPECT_EQ(averager.Mean(), 0);
    averager.Add(1);
    averager.Add(2);
    EXPECT_EQ(averager.Mean(), 1.5);
    averager.Reset();
    EXPECT_EQ(averager.Mean(), 0);
}

TEST(ReplicateMedians, KeysNamesAndMissingSets) {
    // An empty part still gets its separator, so the four parts keep their places in the key.
    EXPECT_EQ(MedianAnalyser::MakeKey("", "S1", "R1", "Tail_DNA"), "<|>S1<|>R1<|>Tail_DNA");
    EXPECT_EQ(MedianAnalyser::MakeKey("a", "b", "c", "d"), "a<|>b<|>c<|>d");

    MedianAnalyser a;
    a.AddValue("", "S1", "R1", "Tail_DNA", 5);
    a.AddValue("", "S1", "R1", "Tail_DNA", 1);
    // "s1" differs from "S1" only in case, yet it opens a second set and a second slide name.
    a.AddValue("", "s1", "R2", "Tail_DNA", 4);
    EXPECT_EQ(a.SetCount(), 2u);
    EXPECT_EQ(a.FindSet("", "S1", "R1", "Tail_DNA").Count(), 2);
    EXPECT_EQ(a.Slides(), (std::vector<std::string>{"S1", "s1"}));
    EXPECT_EQ(a.Replicates(), (std::vector<std::string>{"R1", "R2"}));
    EXPECT_EQ(a.FirstNames(), (std::vector<std::string>{""}));
    EXPECT_EQ(a.Parameters(), (std::vector<std::string>{"Tail_DNA"}));

    double median = -1;
    EXPECT_TRUE(a.GetMedian("", "S1", "R1", "Tail_DNA", median));
    EXPECT_EQ(median, 3);
    // A key never added reads as missing and is not created; case counts.
    median = -1;
    // R2 is known, but only for "s1". The failed lookup must also overwrite the -1 with 0.
    EXPECT_FALSE(a.GetMedian("", "S1", "R2", "Tail_DNA", median));
    EXPECT_EQ(median, 0);
    EXPECT_FALSE(a.GetMedian("", "S1", "R1", "tail_dna", median));
    // The addresses are compared: a miss hands out the one shared empty set, not a new one.
    EXPECT_EQ(&a.FindSet("", "S9", "R1", "Tail_DNA"), &MedianAnalyser::EmptySet());
    EXPECT_EQ(a.SetCount(), 2u);

    // The list passed in is replaced, not appended to, so "stale" has to be gone.
    std::vector<std::string> replicates{"stale"};
    EXPECT_EQ(a.GetReplicates(replicates), 2);
    EXPECT_EQ(replicates, (std::vector<std::string>{"R1", "R2"}));

    a.Clear();
    EXPECT_EQ(a.GetReplicates(replicates), 0);
    EXPECT_TRUE(replicates.empty());
    EXPECT_FALSE(a.GetMedian("", "S1", "R1", "Tail_DNA", median));
    EXPECT_EQ(a.SetCount(), 0u);
}

TEST(ReplicateMedians, MeanOfReplicateMediansOfOneSlide) {
    MedianAnalyser a;
    // The medians are 2 for R1 and 4 for R2, so their mean is 3. Pooling the five values would
    // give 14 / 5 = 2.8, which tells the two methods apart.
    for (double v : {1.0, 2.0, 3.0})
        a.AddValue("", "S", "R1", "P", v);
    for (double v : {4.0, 4.0})
        a.AddValue("", "S", "R2", "P", v);
    a.AddValue("", "T", "R3", "P", 100);
    // R3 is recorded, but only on slide T: it takes no part for S.
    EXPECT_EQ(a.GetMeanOfReplicateMedians("", "S", "P"), 3);
    EXPECT_EQ(a.GetMeanOfReplicateMedians("", "T", "P"), 100);
    EXPECT_EQ(a.GetMeanOfReplicateMedians("", "U", "P"), 0);
}
