#include "core/charts/axis_layout.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace slidebank;

TEST(AxisLayout, LabelStepKeepsShownLabelsApart) {
    struct Case {
        double slot;
        std::vector<double> extents;
        double gap;
        int step;
    } cases[] = {
        {50, {40, 40, 40, 40}, 4, 1},     // fit as they are
        {20, {40, 40, 40, 40, 40}, 4, 3}, // 44 <= k*20 -> k = 3
        {20, {30, 10, 30, 10, 30}, 4, 2}, // long ones every other slot
        {10, {12, 12}, 0, 2},             // two that cannot share: the first alone
        {10, {}, 4, 1},
        {10, {500}, 4, 1},
        {0, {10, 10}, 4, 1},                      // no room known yet: no thinning
        {7.2, std::vector<double>(22, 13), 4, 3}, // 22 classes at 400 pixels, turned labels
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.extents));
        const int step = LabelStep(c.slot, c.extents, c.gap);
        EXPECT_EQ(step, c.step);
        // Whatever the step, shown neighbours never overlap.
        if (c.slot > 0 && step < static_cast<int>(c.extents.size())) {
            for (std::size_t i = 0; i + step < c.extents.size(); i += step) {
                EXPECT_LE((c.extents[i] + c.extents[i + step]) / 2 + c.gap, step * c.slot);
            }
        }
    }
}

TEST(AxisLayout, ShownLabelsEndWithTheLastOne) {
    struct Case {
        double slot;
        std::vector<double> extents;
        std::vector<bool> shown;
    } cases[] = {
        {50, {40, 40, 40}, {true, true, true}},
        // step 3: 0 and 3 shown; the last (5) is too near 3 and takes its place
        {20, std::vector<double>(6, 40), {true, false, false, false, false, true}},
        // step 3: 0, 3 and 6 shown, 6 being the last
        {20, std::vector<double>(7, 40), {true, false, false, true, false, false, true}},
        // step 2: 0, 2 and 4; the last (5) is too near 4, which gives way
        {30, std::vector<double>(6, 40), {true, false, true, false, false, true}},
        // two that cannot share: the first stays
        {10, {12, 12}, {true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.extents) + " slot " + std::to_string(c.slot));
        const auto shown = ShownLabels(c.slot, c.extents, 4);
        EXPECT_EQ(shown, c.shown);
        std::ptrdiff_t last = -1;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (!shown[i])
                continue;
            if (last >= 0) {
                EXPECT_LE((c.extents[std::size_t(last)] + c.extents[i]) / 2 + 4,
                          double(std::ptrdiff_t(i) - last) * c.slot);
            }
            last = std::ptrdiff_t(i);
        }
    }
}

TEST(AxisLayout, CountTicksAreWholeNumbers) {
    struct Case {
        double maximum;
        int maxTicks;
        double interval;
    } cases[] = {
        {17.85, 8, 5},  {17.85, 10, 2}, {3.15, 8, 1},   {0.5, 8, 1}, {0, 8, 1},
        {1050, 8, 200}, {105, 10, 20},  {99.75, 5, 20}, {12, 12, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maximum);
        const double interval = WholeTickInterval(c.maximum, c.maxTicks);
        EXPECT_EQ(interval, c.interval);
        EXPECT_EQ(interval, std::floor(interval));
        EXPECT_LE(c.maximum / interval, c.maxTicks);
    }
}
