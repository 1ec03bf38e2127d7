// Multi-file progress counters, their text and their percentage.
#include "file_progress.h"
#include "imgio/imgio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace file_progress_test {

// Drives the shared progress counters by hand and records what reaches the two registered
// callbacks. The callbacks append to the two vectors here, which the fixture empties before a
// test, and the tests compare them with the expected text and percentage. The later tests cover
// the suppress flag, a missing callback and the scope objects that decide who clears the counters.
std::vector<std::string> texts;
std::vector<int> percents;
int32_t onText(const char* t, void*) {
    texts.emplace_back(t);
    return 1;
}
int32_t onPercent(int16_t p, void*) {
    percents.push_back(p);
    return 1;
}

class FileProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        texts.clear();
        percents.clear();
        FM_RegisterProgressFunctions(onText, onPercent);
    }
    void TearDown() override {
        FM_RegisterProgressFunctions(nullptr, nullptr);
        // The counters outlive a test, so a count left running would leak into the next one.
        imgio::ClearFileProgress();
    }
};

TEST_F(FileProgressTest, TextAndPercentFollowTheCounters) {
    struct Case {
        imgio::FileProgressCounters c;
        std::string text;
        int percent;
    };
    // The percentage counts finished files plus the finished share of the current one, rounded:
    // file 2 of 3 at image 3 of 4 gives (1 + 3/4) / 3 = 58, and (1 + 1/1) / 3 gives 67. Several
    // files of one image use the short text; a single file keeps the image form.
    const Case cases[] = {
        {{4, 2, 1, 0, 0}, "File 2 of 4", 25},
        {{1, 1, 10, 5, 0}, "Image 5 of 10 in file 1 of 1", 50},
        {{1, 1, 1, 1, 0}, "Image 1 of 1 in file 1 of 1", 100},
        {{3, 2, 4, 3, 0}, "Image 3 of 4 in file 2 of 3", 58},
        {{3, 2, 1, 1, 0}, "File 2 of 3", 67},
    };
    for (const Case& c : cases) {
        texts.clear();
        percents.clear();
        imgio::fileProgress() = c.c;
        EXPECT_EQ(imgio::ShowFileProgress(), 0);
        EXPECT_EQ(texts, std::vector<std::string>{c.text});
        EXPECT_EQ(percents, std::vector<int>{c.percent}) << c.text;
    }
}

TEST_F(FileProgressTest, CountersStepUnlessHeld) {
    imgio::BeginFileProgress();
    imgio::NextFileProgress();
    imgio::NextImageProgress();
    EXPECT_EQ(imgio::fileProgress().FileIndex, 1);
    EXPECT_EQ(imgio::fileProgress().ImageIndex, 1);
    EXPECT_EQ(texts.back(), "Image 1 of 1 in file 1 of 1");
    // While this is set, the two Next calls neither move the file index nor send a text.
    imgio::fileProgress().ProgressSuppressed = 1;
    const size_t shown = texts.size();
    imgio::NextFileProgress();
    imgio::NextImageProgress();
    EXPECT_EQ(imgio::fileProgress().FileIndex, 1);
    EXPECT_EQ(texts.size(), shown);
    imgio::ClearFileProgress();
    const imgio::FileProgressCounters& c = imgio::fileProgress();
    EXPECT_EQ(c.FileCount + c.FileIndex + c.ImagesPerFile + c.ImageIndex + c.ProgressSuppressed, 0);
}

TEST_F(FileProgressTest, SilentWithoutBothCallbacks) {
    // A text callback alone is not enough: without its percent partner nothing is sent.
    FM_RegisterProgressFunctions(onText, nullptr);
    imgio::fileProgress() = {2, 1, 1, 0, 0};
    imgio::ShowFileProgress();
    EXPECT_TRUE(texts.empty());
}

// A read or write clears the counters on its way out only when it set them
// up: one that joined an outer count (a series, a split save) leaves it running.
TEST_F(FileProgressTest, ScopesClearOnlyTheCountTheyStarted) {
    {
        imgio::BeginFileProgress(3);
        const imgio::FileProgressEnd end;
        EXPECT_EQ(imgio::fileProgress().FileCount, 3);
    }
    EXPECT_EQ(imgio::fileProgress().FileCount, 0);

    imgio::BeginFileProgress();
    {
        // After release the destructor leaves the counters alone, so the count of 1 survives the
        // block.
        imgio::FileProgressEnd handedOn;
        handedOn.release();
    }
    EXPECT_EQ(imgio::fileProgress().FileCount, 1);

    imgio::fileProgress() = {5, 2, 1, 0, 0};
    {
        // Constructed with false, this end clears nothing, and the file count object finds 5 files
        // already running, so it joins them and is not at the first file.
        const imgio::FileProgressEnd end{false};
        const imgio::OwnedFileCount joined;
        EXPECT_FALSE(joined.firstFile());
    }
    EXPECT_EQ(imgio::fileProgress().FileCount, 5);
    EXPECT_EQ(imgio::fileProgress().FileIndex, 2);

    imgio::ClearFileProgress();
    {
        // With the counters at zero the same object starts a count of one file itself, and
        // therefore clears it when it goes.
        const imgio::OwnedFileCount own;
        EXPECT_EQ(imgio::fileProgress().FileCount, 1);
        EXPECT_TRUE(own.firstFile());
    }
    EXPECT_EQ(imgio::fileProgress().FileCount, 0);
}

} // namespace file_progress_test
