/*
 * Exercises the trace facility through its replaceable parts: the trace hook, the message box
 * hook, the debug sink and the fatal box. The hooks are globals of the process, so the fixture
 * saves them before each test and puts them back afterwards. A test installs its hook, traces or
 * asserts, and then reads what arrived in the log file, in the captured debug text or in the
 * recording variables below. Steps that end the process run in a child, so the test program itself
 * goes on.
 */
#include "trace/trace.h"

#include "testsupport/testsupport.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "testsupport/std_regex.h"
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

TARVINE_TRACE_DEFINE_WORDS(testlib, "TRACE.LOG")

namespace fs = std::filesystem;

namespace trace_test {

// The hook has no parameter for a destination, so captureHook and the tests meet in this one list,
// built on first use. SetUp empties it.
std::vector<std::string>& hookLines() {
    static std::vector<std::string> v;
    return v;
}
void captureHook(const char* text) {
    hookLines().push_back(text);
}

// What answerBox gives back; a test sets it before it asserts.
int16_t answers = trace::kIgnore;
int boxCalls = 0;
std::string lastBoxText;
int16_t answerBox(const char* text) {
    ++boxCalls;
    lastBoxText = text;
    return answers;
}

// Runs each test in its own folder (the log is a relative name) with the
// default words restored and the debug output captured.
class TraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        fs::current_path(dir_.path());
        // The order here is that of the fields of Saved: level, hook, box.
        saved_ = {g_iTraceLevel, g_pfnTrace, g_pfnMessageBox};
        debug_.clear();
        hookLines().clear();
        boxCalls = 0;
        // The sink refers to this fixture, so TearDown must remove it before the fixture is
        // destroyed.
        trace::setDebugSink([this](const std::string& s) { debug_ += s; });
    }
    void TearDown() override {
        // A null text closes the log. Without this the next test would go on writing to this
        // test's file instead of opening one in its own folder.
        testlib::traceFacility().writeLog(nullptr);
        trace::setDebugSink(nullptr);
        g_iTraceLevel = saved_.level;
        g_pfnTrace = saved_.hook;
        g_pfnMessageBox = saved_.box;
        fs::current_path(old_);
    }
    std::string log() { return testsupport::readFile(dir_ / "TRACE.LOG"); }

    struct Saved {
        int32_t level;
        TraceHook hook;
        MessageBoxHook box;
    } saved_{};
    testsupport::TempDir dir_;
    fs::path old_;
    std::string debug_;
};

TEST_F(TraceTest, LinesCarryThreadAndClockAndEndInCrLfInTheLog) {
    auto& f = testlib::traceFacility();
    f.trace("first %d\n", 1);
    // No line feed is passed, and the pattern below ends right after "second": the facility adds
    // none of its own.
    f.trace("second");
    std::string bytes = log();
    std::string tid = std::to_string(syscall(SYS_gettid));
    std::regex line("^" + tid + ":([0-9]+) first 1\r\n" + tid + ":([0-9]+) second$");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(bytes, m, line)) << bytes;
    // Two quick lines may carry the same clock value, so equal is accepted.
    EXPECT_LE(std::stoull(m[1]), std::stoull(m[2]));
    // The debug output keeps the bare line feed.
    EXPECT_TRUE(
        std::regex_match(debug_, std::regex("^[0-9]+:[0-9]+ first 1\n[0-9]+:[0-9]+ second$")))
        << debug_;
}

TEST_F(TraceTest, TextIsCutTo255Characters) {
    // This hook gets the text without the thread and clock prefix, so here all 255 characters left
    // of the 400 are "x".
    g_pfnTrace = captureHook;
    std::string longText(400, 'x');
    testlib::traceFacility().trace("%s", longText.c_str());
    ASSERT_EQ(hookLines().size(), 1u);
    EXPECT_EQ(hookLines()[0], std::string(255, 'x'));
    // The default hook's line is cut to 255 as well, prefix included.
    g_pfnTrace = saved_.hook;
    testlib::traceFacility().trace("%s", longText.c_str());
    std::string bytes = log();
    // The prefix takes its share of the 255: with one as short as "12:34 ", 6 characters, 249 of
    // the "x" would remain.
    EXPECT_EQ(bytes.size(), 255u);
    EXPECT_EQ(bytes.back(), 'x');
}

TEST_F(TraceTest, NullHookWritesDebugOutputOnlyAndNoLog) {
    g_pfnTrace = nullptr;
    testlib::traceFacility().trace("plain %s\n", "text");
    EXPECT_EQ(debug_, "plain text\n");
    EXPECT_FALSE(fs::exists(dir_ / "TRACE.LOG"));
}

TEST_F(TraceTest, NullTextClosesTheLogAndTheNextLineReopensIt) {
    auto& f = testlib::traceFacility();
    f.trace("a\n");
    f.writeLog(nullptr);
    // Removing the file makes the reopening visible: a log still held open would take "b" into the
    // deleted file, and no new TRACE.LOG would appear.
    fs::remove(dir_ / "TRACE.LOG");
    f.trace("b\n");
    EXPECT_TRUE(std::regex_match(log(), std::regex("^[0-9]+:[0-9]+ b\r\n$")));
}

