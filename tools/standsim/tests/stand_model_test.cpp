// The stand's answers to command lines, the reply shapes of the fault modes
// and the byte log's text form, without a port.
#include <gtest/gtest.h>

#include "byte_log.h"
#include "reply_faults.h"
#include "stand_model.h"

namespace {

using standsim::Reply;
using standsim::Stand;

// Writes a missing reply as "-". That looks the same for a known command without reply and an
// unknown one, so tests tell them apart by the "unknown" field.
std::string Answer(Stand& stand, std::string_view line) {
    const auto reply = stand.Answer(line);
    return reply ? reply->marker + reply->value : "-";
}

// Each pair is checked in both directions. 800001 is 8388609, less 16777216 gives -8388607; 7FFFFF
// and 800000 are the two ends of the range.
TEST(StandModelTest, FocusDigitsAreTwentyFourBitTwosComplement) {
    struct Case {
        std::int32_t steps;
        const char* digits;
    };
    for (const Case& c : {Case{400, "000190"}, Case{-1, "FFFFFF"}, Case{-8388607, "800001"},
                          Case{8388607, "7FFFFF"}, Case{0, "000000"}, Case{-8388608, "800000"}}) {
        EXPECT_EQ(standsim::FocusDigits(c.steps), c.digits);
        EXPECT_EQ(standsim::FocusSteps(c.digits), c.steps) << c.digits;
    }
    // Wrong lengths, a lower-case digit and a letter past F. "+00190" has the right length, so the
    // digit check has to catch it.
    for (const char* bad : {"00019", "0001900", "00019a", "00G190", "", "+00190"})
        EXPECT_FALSE(standsim::FocusSteps(bad)) << bad;
}

// The steps share one stand and run in order: a read after a set expects the value that was set,
// so moving a step can change what later ones should answer.
TEST(StandModelTest, AnswersEachCommandOfTheSet) {
    Stand stand;
    struct Step {
        const char* line;
        const char* reply; // "-": none
    };
    const Step steps[] = {
        {"FPZp", "PF000000"},       {"FPZD000190", "PF000190"}, {"FPZp", "PF000190"},
        {"FPZDFFFFFF", "PFFFFFFF"}, {"FPZp", "PFFFFFFF"},       {"HPCr2,1", "PH1"},
        {"HPCR2,3", "-"},           {"HPCr2,1", "PH3"},         {"HPCR36,-7", "-"},
        {"HPCr36,1", "PH-7"},       {"HPCr51,1", "PH1"},        {"HPCt8", "PH1"},
        {"HPCT8,0", "-"},           {"HPCt8", "PH0"},           {"HPCv1", "PH0"},
        {"HPCV1,129", "-"},         {"HPCv1", "PH129"},         {"HPCt7", "PH0"},
        {"HPCT7,1", "-"},           {"HPCt7", "PH1"},           {"HPCt12", "PH1"},
        {"HPCT12,4", "-"},          {"HPCt12", "PH4"},          {"IPCm1,1", "PI0"},
        {"IPCm2,1", "PI0"},
    };
    for (const Step& step : steps)
        EXPECT_EQ(Answer(stand, step.line), step.reply) << step.line;
    // Shows that the "-" steps were known commands without a reply, as unknown ones would have
    // been counted.
    EXPECT_EQ(stand.Field("unknown"), 0);
}

TEST(StandModelTest, MovesStayBusyForTheirPolls) {
    Stand stand;
    // The poll counts expected below rest on this number, so it is set here and not left to the
    // default.
    stand.setBusyPolls(2);
    EXPECT_EQ(Answer(stand, "HPSb2"), "PH0");
    Answer(stand, "HPCR2,3");
    // This query must not spend turret 2's polls either: both are still there for the two busy
    // answers that follow.
    EXPECT_EQ(Answer(stand, "HPSb1"), "PH0") << "the reflector's status ignores turret 2";
    EXPECT_EQ(Answer(stand, "HPSb2"), "PH1");
    EXPECT_EQ(Answer(stand, "HPSb2"), "PH1");
    EXPECT_EQ(Answer(stand, "HPSb2"), "PH0");

    Answer(stand, "HPCR1,4");
    // The same separation the other way round: turret 1 is moving, yet group 2 reports idle and
    // leaves its polls alone.
    EXPECT_EQ(Answer(stand, "HPSb2"), "PH0");
    EXPECT_EQ(Answer(stand, "HPSb1"), "PH1");
    EXPECT_EQ(Answer(stand, "HPSb1"), "PH1");
    EXPECT_EQ(Answer(stand, "HPSb1"), "PH0");

    // The epi shutter reports where it was until its polls run out.
    EXPECT_EQ(Answer(stand, "HPCk1,1"), "PH1");
    // From closed (1) to open (2): two reads spend the polls and still give 1, and the third gives
    // 2.
    Answer(stand, "HPCK1,2");
    EXPECT_EQ(Answer(stand, "HPCk1,1"), "PH1");
    EXPECT_EQ(Answer(stand, "HPCk1,1"), "PH1");
    EXPECT_EQ(Answer(stand, "HPCk1,1"), "PH2");

    Answer(stand, "IPCM2,5");
    EXPECT_EQ(Answer(stand, "IPCm2,0"), "PI3");
    // Asking about slider 1 between the polls of slider 2 shows that each slider keeps its own
    // count.
    EXPECT_EQ(Answer(stand, "IPCm1,0"), "PI0");
    EXPECT_EQ(Answer(stand, "IPCm2,0"), "PI3");
    EXPECT_EQ(Answer(stand, "IPCm2,0"), "PI0");
    // The position query gives the 5 that was set, while the queries before it reported on the
    // move.
    EXPECT_EQ(Answer(stand, "IPCm2,1"), "PI5");

    // With no busy polls a move is over before the first status query.
    stand.setBusyPolls(0);
    Answer(stand, "HPCR39,2");
    EXPECT_EQ(Answer(stand, "HPSb2"), "PH0");
}

TEST(StandModelTest, UnknownLinesAreCountedAndUnanswered) {
    Stand stand;
    // A move without acknowledgement also yields "-", but it changes the focus (hexadecimal 190 is
    // 400) and must stay out of the unknown count.
    stand.setAcknowledgeFocusMove(false);
    EXPECT_EQ(Answer(stand, "FPZD000190"), "-") << "moves without acknowledgement";
    EXPECT_EQ(stand.Field("focus"), 400);
    // Near misses of real commands: wrong case, too few or too many arguments, numbers the stand
    // lacks, a value beyond 32 bits, stray blanks and signs. "\nHPCt8" is what a line looks like
    // after a client that ends its lines in "\r\n".
    const char* unknown[] = {"",         "FPZP",     "FPZD00019", "FPZD00019g", "HPCr3,1",
                             "HPCr2,2",  "HPCr2",    "HPCR2,",    "HPCR2,3,4",  "HPSb3",
                             "HPCt9",    "HPCT9,1",  "HPCv2",     "HPCK1,3",    "IPCm3,1",
                             "IPCm1,2",  "IPCM3,1",  "\nHPCt8",   "hpct8",      "HPCR2,99999999999",
                             "HPCr2, 1", "HPCr2,+1", "HPCt8 "};
    for (const char* line : unknown)
        EXPECT_EQ(Answer(stand, line), "-") << line;
    // Equality shows that each line was counted once and that the silent focus move was not
    // counted.
    EXPECT_EQ(stand.Field("unknown"), static_cast<std::int64_t>(std::size(unknown)));
    EXPECT_EQ(stand.Field("focus"), 400);
    // The refused "HPCR2" lines must not have moved the turret from its starting position.
    EXPECT_EQ(stand.Field("turret2"), 1);
}

TEST(StandModelTest, FieldsReadAndSetByName) {
    Stand stand;
    struct Case {
        const char* name;
        std::int64_t value;
        const char* line;
        const char* reply;
    };
    // Each value is set by name, read back by name and then asked for by command, so both views
    // must agree. "light" is reversed on the way: field 1 answers "PH0". "epi" answers 2 on its
    // first read because SetField leaves no busy polls.
    for (const Case& c :
         {Case{"focus", -1, "FPZp", "PFFFFFFF"}, Case{"turret38", 2, "HPCr38,1", "PH2"},
          Case{"light", 1, "HPCt8", "PH0"}, Case{"lamp", 128, "HPCv1", "PH128"},
          Case{"epi", 2, "HPCk1,1", "PH2"}, Case{"k32", 1, "HPCt7", "PH1"},
          Case{"lightmanager", 3, "HPCt12", "PH3"}, Case{"slider2", 4, "IPCm2,1", "PI4"}}) {
        ASSERT_TRUE(stand.SetField(c.name, c.value)) << c.name;
        EXPECT_EQ(stand.Field(c.name), c.value) << c.name;
        EXPECT_EQ(Answer(stand, c.line), c.reply) << c.name;
    }
    // 8388608 is one past the highest focus position, and 1 shifted by 40 does not fit 32 bits.
    // "unknown" can be read but not set.
    EXPECT_FALSE(stand.SetField("focus", 8388608));
    EXPECT_FALSE(stand.SetField("epi", 3));
    EXPECT_FALSE(stand.SetField("turret3", 1));
    EXPECT_FALSE(stand.SetField("unknown", 0));
    EXPECT_FALSE(stand.SetField("lamp", 1LL << 40));
    EXPECT_FALSE(stand.Field("nothing"));
}

TEST(StandModelTest, FaultModesShapeTheReply) {
    const Reply focus{"PF", "000190"};
    const Reply value{"PH", "3"};
    auto bytes = [](const std::vector<standsim::Chunk>& chunks) {
        std::vector<std::string> out;
        for (const auto& chunk : chunks)
            out.push_back(chunk.bytes);
        return out;
    };
    using V = std::vector<std::string>;
    standsim::FaultSettings faults;
    EXPECT_EQ(bytes(ShapeReply(value, faults)), V{"PH3\r"});
    faults.mode = standsim::FaultMode::Silence;
    EXPECT_TRUE(ShapeReply(value, faults).empty());
    faults.mode = standsim::FaultMode::CrLf;
    EXPECT_EQ(bytes(ShapeReply(value, faults)), V{"PH3\r\n"});
    faults.mode = standsim::FaultMode::BadHex;
    EXPECT_EQ(bytes(ShapeReply(focus, faults)), V{"PF00G190\r"});
    // The bad digit is meant for focus replies, so a "PH" reply passes unchanged.
    EXPECT_EQ(bytes(ShapeReply(value, faults)), V{"PH3\r"});
    faults.mode = standsim::FaultMode::Split;
    faults.splitPauseMs = 30;
    const auto split = ShapeReply(focus, faults);
    // Nine bytes split into four and five, with the pause on the second chunk.
    EXPECT_EQ(bytes(split), (V{"PF00", "0190\r"}));
    EXPECT_EQ(split[1].pauseBeforeMs, 30);
    faults.mode = standsim::FaultMode::NoMarker;
    faults.noMarkerReads = 2;
    std::string blocks;
    // One value byte, 17 blanks and the return make the 19 bytes of a block; both blocks travel in
    // one chunk.
    for (int i = 0; i < 2; ++i)
        blocks.append("3").append(17, ' ').append("\r");
    EXPECT_EQ(bytes(ShapeReply(value, faults)), V{blocks});
    // No reads means no chunk at all, not one empty chunk.
    faults.noMarkerReads = 0;
    EXPECT_TRUE(ShapeReply(value, faults).empty());
}

TEST(StandModelTest, FaultTextsRoundTrip) {
    // A count of 0 is valid and must survive the trip just as the defaults do.
    for (const char* text :
         {"none", "silence", "nomarker 5", "nomarker 0", "badhex", "split 20", "split 0", "crlf"}) {
        const auto faults = standsim::ParseFault(text);
        ASSERT_TRUE(faults) << text;
        EXPECT_EQ(FaultText(*faults), text);
    }
    EXPECT_EQ(FaultText(*standsim::ParseFault("nomarker")), "nomarker 5");
    EXPECT_EQ(FaultText(*standsim::ParseFault("split")), "split 20");
    // "silence" takes no count, 101 is one over the limit, "1 2" is not a single number, and the
    // blank after "crlf" calls for an argument that mode does not have.
    for (const char* bad :
         {"", "loud", "silence 3", "split -1", "split x", "nomarker 101", "split 1 2", "crlf "})
        EXPECT_FALSE(standsim::ParseFault(bad)) << bad;
}

TEST(StandModelTest, LogLinesRoundTrip) {
    // The length is given because the text holds a zero byte, where a plain C string would end;
    // the log must carry all six bytes.
    const standsim::LogEntry entry{'W', 123456, std::string("PH3\r\0\xff", 6)};
    const std::string line = FormatLogEntry(entry);
    EXPECT_EQ(line, "W 123456 5048330D00FF");
    const auto back = standsim::ParseLogEntry(line);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->direction, 'W');
    EXPECT_EQ(back->micros, 123456);
    EXPECT_EQ(back->bytes, entry.bytes);
    // In turn: no text, an unknown direction, no bytes part, a time that is no number, half a
    // byte, a digit that is not hexadecimal, and a missing blank.
    for (const char* bad : {"", "X 1 00", "R 1", "R x 00", "R 1 0", "R 1 0g", "R1 00"})
        EXPECT_FALSE(standsim::ParseLogEntry(bad)) << bad;
}

} // namespace
