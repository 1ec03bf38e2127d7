// The device set: the vendor's installation found through the machine's
// registry key, each device library connected in turn and released again.
#pragma once

#include "focus.h"
#include "l_path.h"
#include "lamp.h"
#include "revolver.h"
#include "servo.h"
#include "stage.h"
#include "stand.h"

namespace scopelink {

class CMtbData {
public:
    // Reads the library folder and the configuration file's path; 0 when
    // both were read, 1 otherwise.
    int ReadMtbPaths();
    // Connects every device (a beep and nothing else when already
    // connected; a beep and the "Path not found" box when the installation
    // cannot be found).
    void ConnectAll();
    void DisconnectAll();

    CRevolver revolver;
    CServo servo;
    CLamp lamp;
    CFocus focus;
    CStage stage;
    CLightPath lightPath;
    CStand stand;
    int connected = 0;
    char configFile[256] = {};
    char libraryFolder[256] = {};
};

} // namespace scopelink
