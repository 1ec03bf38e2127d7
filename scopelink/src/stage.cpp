/*
 * Takes the stage's type and name from the stage library. There is a single stage, so one info
 * record gives both, and no separate check call is made.
 */
#include "stage.h"

namespace scopelink {

void CStage::Reset() {
    library_.Release();
    CopyText(name, "No stage connected");
    type = 0;
}

void CStage::Connect(const char* configFile, const char* folder) {
    Reset();
    bool connected = library_.Connect(configFile, "Stage_dll", folder, [this] {
        library_.Bind(LoadDefStageParam, "LoadDefStageParam");
        library_.Bind(GetStageInfo, "GetStageInfo");
        library_.Bind(GetStage, "GetStage");
        library_.Bind(MoveStage, "MoveStage");
        library_.Bind(GoStage, "GoStage");
        library_.Bind(StopStage, "StopStage");
        library_.Bind(SetStage, "SetStage");
    });
    if (!connected)
        return;
    LoadDefStageParam();
    RecordBuffer info;
    GetStageInfo(info.get());
    int reported = info.Int32At(16);
    // Type and name change together: with any other value both stay as Reset set them, even though
    // the library is connected.
    if (reported == 1 || reported == 2) {
        type = reported;
        CopyText(name, info.TextAt(136).c_str());
    }
}

} // namespace scopelink
