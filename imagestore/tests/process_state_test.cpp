// The platform's state is one per process: a window registered by the host,
// a message-box script and registered message ids are seen from inside the
// deliverables, while each deliverable's trace words stay its own.
#include "imagestore/imagestore.h"
#include "platform/msgbox_script.h"
#include "platform/registry.h"
#include "platform/window_handles.h"
#include "platform/winreg.h"

#include "testsupport/testsupport.h"

#include <QCoreApplication>
#include <QObject>

#include <dlfcn.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
// These declarations repeat the probe library's by hand. C linkage puts no parameter types into
// the names, so the linker would not notice a mismatch; change both places together.
int32_t Probe_TraceLevel(void);
void Probe_Trace(const char* text);
int32_t Probe_PostMessage(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);
uint32_t Probe_RegisterWindowMessage(const char* name);
}

namespace process_state_test {

namespace reg = platform::registry;

// One library's trace words, reached through dlsym on its own handle.
struct TraceWords {
    explicit TraceWords(const char* library) {
        // RTLD_NOLOAD gives a handle only if the library is already in the process, and null
        // otherwise, so the words found are those of the running copy. Both libraries export the
        // same names, and a lookup through the library's own handle keeps them apart.
        handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
        if (!handle)
            return;
        level = static_cast<int32_t*>(dlsym(handle, "g_iTraceLevel"));
        hook = static_cast<MM_TRACE_HOOK*>(dlsym(handle, "g_pfnTrace"));
        box = static_cast<MM_MESSAGE_BOX_HOOK*>(dlsym(handle, "g_pfnMessageBox"));
    }
    ~TraceWords() {
        // Even with RTLD_NOLOAD, a successful dlopen raises the library's reference count, and
        // this gives that reference back.
        if (handle)
            dlclose(handle);
    }
    // A library that is not loaded leaves the pointers at their null defaults, so this one check
    // covers a missing library as well as a missing symbol. The test dereferences the pointers
    // only after it.
    bool found() const { return level && hook && box; }

    void* handle = nullptr;
    int32_t* level = nullptr;
    MM_TRACE_HOOK* hook = nullptr;
    MM_MESSAGE_BOX_HOOK* box = nullptr;
};

std::vector<std::string>& storeLines() {
    // The trace hooks are plain function pointers and cannot capture a local list, so the lines
    // are kept in statics. Each library has its own list, which makes a line that went to the
    // wrong hook visible.
    static std::vector<std::string> lines;
    return lines;
}
std::vector<std::string>& probeLines() {
    static std::vector<std::string> lines;
    return lines;
}

// Locks and unlocks one block of the store: traced at level 2.
void lockAndUnlockABlock() {
    MM_HANDLE h = MM_Alloc(4096, MM_EXTENDED_TAG);
    // A failed ASSERT leaves only this function and not the calling test, which goes on to its own
    // checks.
    ASSERT_NE(h, 0u);
    ASSERT_NE(MM_Lock(h, 0), nullptr);
    MM_Unlock(h, MM_UNLOCK_READ);
    MM_Free(h);
}

bool traced(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& l : lines)
        if (l.find(part) != std::string::npos)
            return true;
    return false;
}

class ProcessState : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings have to be in place before the first MM_ call, because that call opens the
        // store and reads them. Each test thus gets a store in its own temporary folder.
        const std::string key = "Software\\Tarvine\\DU50\\Default";
        ASSERT_EQ(reg::CreateKey(reg::Hive::LocalMachine, key), ERROR_SUCCESS);
        ASSERT_EQ(reg::SetValue(reg::Hive::LocalMachine, key, "DiskImage",
                                reg::Value::String(dir_.path().string() + "/")),
                  ERROR_SUCCESS);
        ASSERT_EQ(reg::SetValue(reg::Hive::LocalMachine, key, "Shared", reg::Value::Dword(1)),
                  ERROR_SUCCESS);
    }
    // TearDown runs before the fixture's members are destroyed, so the store is closed while dir_
    // still exists.
    void TearDown() override { MM_Uninitialise(); }

    testsupport::TempDir dir_;
};

