// Each exchange against the stand simulator: the bytes it sends, what it
// makes of the replies, and how it ends when the stand misbehaves.
#include <cmath>
#include <limits>

#include "stand_line_fixture.h"

namespace scopelink::testing {
namespace {

using Commands = std::vector<std::string>;
using Boxes = std::vector<std::pair<std::string, std::string>>;

// Each test gets its own simulator, an open line on COM3 and a LampState shared with the
// exchanges. The command log and the pauses accumulate, so a test that checks exact contents after
// an earlier exchange clears them first.
class Exchanges : public StandLine {};

// The stand counts focus in steps of 0.025 micrometres, so 400 steps read as 10.0. Its six
// hexadecimal digits are two's complement: FFFFFF must come back as -1 step, -0.025, and not as
// 16777215 steps.
TEST_F(Exchanges, FocusReadsAs24BitStepsOfAFortiethMicrometre) {
    struct Case {
        std::int64_t steps;
        double micrometres;
    } cases[] = {{400, 10.0}, {-1, -0.025}, {-8388607, -8388607 * 0.025}, {0, 0.0}};
    for (const auto& c : cases) {
        stand.Set("focus", c.steps);
        stand.ClearLog();
        // No case expects 99, so a read that left its output untouched would show.
        double position = 99;
        EXPECT_EQ(exchanges.ReadFocus(&position), S_OK) << c.steps;
        EXPECT_DOUBLE_EQ(position, c.micrometres) << c.steps;
        EXPECT_EQ(stand.Commands(), Commands{"FPZp\r"});
    }
    EXPECT_TRUE(boxes.Shown().empty());
}

// A move multiplies by 40, drops the fraction and sends the 24-bit two's complement: 10.0 becomes
// 400 steps, hexadecimal 000190. The cases at 8388607 steps either way, about 209715 micrometres,
// still fit; 300000 would need 12000000 steps and is refused before anything is sent.
TEST_F(Exchanges, FocusMovesSendSixDigitsOrNothing) {
    struct Case {
        double micrometres;
        HRESULT result;
        const char* sent; // null: nothing
    } cases[] = {
        {10.0, S_OK, "FPZD000190\r"},
        {-0.025, S_OK, "FPZDFFFFFF\r"},
        {-8388607 * 0.025, S_OK, "FPZD800001\r"},
        {8388607 * 0.025, S_OK, "FPZD7FFFFF\r"},
        {0.03, S_OK, "FPZD000001\r"}, // 1.2 steps, truncated
        {300000.0, E_INVALIDARG, nullptr},
        {-300000.0, E_INVALIDARG, nullptr},
        {std::numeric_limits<double>::quiet_NaN(), E_INVALIDARG, nullptr},
        {std::numeric_limits<double>::infinity(), E_INVALIDARG, nullptr},
    };
    for (const auto& c : cases) {
        stand.ClearLog();
        pauses.clear();
        EXPECT_EQ(exchanges.MoveFocus(c.micrometres), c.result) << c.micrometres;
        EXPECT_EQ(stand.Commands(), c.sent ? Commands{c.sent} : Commands{}) << c.micrometres;
        // A move that was sent is followed by one pause of 100 ms; a refused one neither sends nor
        // waits.
        EXPECT_EQ(pauses, c.sent ? std::vector<int>{100} : std::vector<int>{}) << c.micrometres;
    }
    // The last accepted case was 0.03, one step. The four refusals after it must leave the stand
    // there.
    EXPECT_EQ(stand.Get("focus"), 1);
}

TEST_F(Exchanges, ObjectiveMovePollsEveryHundredMillisecondsUntilAnEvenStatus) {
    // Two busy answers and then the even one make three polls, each with its own pause.
    stand.SetBusyPolls(2);
    EXPECT_EQ(exchanges.SetTurret(Turret::Objective, 3), S_OK);
    EXPECT_EQ(stand.Commands(), (Commands{"HPCR2,3\r", "HPSb2\r", "HPSb2\r", "HPSb2\r"}));
    EXPECT_EQ(pauses, (std::vector<int>{100, 100, 100}));
    EXPECT_EQ(stand.Get("turret2"), 3);

    // A stand that stays busy is polled 50 times, then the move simply ends.
    stand.SetBusyPolls(1000);
    stand.ClearLog();
    pauses.clear();
    EXPECT_EQ(exchanges.SetTurret(Turret::Objective, 4), S_OK);
    // One move command and 50 status polls. At 100 ms each the wait is bounded at about five
    // seconds, and running out of polls still returns S_OK.
    EXPECT_EQ(stand.Commands().size(), 51u);
    EXPECT_EQ(pauses.size(), 50u);
}

// The reflector is polled with HPSb1, while the other five turrets share HPSb2. With no busy polls
// a single status request ends each move, so the log holds exactly the read, the set and one
// status.
TEST_F(Exchanges, TurretsHaveTheirOwnCommands) {
    struct Case {
        Turret n;
        const char* read;
        const char* set;
        const char* status;
        const char* field;
    } cases[] = {
        {Turret::Reflector, "HPCr1,1\r", "HPCR1,-2147483648\r", "HPSb1\r", "turret1"},
        {Turret::Objective, "HPCr2,1\r", "HPCR2,-2147483648\r", "HPSb2\r", "turret2"},
        {Turret::TubeLens, "HPCr36,1\r", "HPCR36,-2147483648\r", "HPSb2\r", "turret36"},
        {Turret::BasePort, "HPCr38,1\r", "HPCR38,-2147483648\r", "HPSb2\r", "turret38"},
        {Turret::SidePort, "HPCr39,1\r", "HPCR39,-2147483648\r", "HPSb2\r", "turret39"},
        {Turret::LampMirror, "HPCr51,1\r", "HPCR51,-2147483648\r", "HPSb2\r", "turret51"},
    };
    stand.SetBusyPolls(0);
    for (const auto& c : cases) {
        stand.Set(c.field, 5);
        stand.ClearLog();
        LONG position = 0;
        EXPECT_EQ(exchanges.ReadTurret(c.n, &position), S_OK) << c.field;
        EXPECT_EQ(position, 5) << c.field;
        // Positions go to the stand as the client gives them: it judges.
        EXPECT_EQ(exchanges.SetTurret(c.n, std::numeric_limits<LONG>::min()), S_OK) << c.field;
        EXPECT_EQ(stand.Commands(), (Commands{c.read, c.set, c.status})) << c.field;
        // The smallest LONG shows that the sign and all ten digits reach the stand, with no
        // clamping on the way.
        EXPECT_EQ(stand.Get(c.field), std::numeric_limits<LONG>::min()) << c.field;
    }
}

// The light command comes after the last status poll, so the light returns only once the turret
// has stopped. The choice rests on lamp.lightState and not on a question to the stand: neither log
// holds an HPCt8.
TEST_F(Exchanges, ReflectorMoveSwitchesTheLightBackOnWhenItWasOn) {
    stand.SetBusyPolls(1);
    lamp.lightState = 1;
    EXPECT_EQ(exchanges.SetTurret(Turret::Reflector, 2), S_OK);
    EXPECT_EQ(stand.Commands(), (Commands{"HPCR1,2\r", "HPSb1\r", "HPSb1\r", "HPCT8,0\r"}));
    lamp.lightState = 0;
    stand.ClearLog();
    EXPECT_EQ(exchanges.SetTurret(Turret::Reflector, 3), S_OK);
    EXPECT_EQ(stand.Commands(), (Commands{"HPCR1,3\r", "HPSb1\r", "HPSb1\r"}));
}

// A reading is low + raw / 256 * (high - low) + 0.05. Over 0 to 12 V, 128 gives 6.0 + 0.05 and 64
// gives 3.0 + 0.05.
TEST_F(Exchanges, LampValuesMapOntoTheRangeWithTheStandsOffset) {
    lamp.low = 0.0;
    lamp.high = 12.0;
    stand.Set("lamp", 128);
    double volts = 0;
    EXPECT_EQ(exchanges.ReadLampVoltage(&volts), S_OK);
    EXPECT_DOUBLE_EQ(volts, 6.05);
    EXPECT_DOUBLE_EQ(lamp.voltage, 6.05); // the first reading is kept
    stand.Set("lamp", 64);
    EXPECT_EQ(exchanges.ReadLampVoltage(&volts), S_OK);
    EXPECT_DOUBLE_EQ(volts, 3.05);
    // The second reading goes to the caller only; the voltage already kept is not overwritten by
    // it.
    EXPECT_DOUBLE_EQ(lamp.voltage, 6.05);

    stand.ClearLog();
    EXPECT_EQ(exchanges.SetLampVoltage(6.0), S_OK);
    // Setting a voltage also switches the light on: first the switch, then the value, then a query
    // of the switch. 6.0 V is 128 of 256 steps, and the offset brings it to 129.
    EXPECT_EQ(stand.Commands(), (Commands{"HPCT8,0\r", "HPCV1,129\r", "HPCt8\r"}));
    EXPECT_EQ(stand.Get("lamp"), 129);
    EXPECT_EQ(lamp.lightState, 1);
    // An explicit setting does replace the kept voltage, with the 6.0 that was asked for rather
    // than a value read back.
    EXPECT_DOUBLE_EQ(lamp.voltage, 6.0);
}

TEST_F(Exchanges, BrightFieldLightSendsAVoltageOnlyWhenOneIsKnown) {
    // With no voltage kept, only the switch and its query go out; the HPCV1 that SetLampVoltage
    // puts between them is absent.
    EXPECT_EQ(exchanges.SwitchBrightFieldLight(1), S_OK);
    EXPECT_EQ(stand.Commands(), (Commands{"HPCT8,0\r", "HPCt8\r"}));
    EXPECT_EQ(lamp.lightState, 1);
    LONG on = 0;
    EXPECT_EQ(exchanges.ReadBrightFieldLight(&on), S_OK);
    EXPECT_EQ(on, 1);

    stand.ClearLog();
    lamp.voltage = 3.0;
    EXPECT_EQ(exchanges.SwitchBrightFieldLight(0), S_OK);
    // The stand's argument is inverted: 0 is on and 1 is off, and the read turns it back.
    // Switching off sends no voltage, although 3.0 is kept.
    EXPECT_EQ(stand.Commands(), (Commands{"HPCT8,1\r", "HPCt8\r"}));
    EXPECT_EQ(lamp.lightState, 0);
    EXPECT_EQ(exchanges.ReadBrightFieldLight(&on), S_OK);
    EXPECT_EQ(on, 0);
}

// NaN and the infinities have no step count. 1e300 and -1e12 are finite but scale to counts beyond
// 32 bits (-1e12 V over a 12 V range is about -2.1e13), and the range 6 to 6 has no width to
// divide by.
TEST_F(Exchanges, AVoltageThatCannotBeSentIsRefusedAndKeepsTheKeptOne) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double volts, low, high;
    } cases[] = {{nan, 0, 12},   {inf, 0, 12},   {-inf, 0, 12},
                 {1e300, 0, 12}, {-1e12, 0, 12}, {5, 6, 6}};
    for (const auto& c : cases) {
        // The fields are low, high, kept voltage and light state. No case asks for 4.0, so a
        // refused call that stored its argument would show.
        lamp = {c.low, c.high, 4.0, 0};
        EXPECT_EQ(exchanges.SetLampVoltage(c.volts), E_INVALIDARG) << c.volts;
        EXPECT_DOUBLE_EQ(lamp.voltage, 4.0);
    }
    // A kept voltage the range cannot carry: the light is not switched.
    lamp = {6, 6, 6.05, 0};
    EXPECT_EQ(exchanges.SwitchBrightFieldLight(1), E_INVALIDARG);
    // The log has not been cleared since the test began, so this covers the six refusals above as
    // well.
    EXPECT_EQ(stand.Commands(), Commands{});
    // Outside the range but a number: sent, the stand judges.
    lamp = {0, 12, -1.0, 0};
    EXPECT_EQ(exchanges.SetLampVoltage(24.0), S_OK);
    // Entry 0 is the light switch. 24 V over a 12 V range is 512 steps, 513 with the offset: twice
    // full scale, yet sent.
    EXPECT_EQ(stand.Commands()[1], "HPCV1,513\r");
}

