// The store's two boxes, the confirmation switches with their dialog
// procedure, and the progress callbacks the host registers.
#include "store.h"
#include "store_trace.h"

#include "platform/msgbox.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace imagestore {

namespace {

constexpr uint32_t kInitDialog = 0x0110;
constexpr uint32_t kCommand = 0x0111;

// Process-wide state, toggled by MM_ConfData through switchOf and read by the message functions
// below. By default boxes and beeps are on and the delete confirmation is off.
struct Switches {
    bool messages = true;
    bool beep = true;
    bool confirmDelete = false;
    bool fourth = false;
} switches;

// A null entry means the host has not registered that callback; the relay functions below test
// each one before calling it.
struct Callbacks {
    MM_PROGRESS_TEXT_CALLBACK text = nullptr;
    MM_PROGRESS_PERCENT_CALLBACK percent = nullptr;
    MM_PROGRESS_TEXT_CALLBACK_EXT textExt = nullptr;
    MM_PROGRESS_PERCENT_CALLBACK_EXT percentExt = nullptr;
    MM_PROGRESS_ABORT_CALLBACK abort = nullptr;
    MM_ALLOCATION_COMPLETE_CALLBACK complete = nullptr;
} callbacks;

void platformBeep() {
    platform::Beep(MB_OK);
}
void platformWarning(const char* caption, const char* text) {
    platform::ShowMessageBox(text, caption, MB_OK | MB_ICONWARNING);
}
int32_t platformYesNo(const char* caption, const char* text) {
    return platform::ShowMessageBox(text, caption, MB_YESNO | MB_ICONWARNING) == IDYES ? 1 : 0;
}

// Beep, WarningBox and YesNoBox start with platform versions and MM_SetUiHooks keeps them
// non-null, so the two boxes are called without a test. The two dialog hooks may be null and must
// be tested before each call.
MM_UI_HOOKS ui{platformBeep, platformWarning, platformYesNo, nullptr, nullptr};

// Maps a dialog control id to its switch, null for other ids. MM_ConfData dereferences the result
// for 101 to 104 without a test, so that loop and these cases must change together.
bool* switchOf(int id) {
    switch (id) {
    case 101:
        return &switches.messages;
    case 102:
        return &switches.beep;
    case 103:
        return &switches.confirmDelete;
    case 104:
        return &switches.fourth;
    default:
        return nullptr;
    }
}

void beep() {
    if (switches.beep && ui.Beep)
        ui.Beep();
}

} // namespace

// The beep has its own switch and sounds even when the box is suppressed. Text beyond 255
// characters is cut by vsnprintf. The result is 0 whether or not a box was shown.
int32_t warningMsg(const char* format, ...) {
    beep();
    if (!switches.messages)
        return 0;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ui.WarningBox("Warning", text);
    return 0;
}

// Ignores both the messages and the beep switch, so this box appears even when warnings are turned
// off. createNDIM uses it for a leaf that is too large.
void systemModalWarning(const char* text) {
    ui.WarningBox("Warning", text ? text : "");
}

// With messages off the question is not asked and counts as answered yes. Any non-zero answer from
// the hook becomes 1.
int32_t yesNoMsg(const char* text) {
    beep();
    if (!switches.messages)
        return 1;
    return ui.YesNoBox("Warning", text ? text : "") == 0 ? 0 : 1;
}

bool confirmDeleteSwitch() {
    return switches.confirmDelete;
}

// Both forms are called when both are registered, the plain one first, and the extended one's
// result then replaces the plain one's. With neither the result is 0.
int32_t relayProgressText(MM_IMAGE_HANDLE image, const char* text) {
    int32_t result = 0;
    if (callbacks.text)
        result = callbacks.text(text, nullptr);
    if (callbacks.textExt)
        result = callbacks.textExt(image, text);
    return result;
}

void relayProgressPercent(MM_IMAGE_HANDLE image, int16_t percent) {
    if (callbacks.percent)
        callbacks.percent(percent, nullptr);
    if (callbacks.percentExt)
        callbacks.percentExt(image, percent);
}

