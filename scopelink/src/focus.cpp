/*
 * Fills the focus drive's name and type from its vendor library. Connect starts from Reset, so a
 * failed connection or a reported type other than 1 or 2 leaves type 0 and the placeholder name.
 */
#include "focus.h"

namespace scopelink {

void CFocus::Reset() {
    library_.Release();
    CopyText(name, "No z-drive connected");
    type = 0;
}

void CFocus::Connect(const char* configFile, const char* folder) {
    Reset();
    bool connected = library_.Connect(configFile, "Focus_dll", folder, [this] {
        library_.Bind(LoadDefFocParam, "LoadDefFocParam");
        library_.Bind(GetFocInfo, "GetFocInfo");
        library_.Bind(MoveFoc, "MoveFoc");
        library_.Bind(GoFoc, "GoFoc");
        library_.Bind(GetFoc, "GetFoc");
        library_.Bind(StopFoc, "StopFoc");
        library_.Bind(Set_Load_Work, "Set_Load_Work");
        library_.Bind(Get_Load_Work, "Get_Load_Work");
        library_.Bind(InitFoc, "InitFoc", false);
    });
    // Past this point the pointers bound in the callback may be called.
    if (!connected)
        return;
    LoadDefFocParam();
    RecordBuffer info;
    GetFocInfo(info.get());
    int reported = info.Int32At(16);
    if (reported == 1 || reported == 2) {
        type = reported;
        CopyText(name, info.TextAt(64).c_str());
    }
}

} // namespace scopelink