// On the stand 1 is closed and 2 is open; the exchange presents them as 0 and 1. After the command
// it reads the position every 10 ms until the target appears, here at the third poll.
TEST_F(Exchanges, EpiShutterPollsUntilItReachesItsTarget) {
    stand.SetBusyPolls(2);
    EXPECT_EQ(exchanges.SetEpiShutter(1), S_OK);
    EXPECT_EQ(stand.Commands(), (Commands{"HPCK1,2\r", "HPCk1,1\r", "HPCk1,1\r", "HPCk1,1\r"}));
    EXPECT_EQ(pauses, (std::vector<int>{10, 10, 10}));
    LONG open = 0;
    EXPECT_EQ(exchanges.ReadEpiShutter(&open), S_OK);
    EXPECT_EQ(open, 1);
    stand.ClearLog();
    EXPECT_EQ(exchanges.SetEpiShutter(0), S_OK);
    EXPECT_EQ(stand.Commands().front(), "HPCK1,1\r");
    EXPECT_EQ(stand.Get("epi"), 1);
    EXPECT_EQ(exchanges.ReadEpiShutter(&open), S_OK);
    EXPECT_EQ(open, 0);

    // A shutter that never gets there: 100 polls, then the move ends.
    stand.SetBusyPolls(1000);
    // 100 polls of 10 ms bound the wait at about a second. The result is S_OK even though the
    // shutter never arrived.
    pauses.clear();
    EXPECT_EQ(exchanges.SetEpiShutter(1), S_OK);
    EXPECT_EQ(pauses.size(), 100u);
}

