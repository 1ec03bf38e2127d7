// What an owner-drawn control hands its owner to draw one item.
#pragma once

#include <cstdint>

#include "platform/gdi.h"

struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    std::uintptr_t itemData;
};
