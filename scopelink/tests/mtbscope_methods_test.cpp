// The object end to end: libraries, port 3, COM3, the stand simulator; every
// method through the interface and through IDispatch; the rules for absent
// devices, closed ports and null outputs.
#include <functional>
#include <string>
#include <vector>

#include "mtb_installation.h"
#include "platform/msgbox_script.h"
#include "stand_line_fixture.h"
#include "testsupport/testsupport.h"

namespace scopelink::testing {
namespace {

using Commands = std::vector<std::string>;

// Turns each entry of the method list into +1, so the sum is worked out at compile time. The five
// parameters must match what SCOPELINK_METHODS passes for an entry.
#define SCOPELINK_COUNT_SLOT(Name, Dispid, Shape, Args, Help) +1
// Adding or removing a method stops the build here until 69 is changed. The counts 55 and 69
// checked in the list-driven tests below have to follow it.
static_assert(0 SCOPELINK_METHODS(SCOPELINK_COUNT_SLOT) == 69);
#undef SCOPELINK_COUNT_SLOT

// Joins the object under test to a simulated stand: port 3 leads to the simulator, and shown
// message boxes go to a script that tests can read. Most tests set the stand's values and the
// installation's answers first, then call Connect, then compare results with the commands the
// stand logged. Setting a value after Connect is too late for what Connect reads, such as the
// light manager state.
class ConnectedScope : public ::testing::Test {
protected:
    ConnectedScope() {
        MapPort(3, stand.path());
        // The time scale is a setting outside this object, so the destructor puts 1.0 back;
        // otherwise a later test would run with the shortened times.
        platform::SetSerialTimeScale(kTestTimeScale);
        stand.SetBusyPolls(1);
        CoInitialize(nullptr);
    }
    // The body runs before the members are destroyed, so the scope lets go of the port while the
    // simulator still exists. The release also has to come before CoUninitialize. A test that
    // releases the scope itself must set the pointer to null or to a new object, or it is released
    // twice.
    ~ConnectedScope() override {
        if (scope)
            scope->Release();
        platform::SetSerialTimeScale(1.0);
        CoUninitialize();
    }
    // Installs the configuration, then creates and connects a new object. It overwrites scope
    // without releasing it, so a test calling it a second time must release the first object
    // beforehand. A failed assertion here leaves this helper but not the calling test.
    void Connect() {
        mtb.Install();
        scope = NewScope();
        LONG state = 0;
        ASSERT_EQ(scope->Connect(&state), S_OK);
        // Drops the HPCt12 exchange made by Connect, so that a test sees just the commands its own
        // calls cause.
        stand.ClearLog();
    }
    LONG Connection() {
        // 9 is neither of the two answers 0 and 1, so an output left unwritten shows up as a wrong
        // state.
        LONG state = 9;
        EXPECT_EQ(scope->get_ConnectionState(&state), S_OK);
        return state;
    }

