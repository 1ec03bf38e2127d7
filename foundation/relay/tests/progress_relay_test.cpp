/*
 * Drives one relay through four registrations in turn: none, percent only, both, and none again.
 * The callbacks append to shared vectors, so each stage's expected counts build on the stages
 * before it.
 */
#include "relay/progress_relay.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace progress_relay_test {

using TextFn = int (*)(const char*, void*);
using PercentFn = int (*)(short, void*);

// At namespace scope because the callbacks are plain function pointers and cannot capture; the
// test clears both first.
std::vector<std::string> texts;
std::vector<std::pair<int, void*>> percents;

int onText(const char* text, void* reserved) {
    texts.push_back(text);
    EXPECT_EQ(reserved, nullptr);
    return 0;
}

// Keeps the reserved argument so that the test can compare it with null.
int onPercent(short percent, void* reserved) {
    percents.emplace_back(percent, reserved);
    return 0;
}

TEST(ProgressRelay, SilentUntilRegisteredThenPercentOnlyThenSilencedByNulls) {
    texts.clear();
    percents.clear();
    common::ProgressRelay<TextFn, PercentFn> relay;
    relay.message("dropped");
    relay.percent(5);
    EXPECT_TRUE(texts.empty());
    EXPECT_TRUE(percents.empty());

    relay.registerCallbacks(nullptr, onPercent);
    relay.message("dropped too");
    relay.percent(-3); // passed on unclamped
    relay.percent(250);
    EXPECT_TRUE(texts.empty());
    ASSERT_EQ(percents.size(), 2u);
    EXPECT_EQ(percents[0], (std::pair<int, void*>{-3, nullptr}));
    EXPECT_EQ(percents[1].first, 250);

    relay.registerCallbacks(onText, onPercent);
    relay.message("Calculating");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Calculating");

    // Nulls replace the earlier callbacks, so the counts stay at 1 text and 2 percents.
    relay.registerCallbacks(nullptr, nullptr);
    relay.message("x");
    relay.percent(1);
    EXPECT_EQ(texts.size(), 1u);
    EXPECT_EQ(percents.size(), 2u);
}

} // namespace progress_relay_test
