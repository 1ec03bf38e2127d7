// LIVEOPS.LOG and the trace levels as the object's members use them, and
// the null out-pointer assertions.
#include <filesystem>

#include "liveops_fixture.h"
#include "liveops_trace.h"
#include "testsupport/std_regex.h"

namespace liveops_test {

namespace fs = std::filesystem;

// Gives each test a current directory of its own, because the log is opened under a relative name
// and would otherwise land wherever the test program was started.
class LiveopsTrace : public ImageOpTest {
protected:
    void SetUp() override {
        ImageOpTest::SetUp();
        old_ = fs::current_path();
        fs::current_path(logDir_.path());
    }
    void TearDown() override {
        // The log is closed before the directory changes back; one left open would still be this
        // test's file when the next test traces.
        liveops::traceFacility().writeLog(nullptr);
        fs::current_path(old_);
        ImageOpTest::TearDown();
    }
    std::string Log() { return testsupport::readFile(logDir_.path() / "LIVEOPS.LOG"); }

    testsupport::TempDir logDir_;
    fs::path old_;
};

TEST_F(LiveopsTrace, TheLogTakesThreadClockAndTextWithCrLfForAFinalLineFeed) {
    EXPECT_EQ(saved_.level, 1) << "the level starts at 1";
    // With the saved hook back in place the lines go to the file instead of the fixture's
    // TraceLines().
    g_pfnTrace = saved_.hook;
    liveops::traceFacility().trace("first\n");
    liveops::traceFacility().trace("no end");
    liveops::traceFacility().trace(" then %d\n", 2);
    // The prefix belongs to a call, not to a line: "no end" has no line feed, so the next call's
    // prefix follows it directly. The two spaces before "then" are the prefix's own and the one
    // that starts the text.
    EXPECT_TRUE(
        std::regex_match(Log(), std::regex("[0-9]+:[0-9]+ first\r\n"
                                           "[0-9]+:[0-9]+ no end[0-9]+:[0-9]+  then 2\r\n")))
        << Log();
    // Null closes the log; the next line opens it again at its end.
    g_pfnTrace(nullptr);
    // With the old file moved away, a log that holds just this one line shows that the name was
    // opened anew.
    fs::rename("LIVEOPS.LOG", "OLD.LOG");
    liveops::traceFacility().trace("after\n");
    EXPECT_TRUE(std::regex_match(Log(), std::regex("[0-9]+:[0-9]+ after\r\n"))) << Log();
}

TEST_F(LiveopsTrace, LevelsGateEntryAndFailureLines) {
    const MM_IMAGE_HANDLE image = create(2, 2, MM_8_BIT_GREY);
    struct Case {
        int32_t level;
        std::vector<std::string> lines;
    };
    // Failure lines appear from level 0 and entry lines from level 9; 8 and 9 stand on either side
    // of that step, and -1 silences both.
    const Case cases[] = {
        {-1, {}},
        {0, {"TImageOpImpl::SetRoi() Invalid roi\n"}},
        {8, {"TImageOpImpl::SetRoi() Invalid roi\n"}},
        {9,
         {"TImageOpImpl::set_Image()\n", "TImageOpImpl::SetRoi()\n",
          "TImageOpImpl::SetRoi() Invalid roi\n"}},
    };
    for (const Case& c : cases) {
        // Drops what the previous level left, so the comparison sees the lines of these two calls
        // alone.
        TraceLines().clear();
        g_iTraceLevel = c.level;
        op_->put_Image(image);
        // The refusal must be the same at every level, even where nothing is traced.
        EXPECT_EQ(op_->SetRoi(-1, 0, 1, 1), E_INVALIDARG);
        EXPECT_EQ(TraceLines(), c.lines) << "level " << c.level;
    }
}

// After Ignore (or Retry, with no debugger) of a null out-pointer the
// member answers E_POINTER and writes nothing.
TEST_F(LiveopsTrace, NullOutPointersAreAssertedAndRefused) {
    // Static, because the hook below is a lambda without captures and can reach only variables of
    // static storage.
    static std::vector<std::string> asked;
    static int16_t answer;
    asked.clear();
    g_pfnMessageBox = [](const char* text) -> int16_t {
        asked.push_back(text);
        return answer;
    };
    for (int16_t a : {trace::kIgnore, trace::kRetry}) {
        answer = a;
        asked.clear();
        LONG l = 0;
        EXPECT_EQ(op_->get_DataFile(nullptr), E_POINTER);
        EXPECT_EQ(op_->get_Image(nullptr), E_POINTER);
        EXPECT_EQ(op_->get_ImageIndex(nullptr), E_POINTER);
        EXPECT_EQ(op_->GetRoi(&l, &l, nullptr, &l), E_POINTER);
        // One box per call, so GetRoi asks once for its four pointers. This is an ASSERT because
        // the indexing below needs all four texts.
        ASSERT_EQ(asked.size(), 4u);
        EXPECT_TRUE(std::regex_match(
            asked[0], std::regex("Assertion failed: psbFile in image_op\\.cpp line [0-9]+")));
        EXPECT_TRUE(std::regex_match(asked[3], std::regex("Assertion failed: pLeft && pTop && "
                                                          "pRight && pBottom in .* line [0-9]+")));
    }
}

TEST_F(LiveopsTrace, AbortInTheFatalBoxEndsTheProcessWithTheLogComplete) {
    g_pfnTrace = saved_.hook;
    std::string shown;
    // Abort is answered only to a text that starts with the fatal notice and names the log; with
    // any other text the answer is Ignore.
    trace::setFatalBox([](const std::string& text) -> int16_t {
        return text.find("LIVEOPS has detected a fatal internal error") == 0 &&
                       text.find("liveops.log") != std::string::npos
                   ? trace::kAbort
                   : trace::kIgnore;
    });
    // The call runs in a child process, which has to exit with code 1; the log is read afterwards,
    // and its last line must be the fatal one.
    EXPECT_EXIT(saved_.box("broken"), ::testing::ExitedWithCode(1), "");
    // The exit happened in the child, so this process still has the box installed and must remove
    // it.
    trace::setFatalBox(nullptr);
    EXPECT_TRUE(std::regex_search(Log(), std::regex("[0-9]+:[0-9]+ >>> broken\r\n$"))) << Log();
}

} // namespace liveops_test