TEST_F(Exchanges, The32kSwitchAndTheLightManager) {
    // The switch is sent as 0 or 1, so 5 goes out as 1. The set is followed by a query of the same
    // item.
    EXPECT_EQ(exchanges.Set32k(5), S_OK);
    EXPECT_EQ(stand.Commands(), (Commands{"HPCT7,1\r", "HPCt7\r"}));
    LONG on = 0;
    EXPECT_EQ(exchanges.Read32k(&on), S_OK);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(exchanges.Set32k(0), S_OK);
    EXPECT_EQ(exchanges.Read32k(&on), S_OK);
    EXPECT_EQ(on, 0);

    // States are clamped to 1 to 4 before sending: 7 becomes 4, while 0 and -5 become 1. The case
    // 3 comes last because the read after the loop expects to find it.
    struct Case {
        LONG state;
        const char* sent;
    } cases[] = {{7, "HPCT12,4\r"}, {0, "HPCT12,1\r"}, {-5, "HPCT12,1\r"}, {3, "HPCT12,3\r"}};
    for (const auto& c : cases) {
        stand.ClearLog();
        EXPECT_EQ(exchanges.SetLightManager(c.state), S_OK);
        EXPECT_EQ(stand.Commands(), (Commands{c.sent, "HPCt12\r"}));
    }
    LONG state = 0;
    EXPECT_EQ(exchanges.ReadLightManager(&state), S_OK);
    EXPECT_EQ(state, 3);
}

