// The focus drive (z-drive) as the focus library reports it.
#pragma once

#include "vendor_library.h"

namespace scopelink {

class CFocus {
public:
    // Neither name nor type has an initialiser, so Reset gives both their first values.
    CFocus() { Reset(); }
    void Connect(const char* configFile, const char* folder);
    void Reset();

    char name[64];
    int type;

private:
    VendorLibrary library_;
    // Null until Connect binds them by name; each signature must match the library's export, which
    // the compiler cannot check.
    int (*LoadDefFocParam)() = nullptr;
    int (*GetFocInfo)(void*) = nullptr;
    int (*MoveFoc)(double) = nullptr;
    int (*GoFoc)(double) = nullptr;
    int (*GetFoc)(double*) = nullptr;
    int (*StopFoc)() = nullptr;
    int (*Set_Load_Work)(int) = nullptr;
    int (*Get_Load_Work)(int*) = nullptr;
    int (*InitFoc)() = nullptr;
};

} // namespace scopelink