// Gives 0, meaning no abort, when no callback is registered. createNDIM asks this after a failed
// root allocation to decide whether to show the no-space warning.
int32_t queryProgressAbort() {
    return callbacks.abort ? callbacks.abort() : 0;
}

int32_t notifyAllocationComplete(MM_IMAGE_HANDLE image) {
    return callbacks.complete ? callbacks.complete(image) : 0;
}

} // namespace imagestore

using namespace imagestore;

// Builds a complete set from the defaults first, so hooks from an earlier call do not linger: a
// null argument restores the platform versions, and a null Beep, WarningBox or YesNoBox falls back
// to its own default.
extern "C" IMAGESTORE_API int32_t MM_SetUiHooks(const MM_UI_HOOKS* hooks) {
    MM_UI_HOOKS next{platformBeep, platformWarning, platformYesNo, nullptr, nullptr};
    if (hooks) {
        if (hooks->Beep)
            next.Beep = hooks->Beep;
        if (hooks->WarningBox)
            next.WarningBox = hooks->WarningBox;
        if (hooks->YesNoBox)
            next.YesNoBox = hooks->YesNoBox;
        next.SetDialogCheck = hooks->SetDialogCheck;
        next.EndDialog = hooks->EndDialog;
    }
    ui = next;
    return 1;
}

extern "C" IMAGESTORE_API int32_t YesNoMsg(const char* text) {
    return guarded<int32_t>(1, [&] { return yesNoMsg(text); });
}

extern "C" IMAGESTORE_API int32_t MM_ConfData(uint32_t dialog, uint32_t message, uintptr_t wParam,
                                              intptr_t) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        // On opening, each of the four check boxes is set from its switch, so the dialog shows the
        // current state.
        if (message == kInitDialog) {
            for (int id = 101; id <= 104; ++id) {
                if (ui.SetDialogCheck)
                    ui.SetDialogCheck(dialog, id, *switchOf(id) ? 1 : 0);
            }
            return 1;
        }
        if (message != kCommand)
            return 0;
        // The control id is in the low 16 bits of wParam; the high bits are dropped. A wParam of
        // 0x00010066 gives 0x66 = 102, the beep switch.
        int id = static_cast<int>(wParam & 0xFFFF);
        // Id 1 closes the dialog. There is nothing to save or undo here, because each toggle below
        // took effect at once.
        if (id == 1) {
            if (ui.EndDialog)
                ui.EndDialog(dialog, 0);
            return 1;
        }
        // The switch is flipped first and the check box then set from it, so the two agree.
        // Unknown ids change nothing but still return 1 as handled.
        if (bool* sw = switchOf(id)) {
            *sw = !*sw;
            if (ui.SetDialogCheck)
                ui.SetDialogCheck(dialog, id, *sw ? 1 : 0);
        }
        return 1;
    });
}

extern "C" IMAGESTORE_API int32_t MM_Confirmation(int32_t) {
    return 1;
}

// Replaces both callbacks of the pair, so passing null for one removes it. The extended pair is
// kept separately and stays registered.
extern "C" IMAGESTORE_API int32_t
MM_RegisterProgressFunctions(MM_PROGRESS_TEXT_CALLBACK text, MM_PROGRESS_PERCENT_CALLBACK percent) {
    callbacks.text = text;
    callbacks.percent = percent;
    return 1;
}

extern "C" IMAGESTORE_API int32_t MM_RegisterProgressFunctionsExt(
    MM_PROGRESS_TEXT_CALLBACK_EXT text, MM_PROGRESS_PERCENT_CALLBACK_EXT percent) {
    callbacks.textExt = text;
    callbacks.percentExt = percent;
    return 1;
}

extern "C" IMAGESTORE_API int32_t
MM_RegisterProgressAbortFunction(MM_PROGRESS_ABORT_CALLBACK abort) {
    callbacks.abort = abort;
    return 1;
}

extern "C" IMAGESTORE_API int32_t
MM_RegisterAllocationCompleteFunction(MM_ALLOCATION_COMPLETE_CALLBACK complete) {
    callbacks.complete = complete;
    return 1;
}
