// UserDefDlgProc: the procedure of USERDEFDLGBOX. It works on the values
// typed so far and hands them to the process's raw layout on OK, which
// closes the dialog only when the layout accounts for every byte of the
// file and names a pixel type.
#include "raw_file.h"

#include "imgio/imgio.h"
#include "platform/dialog_items.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

namespace imgio::raw {
namespace {

struct UserDefState {
    bool used = false;
    RawLayout typed; // the values typed so far
};

UserDefState& userDefState() {
    static UserDefState state;
    return state;
}

void userDefShowNumber(HWND dialog, int id, uint64_t value) {
    SetDlgItemText(dialog, id, std::to_string(value).c_str());
}

// An edit's text (up to 128 characters) as a decimal number: 0 when it is
// none, held at the top of 32 bits when it is larger.
uint32_t userDefEditNumber(HWND dialog, int id) {
    char text[129];
    GetDlgItemText(dialog, id, text, sizeof text);
    const char* p = text;
    while (*p == ' ')
        ++p;
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(p, p + std::strlen(p), value);
    if (error == std::errc::result_out_of_range || value > UINT32_MAX)
        return UINT32_MAX;
    return error == std::errc() ? static_cast<uint32_t>(value) : 0;
}

uint64_t userDefExpected(const RawLayout& l) {
    return rawExpectedSize(l.bitsPerPixel, l.width, l.height, l.headerLength, l.tailLength);
}

void userDefInit(HWND dialog) {
    UserDefState& s = userDefState();
    RawLayout& record = rawLayout();
    if (!s.used) {
        s.used = true;
        record.bitsPerPixel = 8;
        record.width = record.height = 0;
        userDefShowNumber(dialog, 106, userDefExpected(record));
    }
    s.typed = record;
    userDefShowNumber(dialog, 107, record.fileSize);
    userDefShowNumber(dialog, 100, record.width);
    userDefShowNumber(dialog, 101, record.height);
    userDefShowNumber(dialog, 104, record.headerLength);
    userDefShowNumber(dialog, 105, record.tailLength);
    SetDlgItemInt(dialog, 102, static_cast<UINT>(record.bitsPerPixel), 1);
    CheckDlgButton(dialog, 103, record.swap ? BST_CHECKED : BST_UNCHECKED);
    SetFocus(GetDlgItem(dialog, 100));
}

void userDefOk(HWND dialog) {
    const RawLayout& typed = userDefState().typed;
    RawLayout& record = rawLayout();
    const uint64_t expected = userDefExpected(typed);
    record.width = typed.width;
    record.height = typed.height;
    record.headerLength = typed.headerLength;
    record.tailLength = typed.tailLength;
    record.bitsPerPixel = typed.bitsPerPixel;
    record.swap = typed.swap;
    record.expectedSize = expected;
    // Bits outside 1..24 name no pixel type: the dialog stays open as it
    // does for sizes that do not add up.
    if (record.fileSize == expected && rawPixelType(record.bitsPerPixel))
        EndDialog(dialog, 1);
}

int32_t userDefCommand(HWND dialog, int id) {
    RawLayout& typed = userDefState().typed;
    userDefShowNumber(dialog, 106, userDefExpected(typed));
    switch (id) {
    case 100:
        typed.width = userDefEditNumber(dialog, id);
        break;
    case 101:
        typed.height = userDefEditNumber(dialog, id);
        break;
    case 104:
        typed.headerLength = userDefEditNumber(dialog, id);
        break;
    case 105:
        typed.tailLength = userDefEditNumber(dialog, id);
        break;
    case 102: {
        const auto bits = static_cast<int32_t>(GetDlgItemInt(dialog, id, nullptr, 1));
        // Stored as int16: a value beyond it is no bit count either.
        typed.bitsPerPixel =
            bits >= INT16_MIN && bits <= INT16_MAX ? static_cast<int16_t>(bits) : int16_t{0};
        break;
    }
    case 103:
        typed.swap = typed.swap ? 0 : 1;
        break;
    case 1:
        userDefOk(dialog);
        break;
    case 2:
        EndDialog(dialog, 0);
        break;
    default:
        return 0;
    }
    return 1;
}

} // namespace
} // namespace imgio::raw

extern "C" IMGIO_API int32_t UserDefDlgProc(uint32_t dialog, uint32_t message, uintptr_t wParam,
                                            intptr_t) {
    try {
        if (message == WM_INITDIALOG) {
            imgio::raw::userDefInit(dialog);
            return 0; // the focus is set
        }
        if (message == WM_COMMAND)
            return imgio::raw::userDefCommand(dialog, LOWORD(wParam));
    } catch (const std::exception&) {
        return 0;
    }
    return 0;
}