TEST_F(TraceTest, AssertionAnswersIgnoreAndRetry) {
    g_pfnMessageBox = answerBox;
    answers = trace::kIgnore;
    int value = 0;
    // The condition is false, and Ignore lets the test run on after a single box.
    TRACE_ASSERT(testlib::traceFacility(), value == 1);
    EXPECT_EQ(boxCalls, 1);
    // The file appears without its folder, and the line number is left open so that edits above do
    // not upset the pattern.
    EXPECT_TRUE(std::regex_match(
        lastBoxText, std::regex("Assertion failed: value == 1 in trace_test.cpp line [0-9]+")))
        << lastBoxText;
    // Retry re-tests the condition; it holds once repaired.
    answers = trace::kRetry;
    boxCalls = 0;
    g_pfnMessageBox = [](const char* text) -> int16_t {
        ++boxCalls;
        lastBoxText = text;
        return trace::kRetry;
    };
    int tries = 0;
    // The condition is evaluated anew on each Retry: tries is 1, then 2, and both times the box
    // asks; at 3 it holds, which makes two boxes.
    TRACE_ASSERT(testlib::traceFacility(), ++tries >= 3);
    EXPECT_EQ(boxCalls, 2);
    EXPECT_NE(debug_.find("Assertion failed: ++tries >= 3 in trace_test.cpp line"),
              std::string::npos);
    // A passing condition never asks.
    boxCalls = 0;
    TRACE_ASSERT(testlib::traceFacility(), tries == 3);
    EXPECT_EQ(boxCalls, 0);
}

// A facility made with its own first level, box text and Retry choice:
// Retry without a debugger goes on as Ignore and reports the condition as
// not holding, and the box shows the facility's text.
TEST_F(TraceTest, RetryActsAsIgnoreWithoutADebuggerWhenChosen) {
    int32_t level = 1;
    TraceHook hook = captureHook;
    MessageBoxHook box = [](const char* text) -> int16_t {
        ++boxCalls;
        lastBoxText = text;
        return trace::kRetry;
    };
    // The facility gets the addresses of these locals, so the new value given to box further down
    // reaches it. They are declared before it and so outlive it.
    trace::Facility f("OWN.LOG", &level, &hook, &box, "own box text",
                      trace::RetryWithoutDebugger::ActAsIgnore);
    int tries = 0;
    EXPECT_FALSE(f.assertionFailed("tries > 0", "unit", 7, [&] { return ++tries > 0; }));
    EXPECT_EQ(boxCalls, 1);
    // The re-test would have succeeded and raised tries to 1; the 0 proves that it was not run.
    EXPECT_EQ(tries, 0);
    EXPECT_EQ(lastBoxText, "Assertion failed: tries > 0 in unit line 7");
    EXPECT_NE(debug_.find("Assertion failed: tries > 0 in unit line 7\n"), std::string::npos);
    // With Ignore the result is false as well, although this re-test would answer true.
    box = [](const char*) -> int16_t { return trace::kIgnore; };
    EXPECT_FALSE(f.assertionFailed("x", "unit", 8, [] { return true; }));

    std::string shown;
    trace::setFatalBox([&](const std::string& text) -> int16_t {
        shown = text;
        return trace::kIgnore;
    });
    EXPECT_EQ(f.fatalErrorBox("boom"), trace::kIgnore);
    EXPECT_EQ(shown, "own box text");
    // TearDown leaves the fatal box alone, and the one installed here refers to the local "shown",
    // so the test takes it out itself.
    trace::setFatalBox(nullptr);
}

// Threads writing at once each leave whole lines in the shared log.
TEST_F(TraceTest, LinesFromSeveralThreadsStayWhole) {
    auto& f = testlib::traceFacility();
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&f, t] {
            for (int i = 0; i < 100; ++i) {
                f.writeLog(("line " + std::to_string(t) + " " + std::to_string(i) + "\n").c_str());
                // Closes after i = 24, 49, 74 and 99, so the four threads close the log 16 times
                // while others write. Reopening has to append: a truncated file would lose lines
                // and miss the 400.
                if (i % 25 == 24)
                    f.writeLog(nullptr);
            }
        });
    for (auto& w : writers)
        w.join();
    std::istringstream lines(log());
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        // getline removes the line feed, which leaves the carriage return for the pattern to
        // match.
        EXPECT_TRUE(std::regex_match(line, std::regex("[0-9]+:[0-9]+ line [0-3] [0-9]+\r")))
            << line;
    }
    EXPECT_EQ(count, 400);
}

TEST_F(TraceTest, OtherAnswerAborts) {
    g_pfnMessageBox = [](const char*) -> int16_t { return 0; };
    // The assertion runs in a child process, whose end is what the test expects.
    EXPECT_DEATH(TRACE_ASSERT(testlib::traceFacility(), false), "");
}

TEST_F(TraceTest, FatalBoxAbortExitsWithOneAfterTracingAndClosingTheLog) {
    // The check of the default text is built into the answer, because it happens in the child:
    // without "Your supplier" the box answers Ignore, the child does not exit with 1, and the test
    // fails.
    trace::setFatalBox([](const std::string& text) -> int16_t {
        return text.find("Your supplier") != std::string::npos ? trace::kAbort : trace::kIgnore;
    });
    EXPECT_EXIT(testlib::traceFacility().fatalErrorBox("boom"), ::testing::ExitedWithCode(1), "");
    // The child wrote its ">>> " line before it ended.
    EXPECT_TRUE(std::regex_search(log(), std::regex("[0-9]+:[0-9]+ >>> boom\r\n$"))) << log();
    // Retry and Ignore do not end the process; the answer comes back to the caller.
    trace::setFatalBox([](const std::string&) -> int16_t { return trace::kRetry; });
    EXPECT_EQ(testlib::traceFacility().fatalErrorBox("again"), trace::kRetry);
    trace::setFatalBox([](const std::string&) -> int16_t { return trace::kIgnore; });
    EXPECT_EQ(testlib::traceFacility().fatalErrorBox("again"), trace::kIgnore);
    trace::setFatalBox(nullptr);
}

} // namespace trace_test