TEST_F(ProcessState, EachLibrarySeesOnlyItsOwnTraceWords) {
    TraceWords store("libimagestore.so");
    TraceWords probe("libtarvine_probe.so");
    ASSERT_TRUE(store.found());
    ASSERT_TRUE(probe.found());
    // The two words must have different addresses. Had the loader bound both libraries to one
    // symbol, each write below would change the level of both.
    ASSERT_NE(store.level, probe.level);
    // The old hooks are kept and put back at the end, since the words belong to the process and
    // outlast this test.
    MM_TRACE_HOOK storeHook = *store.hook, probeHook = *probe.hook;
    *store.hook = [](const char* text) { storeLines().push_back(text); };
    *probe.hook = [](const char* text) { probeLines().push_back(text); };

    // The store's site traces at level 2 and the probe's at level 1. With one shared word the row
    // {2, 0} would fail: the probe's 0 is written last, and the store would trace nothing.
    struct Case {
        int32_t storeLevel, probeLevel;
        bool storeTraces, probeTraces;
    } cases[] = {
        {2, 0, true, false}, {0, 1, false, true}, {2, 1, true, true}, {0, 0, false, false}};
    for (const auto& c : cases) {
        // The lists are static, so lines of the previous row would otherwise still count.
        storeLines().clear();
        probeLines().clear();
        *store.level = c.storeLevel;
        *probe.level = c.probeLevel;
        EXPECT_EQ(Probe_TraceLevel(), c.probeLevel);
        lockAndUnlockABlock();
        Probe_Trace("probe line\n");
        EXPECT_EQ(traced(storeLines(), "MM_Unlock"), c.storeTraces) << c.storeLevel;
        EXPECT_EQ(traced(probeLines(), "probe line"), c.probeTraces) << c.probeLevel;
        // These two checks hold for each row, also where both libraries trace: a line may reach
        // only the hook of the library that wrote it.
        EXPECT_FALSE(traced(storeLines(), "probe line"));
        EXPECT_FALSE(traced(probeLines(), "MM_Unlock"));
    }
    *store.level = 0;
    *probe.level = 0;
    *store.hook = storeHook;
    *probe.hook = probeHook;
}

TEST_F(ProcessState, AMessageBoxScriptAnswersABoxRaisedInsideTheStore) {
    platform::MessageBoxScript script;
    // The answers are used up in the order given: IDYES makes the first YesNoMsg return 1, and
    // IDNO makes the second return 0. The script is set in the test, yet it answers boxes raised
    // inside the store's library.
    script.Answer(IDYES).Answer(IDNO);
    EXPECT_EQ(YesNoMsg("Delete the image?"), 1);
    EXPECT_EQ(YesNoMsg("Delete the stack?"), 0);
    auto shown = script.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Delete the image?");
    EXPECT_EQ(shown[1].text, "Delete the stack?");
    EXPECT_EQ(script.Unanswered(), 0);
}

TEST_F(ProcessState, AWindowOfTheHostReceivesAMessagePostedInsideALibrary) {
    struct Received {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // The handler holds this list by reference, so the window has to be unregistered before the
    // list goes out of scope.
    std::vector<Received> received;
    QObject window;
    HWND h = platform::RegisterWindow(&window, [&](UINT m, WPARAM w, LPARAM l) -> LRESULT {
        received.push_back({m, w, l});
        return 0;
    });
    UINT registered = RegisterWindowMessage("TarvineProcessStateProbe");
    ASSERT_NE(registered, 0u);
    // The same name in other letter case, registered from inside the library, gives the same id.
    // So names are compared without case, and host and library share one table.
    EXPECT_EQ(Probe_RegisterWindowMessage("tarvineprocessstateprobe"), registered);

    // A negative lParam shows that the sign survives the way through the library and the queue.
    ASSERT_TRUE(Probe_PostMessage(h, registered, 7, -9));
    ASSERT_TRUE(Probe_PostMessage(h, WM_COMMAND, MAKEWPARAM(1043, 0), 42));
    EXPECT_TRUE(received.empty()); // posted, not sent
    // Posted messages wait in the queue until the host handles its events. They then arrive in the
    // order of posting, which the checks by index depend on.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].message, registered);
    EXPECT_EQ(received[0].wParam, 7u);
    EXPECT_EQ(received[0].lParam, -9);
    EXPECT_EQ(received[1].message, WM_COMMAND);
    // MAKEWPARAM(1043, 0) puts 1043 into the low word, and LOWORD takes it out again.
    EXPECT_EQ(LOWORD(received[1].wParam), 1043);

    platform::UnregisterWindow(h);
    // Once the window is unregistered, posting to its old handle reports failure.
    EXPECT_FALSE(Probe_PostMessage(h, WM_USER, 0, 0));
}

} // namespace process_state_test