// The second argument of IPCm tells two questions apart: 0 asks for the status while a slider
// moves, 1 asks for its position.
TEST_F(Exchanges, TvSlidersAnswerWithTheirOwnMarker) {
    stand.SetBusyPolls(2);
    for (int k : {1, 2}) {
        std::string n = std::to_string(k);
        stand.ClearLog();
        pauses.clear();
        EXPECT_EQ(exchanges.SetTvSlider(k, 7), S_OK);
        EXPECT_EQ(stand.Commands(), (Commands{"IPCM" + n + ",7\r", "IPCm" + n + ",0\r",
                                              "IPCm" + n + ",0\r", "IPCm" + n + ",0\r"}));
        EXPECT_EQ(pauses, (std::vector<int>{100, 100, 100}));
        LONG position = 0;
        EXPECT_EQ(exchanges.ReadTvSlider(k, &position), S_OK);
        EXPECT_EQ(position, 7);
        EXPECT_EQ(stand.Commands().back(), "IPCm" + n + ",1\r");
    }
}

TEST_F(Exchanges, WithoutAPortNothingIsSentAndEveryExchangeFails) {
    line.ClosePort();
    EXPECT_EQ(line.OpenPort(0), 0);
    EXPECT_EQ(line.OpenPort(11), 0);
    EXPECT_EQ(line.ConnectionState(), 0);
    // Both outputs start at 9, so the zeros checked below show that a failed read clears its
    // output instead of leaving the old value.
    LONG value = 9;
    double number = 9;
    EXPECT_EQ(exchanges.ReadFocus(&number), E_FAIL);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(exchanges.MoveFocus(1.0), E_FAIL);
    EXPECT_EQ(exchanges.ReadTurret(Turret::Objective, &value), E_FAIL);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(exchanges.SetTurret(Turret::Objective, 1), E_FAIL);
    EXPECT_EQ(exchanges.SwitchBrightFieldLight(1), E_FAIL);
    EXPECT_EQ(exchanges.SetLampVoltage(1.0), E_FAIL);
    EXPECT_EQ(exchanges.ReadLampVoltage(&number), E_FAIL);
    EXPECT_EQ(exchanges.SetEpiShutter(1), E_FAIL);
    EXPECT_EQ(exchanges.ReadEpiShutter(&value), E_FAIL);
    EXPECT_EQ(exchanges.Set32k(1), E_FAIL);
    EXPECT_EQ(exchanges.SetLightManager(2), E_FAIL);
    EXPECT_EQ(exchanges.ReadLightManager(&value), E_FAIL);
    EXPECT_EQ(exchanges.SetTvSlider(1, 1), E_FAIL);
    EXPECT_EQ(exchanges.ReadTvSlider(1, &value), E_FAIL);
    EXPECT_EQ(stand.Commands(), Commands{});
    // A closed port is reported through E_FAIL alone; message boxes are kept for a port that
    // cannot be opened and for replies that go wrong.
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(Exchanges, APortInUseIsToldAndStaysClosed) {
    // The fixture's line already holds COM3, so a second opening of the same port has to fail and
    // tell the user.
    SerialProtocol second;
    EXPECT_EQ(second.OpenPort(3), 0);
    EXPECT_EQ(second.ConnectionState(), 0);
    EXPECT_EQ(BoxesShown(boxes), (Boxes{{"Port in use?", "Initialize Open COM Port"}}));
    EXPECT_EQ(boxes.Shown()[0].flags, MB_OK | MB_ICONWARNING);
}

// There are two ways of waiting for an answer, and each has its own box. The turret read waits for
// a whole reply and does not beep; the 32k read waits for single characters and beeps with MB_OK.
TEST_F(Exchanges, ASilentStandEndsEachReadWithItsBox) {
    stand.SetFault(standsim::Fault::Silence);
    LONG value = 9;
    EXPECT_EQ(exchanges.ReadTurret(Turret::Objective, &value), E_FAIL);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(BoxesShown(boxes), (Boxes{{"READ Timeout", "Axio Control"}}));
    EXPECT_TRUE(boxes.Beeps().empty());

    value = 9;
    EXPECT_EQ(exchanges.Read32k(&value), E_FAIL);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(BoxesShown(boxes).back(),
              (std::pair<std::string, std::string>{"Character READ Timeout", "Axio"}));
    EXPECT_EQ(boxes.Beeps(), std::vector<UINT>{MB_OK});

    // A move whose status poll goes unanswered ends at the first poll.
    pauses.clear();
    EXPECT_EQ(exchanges.SetTurret(Turret::Objective, 2), E_FAIL);
    // Writing the move succeeds even on a silent stand. The one pause belongs to the first poll,
    // whose missing answer turns the result into E_FAIL instead of running through all 50 polls.
    EXPECT_EQ(pauses.size(), 1u);
    EXPECT_EQ(stand.Get("turret2"), 2); // the command itself got through
}

TEST_F(Exchanges, RepliesWithoutTheirMarkerEndAfterFiveReads) {
    // Nine blocks without a marker are queued for one request, more than the reader will take, so
    // what remains shows where it stopped.
    stand.SetFault(standsim::Fault::NoMarker, 9);
    LONG value = 9;
    EXPECT_EQ(exchanges.ReadTurret(Turret::Objective, &value), E_FAIL);
    EXPECT_EQ(value, 0);
    // Five blocks of 19 bytes were read, four are left.
    char rest[kLineBuffer];
    for (int block = 0; block < 4; ++block)
        EXPECT_EQ(line.ReadReply(kLineBuffer, rest), 19) << block;
    // The ninth block was the last, so this read times out, and it accounts for the only box:
    // giving up on the marker shows none.
    EXPECT_EQ(line.ReadReply(kLineBuffer, rest), 0);
    EXPECT_EQ(BoxesShown(boxes), (Boxes{{"READ Timeout", "Axio Control"}}));
    EXPECT_EQ(exchanges.ReadEpiShutter(&value), E_FAIL);
    EXPECT_EQ(value, 0);
    // Each read sent its command once; looking for the marker reads further but does not ask
    // again.
    EXPECT_EQ(stand.Commands(), (Commands{"HPCr2,1\r", "HPCk1,1\r"}));
}

TEST_F(Exchanges, FocusDigitsThatAreNoHexadecimalAreToldAndFail) {
    stand.Set("focus", 400);
    stand.SetFault(standsim::Fault::BadHex);
    double position = 9;
    // The digits arrive but do not decode, so the position is cleared to 0 and not left at a
    // partly decoded value.
    EXPECT_EQ(exchanges.ReadFocus(&position), E_FAIL);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(BoxesShown(boxes), (Boxes{{"FUBAR in hextonybble", "Zeiss Scope "}}));
}

TEST_F(Exchanges, CrLfRepliesParseExchangeAfterExchange) {
    stand.SetFault(standsim::Fault::CrLf);
    stand.Set("focus", 400);
    stand.Set("turret2", 4);
    stand.Set("lamp", 128);
    stand.Set("lightmanager", 3);
    stand.SetBusyPolls(1);
    // Two rounds, because a line feed left over from one reply would only disturb the next. The
    // turret is moved to the 4 it already holds, which keeps the second round's expectations the
    // same.
    for (int round = 0; round < 2; ++round) {
        double number = 0;
        EXPECT_EQ(exchanges.ReadFocus(&number), S_OK);
        EXPECT_DOUBLE_EQ(number, 10.0);
        LONG value = 0;
        EXPECT_EQ(exchanges.ReadTurret(Turret::Objective, &value), S_OK);
        EXPECT_EQ(value, 4);
        EXPECT_EQ(exchanges.ReadLampVoltage(&number), S_OK);
        EXPECT_DOUBLE_EQ(number, 6.05);
        EXPECT_EQ(exchanges.SetTurret(Turret::Objective, 4), S_OK);
        EXPECT_EQ(exchanges.ReadLightManager(&value), S_OK);
        EXPECT_EQ(value, 3);
    }
    EXPECT_TRUE(boxes.Shown().empty());
}

// Split replies arrive in two writes 20 ms apart: the line's own read
// interval (100 ms) holds them together, so this runs unscaled.
class SplitReplies : public StandLine {
protected:
    SplitReplies() : StandLine(1.0) {}
};

// The values cover different reply forms: signed hexadecimal digits, a five-digit decimal and a
// slider's own marker. A reply cut at the gap would give a wrong number or a time-out box.
TEST_F(SplitReplies, AreReadWhole) {
    stand.SetFault(standsim::Fault::Split);
    stand.Set("focus", -1);
    stand.Set("turret39", 12345);
    stand.Set("slider2", 2);
    double number = 0;
    EXPECT_EQ(exchanges.ReadFocus(&number), S_OK);
    EXPECT_DOUBLE_EQ(number, -0.025);
    LONG value = 0;
    EXPECT_EQ(exchanges.ReadTurret(Turret::SidePort, &value), S_OK);
    EXPECT_EQ(value, 12345);
    EXPECT_EQ(exchanges.ReadTvSlider(2, &value), S_OK);
    EXPECT_EQ(value, 2);
    // The raw value 256 is the full range, so the lamp's untouched limits give 12 V plus the
    // offset of 0.05.
    stand.Set("lamp", 256);
    EXPECT_EQ(exchanges.ReadLampVoltage(&number), S_OK);
    EXPECT_DOUBLE_EQ(number, 12.05);
    EXPECT_TRUE(boxes.Shown().empty());
}

} // namespace
} // namespace scopelink::testing
