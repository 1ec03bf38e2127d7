// Text measured while the font configuration is read on its own thread: the
// same widths as once it is read, for characters the font lacks too (those
// come from the fonts it falls back on), and the font database lists the
// fonts the measuring used. Waiting for the configuration does not wait for
// the job that follows it.
#include "forms/FontConfigAhead.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

#include <atomic>
#include <chrono>
#include <future>

#include <gtest/gtest.h>

namespace font_config_ahead_test {

TEST(FontConfigAhead, TextMeasuredWhileTheConfigurationIsRead) {
    const QString text = QStringLiteral("Tail Moment 0123456789");
    const QString fallenBack = QStringLiteral("Slide \u2A0C \u4E2D \u0E01");
    QFont bold;
    bold.setBold(true);
    int regularWidth = 0, boldWidth = 0, fallenBackWidth = 0;
    {
        const FontConfigAhead ahead;
        regularWidth = QFontMetrics(QFont()).horizontalAdvance(text);
        boldWidth = QFontMetrics(bold).horizontalAdvance(text);
        fallenBackWidth = QFontMetrics(bold).horizontalAdvance(fallenBack);
    }
    EXPECT_GT(regularWidth, 0);
    EXPECT_GE(boldWidth, regularWidth);
    EXPECT_EQ(QFontMetrics(QFont()).horizontalAdvance(text), regularWidth);
    EXPECT_EQ(QFontMetrics(bold).horizontalAdvance(text), boldWidth);
    EXPECT_GT(fallenBackWidth, 0);
    EXPECT_EQ(QFontMetrics(bold).horizontalAdvance(fallenBack), fallenBackWidth);
    EXPECT_TRUE(QFontDatabase::families().contains(QFontInfo(QFont()).family()));
}

// The job given to follow the configuration is done when the scope ends.
std::atomic<bool> followed{false};

TEST(FontConfigAhead, FollowingJobDoneWhenTheScopeEnds) {
    {
        const FontConfigAhead ahead([] { followed = true; });
    }
    EXPECT_TRUE(followed);
}

// The following job of the test below holds until the test lets it go.
std::promise<void> letGo;
const std::shared_future<void> letGoSeen = letGo.get_future().share();
std::atomic<bool> followerEnded{false};

TEST(FontConfigAhead, AwaitingTheConfigurationDoesNotWaitForTheFollowingJob) {
    {
        const FontConfigAhead ahead([] {
            letGoSeen.wait();
            followerEnded = true;
        });
        auto awaited = std::async(std::launch::async, [&ahead] { ahead.AwaitConfiguration(); });
        const bool returned =
            awaited.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        EXPECT_TRUE(returned);
        EXPECT_FALSE(followerEnded);
        letGo.set_value(); // a wait that wrongly held for the job ends here too
    }
    EXPECT_TRUE(followerEnded);
}

} // namespace font_config_ahead_test
