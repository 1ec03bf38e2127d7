// Message boxes and beeps: the one road by which every form asks the user a
// question or tells of a failure. The box itself is drawn by a presenter that
// the GUI registers (the program's own message box form, or the plain one of
// msgbox_qt.h); tests install a hook (MessageBoxScript) that answers each
// question and records what was shown. This header is Qt-free.
#pragma once

#include "platform/platform_export.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wintypes.h"

// Flags: the buttons (low four bits), the icon (0xF0), the default button
// (0xF00) and the modality (0x3000), with the desktop API's values.
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_TYPEMASK = 0xF;

inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONSTOP = 0x10;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr UINT MB_ICONMASK = 0xF0;

inline constexpr UINT MB_DEFBUTTON1 = 0x000;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
inline constexpr UINT MB_DEFMASK = 0xF00;

inline constexpr UINT MB_APPLMODAL = 0x0000;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr UINT MB_TASKMODAL = 0x2000;
inline constexpr UINT MB_SETFOREGROUND = 0x10000;
inline constexpr UINT MB_TOPMOST = 0x40000;

// Results: the button pressed.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// The simple beep; the MB_ icon values and MB_OK name the system sounds.
inline constexpr UINT MB_SIMPLEBEEP = 0xFFFFFFFF;

namespace TARVINE_PLATFORM_EXPORT platform {

enum class MessageBoxIcon { None, Stop, Question, Exclamation, Information };

struct MessageBoxRequest {
    std::string text;    // UTF-8; CR, LF or CR LF start new lines
    std::string caption; // UTF-8
    UINT flags = MB_OK;
    HWND owner = 0; // 0: no owner window
};

// One of the box's three button places, left to right.
struct MessageBoxPlace {
    bool shown = false;
    std::string caption; // "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"
    int result = 0;      // IDOK..IDNO; 0 for a place without a button
};
using MessageBoxPlaces = std::array<MessageBoxPlace, 3>;

// The buttons the flags choose (MB_TYPEMASK) in their places: a set of two
// takes places 0 and 1, a set of three all three, and "OK" alone stands in
// the middle place. Button sets the flags do not name (low bits 6 to 15)
// show "OK" alone.
MessageBoxPlaces MessageBoxButtonPlaces(UINT flags);
// The place (0 to 2) of the shown button that carries `result`, or -1.
int MessageBoxPlaceOf(const MessageBoxPlaces& places, int result);
// The results of the buttons the flags choose, left to right.
std::vector<int> MessageBoxButtons(UINT flags);
// The icon the flags choose; exclamation (both bits of 0x30) is tested
// first, then information, question and stop.
MessageBoxIcon MessageBoxIconOf(UINT flags);
// The result of the default button (MB_DEFBUTTON1..3; the first when the
// flags name a button that is not shown).
int MessageBoxDefaultResult(UINT flags);
// The result of backing out of the box: Cancel, else No, else Abort for
// Abort/Retry/Ignore, else OK.
int MessageBoxCancelResult(UINT flags);

using MessageBoxPresenter = std::function<int(const MessageBoxRequest&)>;
using BeepHandler = std::function<void(UINT type)>;

// The presenter draws real boxes; the hook, when set, answers in its place
// (tests). Each setter returns what was set before, so that a scope can
// restore it. Set them on the GUI thread before boxes are shown.
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);
MessageBoxPresenter SetMessageBoxHook(MessageBoxPresenter hook);
BeepHandler SetBeepHandler(BeepHandler handler);

// Shows a box through the hook, else the presenter, and returns the button
// pressed (IDOK..IDNO). Without either (a process with no GUI) the text goes
// to standard error and the box counts as backed out of
// (MessageBoxCancelResult), so no question is ever answered "yes" unseen.
int ShowMessageBox(const MessageBoxRequest& request);
int ShowMessageBox(std::string_view text, std::string_view caption, UINT flags);

// Sounds a beep through the beep handler; without one, rings the terminal
// bell when standard error is a terminal. Always succeeds.
void Beep(UINT type = MB_SIMPLEBEEP);

} // namespace platform

// The desktop API's forms, for ported code. Null texts count as empty.
TARVINE_PLATFORM_EXPORT int MessageBox(HWND owner, const char* text, const char* caption,
                                       UINT flags);
TARVINE_PLATFORM_EXPORT BOOL MessageBeep(UINT type);