    standsim::StandSimulator stand;
    platform::MessageBoxScript boxes;
    MtbInstallation mtb;
    // Holds one reference, given back by the destructor unless the pointer is null.
    IMTBScope* scope = nullptr;
};

TEST_F(ConnectedScope, FromConnectToDisconnect) {
    // Has to be set before Connect: it is the value that Disconnect is expected to write back as
    // HPCT12,3.
    stand.Set("lightmanager", 3);
    stand.Set("focus", 400);
    mtb.Install();
    scope = NewScope();
    LONG state = 77;
    // The null output is refused before the port is touched: the state stays 0 and the command log
    // stays empty.
    EXPECT_EQ(scope->Connect(nullptr), E_INVALIDARG);
    EXPECT_EQ(Connection(), 0);
    EXPECT_EQ(stand.Commands(), Commands{});

    ASSERT_EQ(scope->Connect(&state), S_OK);
    EXPECT_EQ(state, 77); // not written
    EXPECT_EQ(Connection(), 1);
    EXPECT_EQ(stand.Commands(), Commands{"HPCt12\r"});

    double position = 0;
    EXPECT_EQ(scope->get_FocusPosition(&position), S_OK);
    // One focus step is 0.025, so the 400 steps set above read as 400 * 0.025 = 10.0.
    EXPECT_DOUBLE_EQ(position, 10.0);
    EXPECT_EQ(scope->put_ObjectivePosition(3), S_OK);
    EXPECT_EQ(stand.Get("turret2"), 3);
    EXPECT_EQ(scope->put_BrightFieldPosition(6.0), S_OK);
    EXPECT_EQ(stand.Get("lamp"), 129);
    LONG on = 0;
    EXPECT_EQ(scope->get_BrightFieldShutter(&on), S_OK);
    EXPECT_EQ(on, 1);

    // A second Connect closes and reopens the port.
    ASSERT_EQ(scope->Connect(&state), S_OK);
    EXPECT_EQ(Connection(), 1);

    stand.ClearLog();
    EXPECT_EQ(scope->Disconnect(&state), S_OK);
    // With the light manager at 3, closing takes two commands: the write of 3, then a read of the
    // state.
    EXPECT_EQ(stand.Commands(), (Commands{"HPCT12,3\r", "HPCt12\r"}));
    EXPECT_EQ(Connection(), 0);
    stand.ClearLog();
    // Disconnecting a closed scope still succeeds, but there is no port left to send anything on.
    EXPECT_EQ(scope->Disconnect(&state), S_OK);
    EXPECT_EQ(stand.Commands(), Commands{});
    // The copies stay until the next Connect.
    LONG count = 0;
    EXPECT_EQ(scope->get_ObjectiveCount(&count), S_OK);
    EXPECT_EQ(count, 6);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(ConnectedScope, DisconnectWithoutConnectSendsNothing) {
    scope = NewScope();
    LONG state = 0;
    EXPECT_EQ(scope->Disconnect(&state), S_OK);
    EXPECT_EQ(stand.Commands(), Commands{});
}

// Contrasts Release with Disconnect. The light manager stands at 3, for which Disconnect would
// send HPCT12,3 and a read; dropping the last reference closes the port without either.
TEST_F(ConnectedScope, ALastReleaseFreesThePortAndSendsNothing) {
    stand.Set("lightmanager", 3);
    Connect();
    EXPECT_EQ(scope->Release(), 0u);
    // The object is gone after the count reached 0, so the pointer is cleared to keep the
    // destructor from releasing it again.
    scope = nullptr;
    EXPECT_EQ(stand.Commands(), Commands{});
    scope = NewScope();
    LONG state = 0;
    // A second object can connect on port 3 only if the first one gave it up, so this success is
    // the proof that the port was freed.
    ASSERT_EQ(scope->Connect(&state), S_OK);
    EXPECT_EQ(Connection(), 1);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(ConnectedScope, LightManagerGoesBackOnlyWhenItWasOn) {
    stand.Set("lightmanager", 3);
    Connect();
    LONG value = 9;
    EXPECT_EQ(scope->get_LightManagerState(&value), S_OK);
    // The stand's value 3 is reported as 1; further down, the stand's value 1 is reported as 0.
    EXPECT_EQ(value, 1);
    EXPECT_EQ(scope->put_LightManagerState(1), S_OK);
    EXPECT_EQ(scope->put_LightManagerState(0), S_OK);
    EXPECT_EQ(scope->put_LightManagerState(7), S_OK);
    // The get accounts for the first read. Each put then sends a write followed by a read: 1 gives
    // HPCT12,1, while 0 and 7 both give HPCT12,3, so a value other than 1 is handled like 0. That
    // makes 1 + 3 * 2 = 7 commands.
    EXPECT_EQ(stand.Commands(), (Commands{"HPCt12\r", "HPCT12,1\r", "HPCt12\r", "HPCT12,3\r",
                                          "HPCt12\r", "HPCT12,3\r", "HPCt12\r"}));
    // Frees port 3 for the next object; the pointer is replaced a few lines below before anything
    // uses it.
    scope->Release();

    // The second half repeats the calls on a stand that already has the value 1 when Connect reads
    // it.
    stand.Set("lightmanager", 1);
    scope = NewScope();
    LONG state = 0;
    ASSERT_EQ(scope->Connect(&state), S_OK);
    stand.ClearLog();
    EXPECT_EQ(scope->get_LightManagerState(&value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(scope->put_LightManagerState(1), S_OK);
    EXPECT_EQ(scope->put_LightManagerState(4), S_OK);
    // Both puts answered S_OK without sending, so the single command is the read made by the get.
    EXPECT_EQ(stand.Commands(), Commands{"HPCt12\r"});
}

// Each method with a configuration: its result and what reaches the stand.
TEST_F(ConnectedScope, AbsentDevicesClosedPortsAndTypesDecide) {
    // One row per call, run under two configurations: first with the stand alone and its port
    // open, then with all devices but a closed port. A new row needs the expected result for both.
    struct Case {
        const char* name;
        std::function<HRESULT(IMTBScope*)> call;
        HRESULT withoutDevices; // only the stand, on its port
        // Kept apart from the result code, as it tells a call refused before the exchange from one
        // that reached the stand.
        bool sendsWithoutDevices;
        HRESULT withoutPort; // every device, no port
    } cases[] = {
        {"FocusPosition get",
         [](IMTBScope* s) {
             // The outputs in these lambdas have no start value, since the rows compare nothing
             // but the result code.
             double v;
             return s->get_FocusPosition(&v);
         },
         E_FAIL, false, E_FAIL},
        {"FocusPosition put", [](IMTBScope* s) { return s->put_FocusPosition(1.0); }, E_FAIL, false,
         E_FAIL},
        {"ObjectivePosition get",
         [](IMTBScope* s) {
             LONG v;
             return s->get_ObjectivePosition(&v);
         },
         E_FAIL, false, E_FAIL},
        {"ObjectivePosition put", [](IMTBScope* s) { return s->put_ObjectivePosition(2); }, E_FAIL,
         false, E_FAIL},
        {"DichroicPosition get",
         [](IMTBScope* s) {
             // This get is refused without the device, but the put in the following row is
             // expected to succeed and send even then. The two halves of one property can
             // therefore differ, which is why they have separate rows.
             LONG v;
             return s->get_DichroicPosition(&v);
         },
         E_FAIL, false, E_FAIL},
        {"DichroicPosition put", [](IMTBScope* s) { return s->put_DichroicPosition(2); }, S_OK,
         true, E_FAIL},
        {"BrightFieldShutter get",
         [](IMTBScope* s) {
             LONG v;
             return s->get_BrightFieldShutter(&v);
         },
         S_OK, true, E_FAIL},
        {"BrightFieldShutter put", [](IMTBScope* s) { return s->put_BrightFieldShutter(1); }, S_OK,
         true, E_FAIL},
        {"BrightFieldPosition get",
         [](IMTBScope* s) {
             double v;
             return s->get_BrightFieldPosition(&v);
         },
         E_FAIL, false, E_FAIL},
        {"BrightFieldPosition put", [](IMTBScope* s) { return s->put_BrightFieldPosition(3.0); },
         E_FAIL, false, E_FAIL},
        {"EpiFieldShutter get",
         [](IMTBScope* s) {
             LONG v;
             return s->get_EpiFieldShutter(&v);
         },
         S_OK, true, E_FAIL},
        {"EpiFieldShutter put", [](IMTBScope* s) { return s->put_EpiFieldShutter(1); }, S_OK, true,
         E_FAIL},
        {"BrightField32k get",
         [](IMTBScope* s) {
             LONG v;
             return s->get_BrightField32k(&v);
         },
         S_OK, true, E_FAIL},
        {"BrightField32k put", [](IMTBScope* s) { return s->put_BrightField32k(1); }, S_OK, true,
         E_FAIL},
        {"TubeLensTurretPosition get",
         [](IMTBScope* s) {
             LONG v;
             return s->get_TubeLensTurretPosition(&v);
         },
         E_FAIL, false, E_FAIL},
        {"TubeLensTurretPosition put",
         [](IMTBScope* s) { return s->put_TubeLensTurretPosition(1); }, E_FAIL, false, E_FAIL},
        {"BasePortSliderPosition get",
         [](IMTBScope* s) {
             LONG v;
             return s->get_BasePortSliderPosition(&v);
         },
         E_FAIL, false, E_FAIL},
        {"BasePortSliderPosition put",
         [](IMTBScope* s) { return s->put_BasePortSliderPosition(1); }, E_FAIL, false, E_FAIL},
        {"SidePortTurretPosition get",
         [](IMTBScope* s) {
             LONG v;
             return s->get_SidePortTurretPosition(&v);
         },
         E_FAIL, false, E_FAIL},
        {"SidePortTurretPosition put",
         [](IMTBScope* s) { return s->put_SidePortTurretPosition(1); }, E_FAIL, false, E_FAIL},
        {"LampMirrorPosition get",
         [](IMTBScope* s) {
             LONG v;
             return s->get_LampMirrorPosition(&v);
         },
         E_FAIL, false, E_FAIL},
        {"LampMirrorPosition put", [](IMTBScope* s) { return s->put_LampMirrorPosition(1); },
         E_FAIL, false, E_FAIL},
        {"TVTubeSlider1 get",
         [](IMTBScope* s) {
             LONG v;
             return s->get_TVTubeSlider1(&v);
         },
         E_FAIL, false, E_FAIL},
        {"TVTubeSlider1 put", [](IMTBScope* s) { return s->put_TVTubeSlider1(1); }, E_FAIL, false,
         E_FAIL},
        {"TVTubeSlider2 get",
         [](IMTBScope* s) {
             LONG v;
             return s->get_TVTubeSlider2(&v);
         },
         E_FAIL, false, E_FAIL},
        {"TVTubeSlider2 put", [](IMTBScope* s) { return s->put_TVTubeSlider2(1); }, E_FAIL, false,
         E_FAIL},
        {"LightManagerState get",
         [](IMTBScope* s) {
             LONG v;
             return s->get_LightManagerState(&v);
         },
         S_OK, true, E_FAIL},
        {"FocusMoveComplete",
         [](IMTBScope* s) {
             // Succeeds in both configurations and sends nothing, so it depends neither on a
             // device nor on an open port.
             LONG v;
             return s->FocusMoveComplete(&v);
         },
         S_OK, false, S_OK},
        {"ObjectiveDescription",
         [](IMTBScope* s) {
             // Starting from 1 shows whether the method really wrote the zeros. If either output
             // is not 0.0, the row returns E_UNEXPECTED, which matches none of the expected
             // results.
             double a = 1, b = 1;
             HRESULT hr = s->ObjectiveDescription(3, &a, &b);
             return a == 0.0 && b == 0.0 ? hr : E_UNEXPECTED;
         },
         S_OK, false, S_OK},
    };

    // Only the stand is there.
    mtb.answers = "[Stand]\r\nPresent=1\r\nPort=3\r\n";
    Connect();
    for (const auto& c : cases) {
        // Cleared for each row; otherwise the commands of an earlier row would count as sent by
        // this one.
        stand.ClearLog();
        EXPECT_EQ(c.call(scope), c.withoutDevices) << c.name;
        EXPECT_EQ(!stand.Commands().empty(), c.sendsWithoutDevices) << c.name;
    }
    // Must come before the next Connect, which replaces the pointer and needs port 3 to be free.
    scope->Release();

    // Every device, but the port is closed: no exchange is made.
    mtb.answers = FullStandAnswers(mtb.callLog);
    Connect();
    LONG state = 0;
    // Connecting first loads the device data, which outlasts the disconnect. The failures that
    // follow therefore come from the closed port and not from missing devices.
    scope->Disconnect(&state);
    // Removes what Disconnect itself may have sent, so the single check after the loop covers the
    // rows alone.
    stand.ClearLog();
    for (const auto& c : cases)
        EXPECT_EQ(c.call(scope), c.withoutPort) << c.name;
    EXPECT_EQ(stand.Commands(), Commands{});
    EXPECT_TRUE(boxes.Shown().empty());
}

// Type=1 stands for a device that is there but can't be driven: its position can be read, while a
// put fails with E_FAIL before anything is sent.
TEST_F(ConnectedScope, PresentButNotMotorisedDevicesAreReadNotSet) {
    mtb.answers = "[Focus]\r\nType=1\r\nName=Manual focus\r\n"
                  "[Revolver0]\r\nType=1\r\nPositions=4\r\n"
                  "[Revolver27]\r\nType=1\r\nPositions=2\r\n"
                  "[Stand]\r\nPresent=1\r\nPort=3\r\n";
    // A negative step count checks the sign on the way in: -1 * 0.025 = -0.025.
    stand.Set("focus", -1);
    // The tube lens turret is read from this simulator entry, so the 2 comes back in the get
    // below.
    stand.Set("turret36", 2);
    Connect();
    double position = 0;
    EXPECT_EQ(scope->get_FocusPosition(&position), S_OK);
    EXPECT_DOUBLE_EQ(position, -0.025);
    LONG value = 0;
    EXPECT_EQ(scope->get_TubeLensTurretPosition(&value), S_OK);
    EXPECT_EQ(value, 2);
    stand.ClearLog();
    EXPECT_EQ(scope->put_FocusPosition(10.0), E_FAIL);
    EXPECT_EQ(scope->put_ObjectivePosition(2), E_FAIL);
    EXPECT_EQ(scope->put_TubeLensTurretPosition(1), E_FAIL);
    EXPECT_EQ(stand.Commands(), Commands{});
}

TEST_F(ConnectedScope, FocusAndVoltagesThatCannotBeSentAreRefused) {
    Connect();
    // 300000.0 / 0.025 is 12,000,000 steps, more than the 8,388,607 that six hexadecimal digits
    // can hold as a signed number.
    EXPECT_EQ(scope->put_FocusPosition(300000.0), E_INVALIDARG);
    EXPECT_EQ(scope->put_BrightFieldPosition(std::numeric_limits<double>::quiet_NaN()),
              E_INVALIDARG);
    EXPECT_EQ(stand.Commands(), Commands{});
    EXPECT_EQ(scope->put_FocusPosition(-0.025), S_OK);
    // -0.025 is one step below zero. As a six-digit two's complement number -1 is FFFFFF, which
    // follows the FPZD prefix. It is also the sole command, so the two refused calls sent nothing.
    EXPECT_EQ(stand.Commands(), Commands{"FPZDFFFFFF\r"});
}

TEST_F(ConnectedScope, ASilentStandFailsWithItsBoxAndZero) {
    Connect();
    // The fault starts after Connect, so connecting still works and the timeouts belong to the two
    // reads below.
    stand.SetFault(standsim::Fault::Silence);
    // The outputs start at 9, so the zeros checked after the failures must have been written by
    // the failing calls.
    double position = 9;
    EXPECT_EQ(scope->get_FocusPosition(&position), E_FAIL);
    EXPECT_EQ(position, 0);
    LONG value = 9;
    EXPECT_EQ(scope->get_EpiFieldShutter(&value), E_FAIL);
    EXPECT_EQ(value, 0);
    auto shown = BoxesShown(boxes);
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::string>>{
                         {"READ Timeout", "Axio Control"}, {"Character READ Timeout", "Axio"}}));
    // Two failed reads leave two boxes but just one beep, so the two timeouts are not reported in
    // the same way.
    EXPECT_EQ(boxes.Beeps(), std::vector<UINT>{MB_OK});
}

// A method called with null outputs; S_FALSE for a method without one.
HRESULT NullCall(HRESULT (IMTBScope::*m)(LONG*), IMTBScope* s) {
    // The compiler picks the NullCall overload from the type of the member pointer. A method with
    // a new parameter shape doesn't compile in the list-driven test until it has an overload here.
    return (s->*m)(nullptr);
}
HRESULT NullCall(HRESULT (IMTBScope::*m)(BSTR*), IMTBScope* s) {
    return (s->*m)(nullptr);
}
HRESULT NullCall(HRESULT (IMTBScope::*m)(double*), IMTBScope* s) {
    return (s->*m)(nullptr);
}
HRESULT NullCall(HRESULT (IMTBScope::*)(LONG), IMTBScope*) {
    // A put has no output to pass as null, so it isn't called at all; S_FALSE tells the test to
    // skip it.
    return S_FALSE;
}
HRESULT NullCall(HRESULT (IMTBScope::*)(double), IMTBScope*) {
    return S_FALSE;
}
HRESULT NullCall(HRESULT (IMTBScope::*m)(LONG, double*, double*), IMTBScope* s) {
    double d = 0;
    HRESULT first = (s->*m)(1, nullptr, &d);
    // Tries null in each output position in turn. If the two answers differ, E_UNEXPECTED comes
    // back, and the caller's comparison with E_INVALIDARG fails.
    return first == (s->*m)(1, &d, nullptr) ? first : E_UNEXPECTED;
}
HRESULT NullCall(HRESULT (IMTBScope::*m)(double*, double*), IMTBScope* s) {
    double d = 0;
    HRESULT first = (s->*m)(nullptr, &d);
    return first == (s->*m)(&d, nullptr) ? first : E_UNEXPECTED;
}

TEST_F(ConnectedScope, NullOutputsAreRefusedFirst) {
    // An open connection rules out that a call fails merely because the port is closed.
    Connect();
    int checked = 0;
// Expanded once per listed method. S_FALSE marks a skipped put; the others must answer
// E_INVALIDARG and are counted. With 14 puts among the 69 methods, 69 - 14 = 55 remain, so the
// count shows that no overload skips too much.
#define SCOPELINK_CHECK_NULL(Name, Dispid, Shape, Args, Help)                                      \
    if (HRESULT hr = NullCall(&IMTBScope::Name, scope); hr != S_FALSE) {                           \
        EXPECT_EQ(hr, E_INVALIDARG) << #Name;                                                      \
        ++checked;                                                                                 \
    }
    SCOPELINK_METHODS(SCOPELINK_CHECK_NULL)
#undef SCOPELINK_CHECK_NULL
    EXPECT_EQ(checked, 55);
    // Connect and Disconnect were among the calls with a null output, and neither may have changed
    // the connection.
    EXPECT_EQ(Connection(), 1);
    EXPECT_EQ(stand.Commands(), Commands{});
}

// What one call answered and sent.
struct Outcome {
    HRESULT hr = E_UNEXPECTED;
    std::string value;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Seventeen significant digits keep different doubles different as text, so comparing the strings
// is as strict as comparing the numbers.
std::string Number(double v) {
    // Room to spare: the longest such text, with sign, point, 17 digits and a three-digit
    // exponent, has 24 characters.
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// Through the interface, each shape with its arguments: 2 for whole
// numbers, 5.0 for positions and voltages, index 1 for descriptions.
Outcome ViaTable(HRESULT (IMTBScope::*m)(LONG*), IMTBScope* s) {
    LONG v = 0; // Connect and Disconnect leave it as it is
    HRESULT hr = (s->*m)(&v);
    return {hr, std::to_string(v)};
}
Outcome ViaTable(HRESULT (IMTBScope::*m)(BSTR*), IMTBScope* s) {
    BSTR v = nullptr;
    HRESULT hr = (s->*m)(&v);
    return {hr, Text(v)};
}
Outcome ViaTable(HRESULT (IMTBScope::*m)(double*), IMTBScope* s) {
    // A start value of -7 stays visible in the outcome if the method succeeds without writing its
    // output.
    double v = -7;
    HRESULT hr = (s->*m)(&v);
    return {hr, Number(v)};
}
Outcome ViaTable(HRESULT (IMTBScope::*m)(LONG), IMTBScope* s) {
    return {(s->*m)(2), ""};
}
Outcome ViaTable(HRESULT (IMTBScope::*m)(double), IMTBScope* s) {
    return {(s->*m)(5.0), ""};
}
Outcome ViaTable(HRESULT (IMTBScope::*m)(LONG, double*, double*), IMTBScope* s) {
    double a = -7, b = -7;
    HRESULT hr = (s->*m)(1, &a, &b);
    return {hr, Number(a) + "," + Number(b)};
}
Outcome ViaTable(HRESULT (IMTBScope::*m)(double*, double*), IMTBScope* s) {
    double a = -7, b = -7;
    HRESULT hr = (s->*m)(&a, &b);
    return {hr, Number(a) + "," + Number(b)};
}

VARIANT Long(LONG v) {
    VARIANT out;
    VariantInit(&out);
    out.vt = VT_I4;
    out.lVal = v;
    return out;
}
VARIANT Real(double v) {
    VARIANT out;
    VariantInit(&out);
    out.vt = VT_R8;
    out.dblVal = v;
    return out;
}
// The variant holds the address and no copy, so the double has to outlive the Invoke call that
// writes to it.
VARIANT RealRef(double* v) {
    VARIANT out;
    VariantInit(&out);
    out.vt = VT_R8 | VT_BYREF;
    out.pdblVal = v;
    return out;
}

// Through IDispatch: the arguments in declaration order.
Outcome ViaInvoke(IMTBScope* s, DISPID id, WORD flags, std::vector<VARIANT> args,
                  const std::function<std::string()>& outputs = {}) {
    // IDispatch expects the last argument first: {1, &a, &b} is passed as {&b, &a, 1}. The copies
    // are shallow, so a string inside an argument still belongs to the caller, who clears it.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    // A property put must name its value with DISPID_PROPERTYPUT and give a named count of 1; the
    // other kinds of call pass no named arguments.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), flags == DISPATCH_PROPERTYPUT ? &put : nullptr,
                      static_cast<UINT>(reversed.size()), flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
    VARIANT result;
    VariantInit(&result);
    Outcome o;
    o.hr = s->Invoke(id, GUID_NULL, 0, flags, &params, &result, nullptr, nullptr);
    // Methods with reference arguments bring a callback that reads them after the call. Otherwise
    // the value comes from the result variant, and the text stays empty if that variant was not
    // filled.
    if (outputs)
        o.value = outputs();
    else if (result.vt == VT_I4)
        o.value = std::to_string(result.lVal);
    else if (result.vt == VT_R8)
        o.value = Number(result.dblVal);
    else if (result.vt == VT_BSTR)
        o.value = Text(result.bstrVal), result.vt = VT_EMPTY;
    // A string result was set to VT_EMPTY once Text had been given it, so this call leaves that
    // string alone.
    VariantClear(&result);
    return o;
}

// Getters and plain methods such as Connect share this shape, so the caller has to say which one
// it is. The other overloads ignore the flag because their shape already settles the kind of call.
Outcome ViaInvoke(HRESULT (IMTBScope::*)(LONG*), IMTBScope* s, DISPID id, bool property) {
    return ViaInvoke(s, id, property ? DISPATCH_PROPERTYGET : DISPATCH_METHOD, {});
}
Outcome ViaInvoke(HRESULT (IMTBScope::*)(BSTR*), IMTBScope* s, DISPID id, bool) {
    return ViaInvoke(s, id, DISPATCH_PROPERTYGET, {});
}
Outcome ViaInvoke(HRESULT (IMTBScope::*)(double*), IMTBScope* s, DISPID id, bool) {
    return ViaInvoke(s, id, DISPATCH_PROPERTYGET, {});
}
Outcome ViaInvoke(HRESULT (IMTBScope::*)(LONG), IMTBScope* s, DISPID id, bool) {
    return ViaInvoke(s, id, DISPATCH_PROPERTYPUT, {Long(2)});
}
Outcome ViaInvoke(HRESULT (IMTBScope::*)(double), IMTBScope* s, DISPID id, bool) {
    return ViaInvoke(s, id, DISPATCH_PROPERTYPUT, {Real(5.0)});
}
Outcome ViaInvoke(HRESULT (IMTBScope::*)(LONG, double*, double*), IMTBScope* s, DISPID id, bool) {
    double a = -7, b = -7;
    // The arguments point at a and b in this frame, and the callback reads them before the frame
    // ends.
    return ViaInvoke(s, id, DISPATCH_METHOD, {Long(1), RealRef(&a), RealRef(&b)},
                     [&] { return Number(a) + "," + Number(b); });
}
Outcome ViaInvoke(HRESULT (IMTBScope::*)(double*, double*), IMTBScope* s, DISPID id, bool) {
    double a = -7, b = -7;
    return ViaInvoke(s, id, DISPATCH_METHOD, {RealRef(&a), RealRef(&b)},
                     [&] { return Number(a) + "," + Number(b); });
}

// The get and the put of a property share one dispatch name, so get_FocusPosition and
// put_FocusPosition both become FocusPosition; Connect stays as it is.
std::string MemberName(std::string name) {
    return name.starts_with("get_") || name.starts_with("put_") ? name.substr(4) : name;
}

TEST_F(ConnectedScope, EveryMethodAnswersAlikeThroughTheInterfaceAndByDispid) {
    stand.Set("lightmanager", 3);
    stand.Set("focus", 400);
    stand.Set("lamp", 128);
    Connect();
    // Runs before each of the two calls being compared so that both start alike. It reconnects if
    // the call before was Disconnect, resets the epi value that an earlier put may have changed,
    // and empties the log last, so a reconnect is not counted as sent.
    auto prepare = [&] {
        if (Connection() == 0) {
            LONG state = 0;
            ASSERT_EQ(scope->Connect(&state), S_OK);
        }
        stand.Set("epi", 1);
        stand.ClearLog();
    };
    int compared = 0;
// For each method it checks that the name leads to the listed dispid, then makes the call both
// ways and compares result code, value and commands sent. A failed call compares its value as an
// empty string, since Invoke then leaves no result. The interface call's commands are copied
// before the second prepare clears the log.
#define SCOPELINK_COMPARE(Name, Dispid, Shape, Args, Help)                                         \
    {                                                                                              \
        SCOPED_TRACE(#Name);                                                                       \
        std::u16string member;                                                                     \
        for (char c : MemberName(#Name))                                                           \
            member += static_cast<char16_t>(c);                                                    \
        LPOLESTR names[] = {member.data()};                                                        \
        DISPID id = 0;                                                                             \
        EXPECT_EQ(scope->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), S_OK);                        \
        EXPECT_EQ(id, Dispid);                                                                     \
        prepare();                                                                                 \
        Outcome table = ViaTable(&IMTBScope::Name, scope);                                         \
        Commands tableSent = stand.Commands();                                                     \
        prepare();                                                                                 \
        Outcome invoked =                                                                          \
            ViaInvoke(&IMTBScope::Name, scope, Dispid, std::string(#Name).starts_with("get_"));    \
        EXPECT_EQ(table.hr, invoked.hr);                                                           \
        EXPECT_EQ(SUCCEEDED(table.hr) ? table.value : "", invoked.value);                          \
        EXPECT_EQ(tableSent, stand.Commands());                                                    \
        ++compared;                                                                                \
    }
    SCOPELINK_METHODS(SCOPELINK_COMPARE)
#undef SCOPELINK_COMPARE
    EXPECT_EQ(compared, 69);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(ConnectedScope, DispatchChecksKindsAndArgumentTypes) {
    Connect();
    // A value put where a get is asked, a property put without its value, a
    // text that is no number, and outputs that are not references.
    EXPECT_EQ(ViaInvoke(scope, 3, DISPATCH_PROPERTYPUT, {Long(1)}).hr, DISP_E_MEMBERNOTFOUND);
    // 35 is a property with a put, so calling it as a method finds no member, the same answer that
    // the unknown number 99 gets below.
    EXPECT_EQ(ViaInvoke(scope, 35, DISPATCH_METHOD, {}).hr, DISP_E_MEMBERNOTFOUND);
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocStringFromUtf8("three", 5);
    EXPECT_EQ(ViaInvoke(scope, 35, DISPATCH_PROPERTYPUT, {text}).hr, DISP_E_TYPEMISMATCH);
    // Frees the string and resets the type, which lets the same variant be filled again for the
    // numeric text.
    VariantClear(&text);
    // This method fills two doubles for its caller. Plain values give it nowhere to write, so they
    // are refused as a type mismatch.
    EXPECT_EQ(ViaInvoke(scope, 54, DISPATCH_METHOD, {Real(1), Real(2)}).hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(ViaInvoke(scope, 99, DISPATCH_METHOD, {}).hr, DISP_E_MEMBERNOTFOUND);
    // A whole number given as text converts.
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocStringFromUtf8("3", 1);
    EXPECT_EQ(ViaInvoke(scope, 35, DISPATCH_PROPERTYPUT, {text}).hr, S_OK);
    VariantClear(&text);
    // The simulator shows that the text "3" arrived as the number 3, beyond the call merely
    // answering S_OK.
    EXPECT_EQ(stand.Get("turret2"), 3);
    // A device test failing through IDispatch is E_FAIL as well.
    EXPECT_EQ(ViaInvoke(scope, 72, DISPATCH_PROPERTYGET, {}).hr, E_FAIL);
}

} // namespace
} // namespace scopelink::testing
